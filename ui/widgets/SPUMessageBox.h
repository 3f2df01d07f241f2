#pragma once

#include <QMessageBox>

// Builds the program's message boxes. Every box is a fixed-size dialog
// (window flags Qt::Dialog and Qt::MSWindowsFixedSizeDialogHint); boxes
// inside the running application take the main window as parent and an empty
// title, start-up refusals have no parent and the title "Korvan". Texts are
// plain text.
class SPUMessageBox
{
public:
    static constexpr Qt::WindowFlags windowFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;

    // A new box on the heap; the caller owns it (or its parent does).
    static QMessageBox* create(QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QWidget* parent);

    // Shows a modal box, waits for it and returns the standard button chosen.
    static int exec(QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QWidget* parent);

    // A modal question with custom buttons: "Zpět"-like reject button first,
    // then the action with the accept role. Returns true when the action
    // button was chosen.
    static bool confirm(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& rejectText,
        const QString& acceptText, QWidget* parent, bool rejectIsDefault = false);
};
