#pragma once

#include "ResultStore.h"

#include <QMutex>
#include <QStringList>

#include <functional>

class QSqlDatabase;
class QTextStream;

// Keeps uploads in a SQL database through Qt SQL: an SQLite file (WAL mode)
// by default, or a PostgreSQL server. Each calling thread gets its own
// connection.
class SqlResultStore : public ResultStore
{
public:
    struct Settings
    {
        // "sqlite" with `database` as the file path, or "postgres" with the
        // connection fields below.
        QString driver = QStringLiteral("sqlite");
        QString database;
        QString host;
        int port = 5432;
        QString user;
        QString password;
        QString options; // driver connect options
    };

    explicit SqlResultStore(const Settings& settings);
    ~SqlResultStore() override;

    // Opens a connection on the calling thread and creates the table.
    bool open(QString* error);
    PutResult put(const StoredUpload& upload, QString* error) override;
    bool isHealthy(QString* error) override;

    // Writes every stored upload as CSV (header row first), ordered by GUID.
    bool exportCsv(QTextStream& out, QString* error);
    int count(QString* error = nullptr);

    static Settings settingsFromUrl(const QString& text, QString* error);

private:
    bool isPostgres() const;
    QSqlDatabase connection(QString* error);

    Settings m_settings;
    QString m_prefix;
    QMutex m_mutex;
    QStringList m_connections;
};
