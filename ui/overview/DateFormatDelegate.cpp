/*
 * Converts the value to a date-time; an invalid one gives empty text.
 */
#include "DateFormatDelegate.h"

#include <QDateTime>

QString DateFormatDelegate::displayText(const QVariant& value, const QLocale&) const
{
    return value.toDateTime().toString(QStringLiteral("d. M. yyyy, h.mm"));
}
