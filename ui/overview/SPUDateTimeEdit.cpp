/*
 * Handles the key as the base editor does, then signals Return (main key) or Enter (keypad).
 */
#include "SPUDateTimeEdit.h"

#include <QKeyEvent>

SPUDateTimeEdit::SPUDateTimeEdit(QWidget* parent)
    : QDateTimeEdit(parent)
{
}

void SPUDateTimeEdit::keyPressEvent(QKeyEvent* event)
{
    QDateTimeEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit returnPressed();
}
