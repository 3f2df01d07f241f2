/*
 * Assembles plain-text message boxes with two lifetimes: create() hands back a heap box it has not
 * shown, while exec() and confirm() keep theirs on the stack and block until the user answers.
 */
#include "SPUMessageBox.h"

#include <QPushButton>

QMessageBox* SPUMessageBox::create(QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QWidget* parent)
{
    auto* box = new QMessageBox(icon, title, text, buttons, parent, windowFlags);
    // Texts carry names, notes and answers of servers: never read as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

int SPUMessageBox::exec(QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QWidget* parent)
{
    QMessageBox box(icon, title, text, buttons, parent, windowFlags);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

bool SPUMessageBox::confirm(QMessageBox::Icon icon, const QString& title, const QString& text,
    const QString& rejectText, const QString& acceptText, QWidget* parent, bool rejectIsDefault)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent, windowFlags);
    box.setTextFormat(Qt::PlainText);
    QPushButton* reject = box.addButton(rejectText, QMessageBox::RejectRole);
    QPushButton* accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    // Without this call Qt picks the default button itself, from the button roles.
    if (rejectIsDefault)
        box.setDefaultButton(reject);
    box.exec();
    // With custom buttons the result of exec() is no standard button, so the clicked pointer
    // decides; Escape counts as the sole reject-role button and gives false.
    return box.clickedButton() == accept;
}
