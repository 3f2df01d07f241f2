/*
 * Runs the server program as a child process and learns its port from the address it prints.
 * start() ends an earlier run, passes port 0 and the database, and reads standard output until a
 * line is there; baseUrl(), url() and port() are of use once it has returned true. Standard error
 * is kept apart and gathered in m_log for failure messages. testDatabase() and makeCertificate()
 * prepare what start() is given.
 */
#include "ResultsServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

ResultsServerProcess::ResultsServerProcess(QObject* parent)
    : QObject(parent)
{
}

ResultsServerProcess::~ResultsServerProcess()
{
    stop();
}

QString ResultsServerProcess::program()
{
    return QStringLiteral(KORVAN_BIN_DIR "/korvan-server");
}

bool ResultsServerProcess::isPostgresRun()
{
    return !qEnvironmentVariableIsEmpty("KORVAN_TEST_PG_STATE");
}

QString ResultsServerProcess::testDatabase(const QString& folder)
{
    if (!isPostgresRun())
        return folder + QStringLiteral("/results.sqlite");
    QFile state(qEnvironmentVariable("KORVAN_TEST_PG_STATE"));
    if (!state.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(state.readAll()).split(QLatin1Char('\n'));
    // The state file holds one entry a line; what follows the four characters `url=` is the
    // address.
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("url=")))
            return line.mid(4);
    }
    return QString();
}

bool ResultsServerProcess::makeCertificate(const QString& folder, QString* certificate, QString* key, QString* error)
{
    *certificate = folder + QStringLiteral("/server-cert.pem");
    *key = folder + QStringLiteral("/server-key.pem");
    const QString templatePath = folder + QStringLiteral("/cert.cfg");
    QSaveFile templ(templatePath);
    // commit() puts the finished template in place, so certtool, run next, reads a whole file.
    if (!templ.open(QIODevice::WriteOnly)
        || templ.write("cn = \"127.0.0.1\"\nip_address = \"127.0.0.1\"\ndns_name = \"localhost\"\n"
                       "expiration_days = 2\ntls_www_server\nsigning_key\nencryption_key\n")
            < 0
        || !templ.commit()) {
        *error = QStringLiteral("cannot write the certificate template");
        return false;
    }
    const auto run = [error](const QStringList& arguments) {
        QProcess certtool;
        certtool.setProcessChannelMode(QProcess::MergedChannels);
        certtool.start(QStringLiteral("certtool"), arguments);
        if (!certtool.waitForFinished(60000) || certtool.exitStatus() != QProcess::NormalExit
            || certtool.exitCode() != 0) {
            *error = QStringLiteral("certtool failed: ") + QString::fromLocal8Bit(certtool.readAll());
            return false;
        }
        return true;
    };
    // The key comes first because the certificate is signed with it. When the first run fails, &&
    // leaves out the second, and the error text stays that of the first.
    return run({ QStringLiteral("--generate-privkey"), QStringLiteral("--key-type=ecdsa"), QStringLiteral("--outfile"),
               *key })
        && run({ QStringLiteral("--generate-self-signed"), QStringLiteral("--load-privkey"), *key,
            QStringLiteral("--template"), templatePath, QStringLiteral("--outfile"), *certificate });
}

bool ResultsServerProcess::start(
    const QString& database, const QStringList& extraArguments, const QString& certificate, const QString& key)
{
    stop();
    m_log.clear();
    m_error.clear();
    QStringList arguments = { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--database"), database };
    if (!certificate.isEmpty())
        arguments << QStringLiteral("--tls-cert") << certificate << QStringLiteral("--tls-key") << key;
    arguments << extraArguments;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(program(), arguments);
    if (!m_process.waitForStarted(30000)) {
        m_error = m_process.errorString();
        return false;
    }
    // The server prints its upload address once it listens.
    QByteArray out;
    const QDeadlineTimer deadline(60000);
    // Ends at the first line break, after 60 s, or when the process is gone; the short waits of
    // 200 ms let the last two be noticed in time.
    while (!out.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^(https?://127\\.0\\.0\\.1:\\d+/korvan/api/test/)"))
              .match(QString::fromUtf8(out));
    if (!match.hasMatch()) {
        m_error = QStringLiteral("the server did not start: ") + log();
        stop();
        return false;
    }
    m_baseUrl = QUrl(match.captured(1));
    return true;
}

void ResultsServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // terminate() asks the server to end; after 30 s kill() forces it, so a hanging server does
    // not outlive the test.
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    m_log += m_process.readAllStandardError();
}

bool ResultsServerProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QUrl ResultsServerProcess::url(const QString& path) const
{
    QUrl url = m_baseUrl;
    // Replaces the whole path of the base address; scheme, host and port are kept.
    url.setPath(path);
    return url;
}

QString ResultsServerProcess::log()
{
    // Each read empties the process's buffer, so the pieces are added up in m_log and a repeated
    // call loses nothing.
    m_log += m_process.readAllStandardError();
    return QString::fromUtf8(m_log);
}
