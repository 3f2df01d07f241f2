#include "ProtocolAnonymiser.h"

#include <QDateTime>
#include <QJsonValue>

int ProtocolAnonymiser::ageInMonths(const QDate& birth, const QDate& on)
{
    if (!birth.isValid() || !on.isValid() || birth > on)
        return -1;
    int months = (on.year() - birth.year()) * 12 + (on.month() - birth.month());
    // A birthday on the 31st is reached on the last day of a shorter month.
    const int birthDay = qMin(birth.day(), on.daysInMonth());
    if (on.day() < birthDay)
        --months;
    return months;
}

QJsonObject ProtocolAnonymiser::anonymise(const QJsonObject& protocol)
{
    QJsonObject result = protocol;
    result.remove(QStringLiteral("note"));

    QJsonObject proband = protocol.value(QLatin1String("proband")).toObject();
    const QDate birth = QDate::fromString(proband.value(QLatin1String("birthDate")).toString(), Qt::ISODate);
    // The administration date as the examiner saw it: the local date of the
    // stored date-time with its own offset.
    const QDate administered
        = QDateTime::fromString(protocol.value(QLatin1String("dateCreated")).toString(), Qt::ISODate).date();
    proband.remove(QStringLiteral("name"));
    proband.remove(QStringLiteral("birthDate"));
    const int months = ageInMonths(birth, administered);
    proband.insert(QStringLiteral("ageMonths"), months < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(months));
    result.insert(QStringLiteral("proband"), proband);

    QJsonObject probator = protocol.value(QLatin1String("probator")).toObject();
    probator.remove(QStringLiteral("name"));
    result.insert(QStringLiteral("probator"), probator);
    return result;
}
