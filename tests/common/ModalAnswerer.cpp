/*
 * Waits on a 10 ms timer for a visible modal dialog, notes its title, flags, parent and, for a
 * message box, its text, icon and buttons, then runs the stored answer on it. The timer also fires
 * inside a dialog's own event loop, so a blocking exec() in the code under test still gets its
 * answer. clickButton() and pressEscape() are ready-made answers given to handle(), which starts
 * the polling; the getters read the notes taken last.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

ModalAnswerer::ModalAnswerer(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
}

void ModalAnswerer::clickButton(const QString& buttonText)
{
    handle([buttonText](QWidget* dialog) {
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->text().remove(QLatin1Char('&')) == buttonText && button->isVisible()) {
                button->click();
                return;
            }
        }
        qWarning("ModalAnswerer: no button '%s'; rejecting the dialog", qPrintable(buttonText));
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
    });
}

void ModalAnswerer::pressEscape()
{
    handle([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
}

void ModalAnswerer::handle(std::function<void(QWidget*)> answer)
{
    m_answer = std::move(answer);
    m_answered = false;
    m_timer.start();
}

void ModalAnswerer::poll()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    // Stopped before the answer runs, so a further dialog opened by that answer is left alone
    // unless handle() is called again.
    if (!m_repeating)
        m_timer.stop();
    m_answered = true;
    ++m_count;
    m_title = dialog->windowTitle();
    m_flags = dialog->windowFlags();
    m_parent = dialog->parentWidget();
    m_modal = dialog->isModal();
    m_buttons.clear();
    m_roles.clear();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        m_text = box->text();
        m_icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            m_buttons << button->text().remove(QLatin1Char('&'));
            m_roles << box->buttonRole(button);
        }
    }
    if (m_repeating) {
        if (m_answer)
            m_answer(dialog);
        return;
    }
    // Moved out first: an answer may call handle() for the next dialog, and that must neither
    // replace the function while it runs nor be cleared afterwards.
    auto answer = std::move(m_answer);
    m_answer = nullptr;
    if (answer)
        answer(dialog);
}

void ModalAnswerer::setRepeating(bool repeating)
{
    m_repeating = repeating;
}

int ModalAnswerer::answerCount() const
{
    return m_count;
}

bool ModalAnswerer::answered() const
{
    return m_answered;
}

QString ModalAnswerer::title() const
{
    return m_title;
}

int ModalAnswerer::buttonRole(const QString& text) const
{
    const int at = m_buttons.indexOf(text);
    // m_roles is filled in step with m_buttons, so one index serves both.
    return at < 0 ? -1 : m_roles.at(at);
}

QString ModalAnswerer::text() const
{
    return m_text;
}

QStringList ModalAnswerer::buttonTexts() const
{
    return m_buttons;
}

int ModalAnswerer::icon() const
{
    return m_icon;
}

Qt::WindowFlags ModalAnswerer::windowFlags() const
{
    return m_flags;
}

QWidget* ModalAnswerer::parentWidget() const
{
    return m_parent;
}

bool ModalAnswerer::wasModal() const
{
    return m_modal;
}

QMessageBox* visibleMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}
