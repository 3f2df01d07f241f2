// The results server: receives closed tests uploaded by the program, keeps
// their anonymised data, and exports it as CSV.

#include "HttpServer.h"
#include "RequestHandler.h"
#include "SqlResultStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

// Prints the message on standard error and hands back 2, so each failed step in main can end the
// program with `return fail(...)`. Standard output stays free for the CSV export and the address
// line.
int fail(const QString& text)
{
    std::fprintf(stderr, "korvan-server: %s\n", qPrintable(text));
    return 2;
}

// An empty file counts as success and gives an empty array. When the file cannot be opened,
// `content` keeps its earlier value.
bool readFile(const QString& path, QByteArray* content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

// Serves both the help text and the fallback for a missing --database. The folder may not exist
// yet; main creates it before opening the store.
QString defaultDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/korvan-server/results.sqlite");
}

} // namespace

// Runs in a fixed order: block signals, parse options, open the store, then either export and
// leave or check the server options, serve and wait for a stop signal. Returns 0 after an export
// or an orderly stop and 2 through fail().
int main(int argc, char** argv)
{
    // Stop signals are taken by the main thread alone (sigwait below); the
    // server's threads never see them.
    sigset_t stopSignals;
    // Threads inherit the signal mask of the thread that creates them, so blocking has to come
    // before anything here can start one. A thread started earlier would leave SIGTERM with its
    // default action, which ends the process without server.stop().
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed now fails with an error code instead of ending
    // the whole process.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvan-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Receives uploaded Korvan tests and keeps their anonymised data."));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
        QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address"),
        QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (default 8080; 0: any free port)."),
        QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption portFile(QStringLiteral("port-file"),
        QStringLiteral("Write the port listened on into this file once ready."), QStringLiteral("file"));
    // The default appears in the help text but is not set as the option's default value, so
    // value() is empty when the option is absent; the isSet() test below fills that gap.
    const QCommandLineOption database(QStringLiteral("database"),
        QStringLiteral("SQLite file, or postgresql://user@host:port/dbname (password in KORVAN_SERVER_DB_PASSWORD "
                       "or PGPASSWORD). Default: %1")
            .arg(defaultDatabase()),
        QStringLiteral("database"));
    const QCommandLineOption cert(QStringLiteral("tls-cert"),
        QStringLiteral("PEM certificate (chain); with --tls-key: HTTPS."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("tls-key"), QStringLiteral("PEM private key."), QStringLiteral("file"));
    const QCommandLineOption maxBody(QStringLiteral("max-body"),
        QStringLiteral("Largest accepted package in bytes (default 8388608)."), QStringLiteral("bytes"),
        QStringLiteral("8388608"));
    const QCommandLineOption connections(QStringLiteral("connections"),
        QStringLiteral("Most connections at once (default 128)."), QStringLiteral("count"), QStringLiteral("128"));
    const QCommandLineOption threads(QStringLiteral("threads"), QStringLiteral("Worker threads (default 8)."),
        QStringLiteral("count"), QStringLiteral("8"));
    const QCommandLineOption idle(QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a silent connection is kept (default 30)."), QStringLiteral("seconds"),
        QStringLiteral("30"));
    const QCommandLineOption requestTimeout(QStringLiteral("request-timeout"),
        QStringLiteral("Seconds one request may take in all (default 300)."), QStringLiteral("seconds"),
        QStringLiteral("300"));
    const QCommandLineOption instance(QStringLiteral("instance"),
        QStringLiteral("Name of this server instance, kept with every upload (default: host name)."),
        QStringLiteral("name"));
    const QCommandLineOption exportCsv(QStringLiteral("export-csv"),
        QStringLiteral("Write the stored anonymised data as CSV to this file ('-': standard output) and exit."),
        QStringLiteral("file"));
    const QCommandLineOption failGuid(QStringLiteral("fail-guid"),
        QStringLiteral("For fault tests only: answer uploads of this GUID as a database failure."),
        QStringLiteral("guid"));
    parser.addOptions({ listen, port, portFile, database, cert, key, maxBody, connections, threads, idle,
        requestTimeout, instance, exportCsv, failGuid });
    // Ends the process itself for --help and for unknown options. Below this line the options are
    // known ones, but their values are still unchecked text.
    parser.process(app);

    QString error;
    // A bad database text is reported through `error`, which is still empty here; any text in it
    // afterwards means the settings cannot be used.
    const QString databaseText = parser.isSet(database) ? parser.value(database) : defaultDatabase();
    const SqlResultStore::Settings storeSettings = SqlResultStore::settingsFromUrl(databaseText, &error);
    if (!error.isEmpty())
        return fail(error);
    if (storeSettings.driver == QLatin1String("sqlite")) {
        // SQLite creates a missing database file but not a missing folder. mkpath() also succeeds
        // when the folder already exists.
        const QString folder = QFileInfo(storeSettings.database).absolutePath();
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    }
    SqlResultStore store(storeSettings);
    if (!store.open(&error))
        return fail(QStringLiteral("cannot open the database: %1").arg(error));
    // SQLite gives its journal files the database file's permissions.
    if (storeSettings.driver == QLatin1String("sqlite"))
        QFile::setPermissions(storeSettings.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The export leaves before the server options are read, so a wrong --port or --threads has no
    // effect on it.
    if (parser.isSet(exportCsv)) {
        const QString target = parser.value(exportCsv);
        if (target == QLatin1String("-")) {
            QTextStream out(stdout);
            // Without a fixed codec QTextStream would encode by the locale, and the same data
            // could give different bytes on another machine.
            out.setCodec("UTF-8");
            if (!store.exportCsv(out, &error))
                return fail(QStringLiteral("export failed: %1").arg(error));
            return 0;
        }
        // QSaveFile collects the output in a temporary file and replaces the target in commit(). A
        // failed export returns before that, so an earlier file of the same name stays as it was.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write %1").arg(target));
        QTextStream out(&file);
        out.setCodec("UTF-8");
        if (!store.exportCsv(out, &error))
            return fail(QStringLiteral("export failed: %1").arg(error));
        if (!file.commit())
            return fail(QStringLiteral("cannot write %1").arg(target));
        return 0;
    }

    // Parses a whole number and checks it against both bounds, which are themselves allowed. Text
    // such as "80x" clears `ok`; "70000" for the port parses but exceeds 65535, so both give
    // false. `value` is overwritten in either case and may be used only after true.
    const auto number = [&parser](const QCommandLineOption& option, qint64 low, qint64 high, qint64* value) {
        bool ok = false;
        *value = parser.value(option).toLongLong(&ok);
        return ok && *value >= low && *value <= high;
    };
    HttpServer::Settings settings;
    qint64 value = 0;
    settings.address = parser.value(listen);
    if (!number(port, 0, 65535, &value))
        return fail(QStringLiteral("not a port: %1").arg(parser.value(port)));
    // The range check above makes this narrowing exact; the unsigned casts below rest on their
    // checks in the same way.
    settings.port = quint16(value);
    if (!number(maxBody, 1024, qint64(1) << 30, &value))
        return fail(QStringLiteral("--max-body must lie between 1024 and 1073741824"));
    settings.maxBodySize = value;
    if (!number(connections, 1, 10000, &value))
        return fail(QStringLiteral("--connections must lie between 1 and 10000"));
    settings.connectionLimit = unsigned(value);
    if (!number(threads, 1, 256, &value))
        return fail(QStringLiteral("--threads must lie between 1 and 256"));
    settings.threads = unsigned(value);
    if (!number(idle, 1, 3600, &value))
        return fail(QStringLiteral("--idle-timeout must lie between 1 and 3600"));
    settings.idleTimeoutSeconds = unsigned(value);
    if (!number(requestTimeout, 1, 86400, &value))
        return fail(QStringLiteral("--request-timeout must lie between 1 and 86400"));
    settings.requestTimeoutSeconds = unsigned(value);
    // The two flags differ exactly when one option was given without the other.
    if (parser.isSet(cert) != parser.isSet(key))
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    if (parser.isSet(cert)) {
        if (!readFile(parser.value(cert), &settings.tlsCertificate))
            return fail(QStringLiteral("cannot read %1").arg(parser.value(cert)));
        if (!readFile(parser.value(key), &settings.tlsKey))
            return fail(QStringLiteral("cannot read %1").arg(parser.value(key)));
    }

    PackageLimits limits;
    limits.maxBodySize = settings.maxBodySize;
    // Raises the PDF limit to at least twice the body limit and keeps a larger preset. With the
    // default body limit of 8388608 the result is at least 16777216.
    limits.maxPdfSize = qMax(limits.maxPdfSize, settings.maxBodySize * 2);
    // The handler holds a pointer to the store, and the server one to the handler. Locals are
    // destroyed in reverse order, so declaring them as store, handler, server keeps each alive as
    // long as its user.
    RequestHandler handler(
        &store, limits, parser.isSet(instance) ? parser.value(instance) : QSysInfo::machineHostName());
    if (parser.isSet(failGuid))
        handler.setFailingGuids({ parser.value(failGuid) });

    HttpServer server(&handler, settings);
    if (!server.start(&error))
        return fail(error);
    settings.tlsKey.fill('\0');
    // Takes the port from the server and not from the settings, where 0 only asks for any free
    // port.
    const QString address
        = QStringLiteral("%1://%2:%3/korvan/api/test/")
              .arg(server.isTls() ? QStringLiteral("https") : QStringLiteral("http"), server.urlHost())
              .arg(server.port());
    HttpServer::log(QStringLiteral("listening at %1").arg(address));
    if (parser.isSet(portFile)) {
        // Written after start() has succeeded, so a process waiting for this file can connect once
        // it appears. QSaveFile keeps a half-written number from being seen.
        QSaveFile file(parser.value(portFile));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(server.port()) + '\n') < 0
            || !file.commit())
            return fail(QStringLiteral("cannot write %1").arg(parser.value(portFile)));
    }
    std::printf("%s\n", qPrintable(address));
    // Standard output is fully buffered when it goes to a pipe, and the main thread waits next;
    // without the flush a parent process would not see the address.
    std::fflush(stdout);

    int signal = 0;
    // Waits here instead of in a Qt event loop. A stop signal that arrived during start-up has
    // stayed pending because it was blocked, and is taken at once.
    sigwait(&stopSignals, &signal);
    HttpServer::log(QStringLiteral("stopping"));
    server.stop();
    return 0;
}
