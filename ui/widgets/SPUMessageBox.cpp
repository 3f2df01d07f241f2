#include "SPUMessageBox.h"

#include <QPushButton>

QMessageBox* SPUMessageBox::create(QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QWidget* parent)
{
    return new QMessageBox(icon, title, text, buttons, parent, windowFlags);
}

int SPUMessageBox::exec(QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QWidget* parent)
{
    QMessageBox box(icon, title, text, buttons, parent, windowFlags);
    return box.exec();
}

bool SPUMessageBox::confirm(QMessageBox::Icon icon, const QString& title, const QString& text,
    const QString& rejectText, const QString& acceptText, QWidget* parent, bool rejectIsDefault)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent, windowFlags);
    QPushButton* reject = box.addButton(rejectText, QMessageBox::RejectRole);
    QPushButton* accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    if (rejectIsDefault)
        box.setDefaultButton(reject);
    box.exec();
    return box.clickedButton() == accept;
}
