#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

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

    bool answered() const;
    QString title() const;
    QString text() const;
    QStringList buttonTexts() const;
    int icon() const;
    Qt::WindowFlags windowFlags() const;
    QWidget* parentWidget() const;
    bool wasModal() const;

private:
    void poll();

    QTimer m_timer;
    std::function<void(QWidget*)> m_answer;
    bool m_answered = false;
    QString m_title;
    QString m_text;
    QStringList m_buttons;
    int m_icon = -1;
    Qt::WindowFlags m_flags;
    QPointer<QWidget> m_parent;
    bool m_modal = false;
};
