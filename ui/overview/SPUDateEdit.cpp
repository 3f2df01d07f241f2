/*
 * Lets the base editor interpret the typed text first, so returnPressed() listeners read the new
 * date.
 */
#include "SPUDateEdit.h"

#include <QKeyEvent>

SPUDateEdit::SPUDateEdit(QWidget* parent)
    : QDateEdit(parent)
{
}

void SPUDateEdit::keyPressEvent(QKeyEvent* event)
{
    QDateEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit returnPressed();
}
