#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// An examiner's profile.
class SPUProbator : public QObject
{
    Q_OBJECT

public:
    explicit SPUProbator(QObject* parent = nullptr);

    QString name() const;
    QString guid() const;
    QDateTime dateCreated() const;
    QDateTime lastLogin() const;

    static SPUProbator* fromFile(const QString& path);
    static bool isExaminerGuid(const QString& text);

private:
    QString m_name;
    QString m_guid;
    QDateTime m_dateCreated;
    QDateTime m_lastLogin;
};
