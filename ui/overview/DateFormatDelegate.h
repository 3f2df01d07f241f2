#pragma once

#include <QStyledItemDelegate>

// Shows a date-time as "d. M. yyyy, h.mm" (for example "5. 3. 2014, 9.07"),
// whatever the locale.
class DateFormatDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override;
};
