/*
 * Clears the focus flag in the style option; the other state flags stay.
 */
#include "FocusControlDelegate.h"

void FocusControlDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
}
