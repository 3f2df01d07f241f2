#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

// The real results server, started as its own process on 127.0.0.1 with a
// free port, for tests that upload to it.
class ResultsServerProcess : public QObject
{
    Q_OBJECT

public:
    explicit ResultsServerProcess(QObject* parent = nullptr);
    ~ResultsServerProcess() override;

    // Starts the server on `database` (an SQLite file or a PostgreSQL
    // address); with a certificate and key it serves HTTPS. Waits until it
    // listens; false (with the server's output in lastError()) otherwise.
    bool start(const QString& database, const QStringList& extraArguments = QStringList(),
        const QString& certificate = QString(), const QString& key = QString());
    void stop();
    bool isRunning() const;

    // The upload base address ("…/korvan/api/test/") and the port.
    QUrl baseUrl() const { return m_baseUrl; }
    QUrl url(const QString& path) const;
    quint16 port() const { return quint16(m_baseUrl.port()); }
    QString log();
    QString lastError() const { return m_error; }

    static QString program();
    // The database the tests of this run use: the throwaway PostgreSQL
    // cluster when the test runs under the PostgreSQL fixture, else an
    // SQLite file in `folder`.
    static QString testDatabase(const QString& folder);
    static bool isPostgresRun();
    // A self-signed certificate for 127.0.0.1 with its key, made by certtool
    // in `folder`.
    static bool makeCertificate(const QString& folder, QString* certificate, QString* key, QString* error);

private:
    QProcess m_process;
    QUrl m_baseUrl;
    QString m_error;
    QByteArray m_log;
};
