#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QMessageBox;
class QWidget;

// The message box on screen, modal or not; none when no box shows. For boxes
// a test looks at while they stay open, where ModalAnswerer would close them.
QMessageBox* visibleMessageBox();

// Answers the next modal dialog that appears: a timer polls for the active
// modal widget and, once one shows, records what it said and runs the
// answer. Use it before the call that opens the dialog, so a test never waits
// on a box.
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit ModalAnswerer(QObject* parent = nullptr);

    // Clicks the button whose text is `buttonText` (mnemonics ignored).
    void clickButton(const QString& buttonText);
    // Runs `answer` with the dialog.
    void handle(std::function<void(QWidget*)> answer);
    // Closes the dialog with Escape.
    void pressEscape();

    // Keep answering every further dialog the same way (and count them).
    void setRepeating(bool repeating);
    int answerCount() const;

    bool answered() const;
    QString title() const;
    QString text() const;
    // Texts of the box's buttons, in the order the box lays them out.
    QStringList buttonTexts() const;
    // QMessageBox::ButtonRole of the button with this text, or -1.
    int buttonRole(const QString& text) const;
    int icon() const;
    Qt::WindowFlags windowFlags() const;
    QWidget* parentWidget() const;
    bool wasModal() const;

private:
    void poll();

    QTimer m_timer;
    std::function<void(QWidget*)> m_answer;
    bool m_answered = false;
    bool m_repeating = false;
    int m_count = 0;
    QString m_title;
    QString m_text;
    QStringList m_buttons;
    QList<int> m_roles;
    int m_icon = -1;
    Qt::WindowFlags m_flags;
    QPointer<QWidget> m_parent;
    bool m_modal = false;
};
