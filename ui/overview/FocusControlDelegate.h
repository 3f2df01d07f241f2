#pragma once

#include <QStyledItemDelegate>

// An item delegate that never lets a cell paint the focus frame.
class FocusControlDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
