#include "SPUProbator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

SPUProbator::SPUProbator(QObject* parent)
    : QObject(parent)
{
}

QString SPUProbator::name() const
{
    return m_name;
}

QString SPUProbator::guid() const
{
    return m_guid;
}

QDateTime SPUProbator::dateCreated() const
{
    return m_dateCreated;
}

QDateTime SPUProbator::lastLogin() const
{
    return m_lastLogin;
}

SPUProbator* SPUProbator::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (doc.isNull())
        return nullptr;
    const QJsonObject object = doc.object();
    auto* probator = new SPUProbator();
    probator->m_guid = object.value(QStringLiteral("guid")).toString();
    probator->m_name = object.value(QStringLiteral("name")).toString();
    probator->m_lastLogin = QDateTime::fromString(object.value(QStringLiteral("lastLogin")).toString(), Qt::TextDate);
    probator->m_dateCreated
        = QDateTime::fromString(object.value(QStringLiteral("dateCreated")).toString(), Qt::TextDate);
    return probator;
}

bool SPUProbator::isExaminerGuid(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(text).hasMatch();
}
