// Uploads to the results server on 127.0.0.1:
//  - throughput of package uploads with 1 and with 16 clients at once, on
//    SQLite and on PostgreSQL (a throwaway cluster, when postgresql-15 is
//    installed);
//  - one 5 MB upload by the program's own upload path (SPUTestManager::
//    sendSelectedTest) against `curl -T` of the same package to the same
//    server. Goal: the program within 1.2 x curl.
// Every figure is the median of several rounds.
//
//   bench_upload [uploads per throughput round, default 300] [5mb: only the 5 MB part]

#include "BenchEnvironment.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUUploadPackage.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <memory>

#include <quazip.h>
#include <quazipfile.h>

namespace {

// Shared by main() and the helpers. Text stays in its buffer until a flush, so finished figures
// are flushed before the next long measurement.
QTextStream out(stdout);

// Resolved from the benchmark's own folder, not the working directory, so the application object
// must exist before this is called.
QString binary(const char* name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/") + QLatin1String(name);
}

// One korvan-server process, tied to the object's lifetime: a caller that returns early still
// stops it through the destructor. url() and base() mean something only after start() has returned
// true.
class Server
{
public:
    ~Server() { stop(); }
    bool start(const QString& database)
    {
        // Port 0 lets the system pick a free port, so the address is known only from the line the
        // server prints.
        m_process.start(binary("korvan-server"),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--database"), database });
        QByteArray line;
        const QDeadlineTimer deadline(30000);
        // Output can arrive in pieces, so they are joined until a line end shows that the address
        // is complete.
        while (!line.contains('\n') && !deadline.hasExpired() && m_process.waitForReadyRead(500))
            line += m_process.readAllStandardOutput();
        m_base = QUrl(QString::fromUtf8(line).trimmed());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        // Empty output makes an invalid URL, and a URL without a port reports -1; both count as a
        // failed start.
        return m_base.isValid() && m_base.port() > 0;
    }
    // Does nothing when the process has already ended, so an explicit call followed by the
    // destructor is fine. Otherwise it asks the server to quit and gives it up to 30 s.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(30000);
    }
    // The guid is appended directly, so this relies on the printed base ending in a slash.
    QUrl url(const QString& guid) const { return QUrl(m_base.toString() + guid + QLatin1Char('/')); }
    QUrl base() const { return m_base; }

private:
    QProcess m_process;
    QUrl m_base;
};

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    // Seeded with the size, so equal sizes give equal bytes in every run and different sizes give
    // different sequences. The upper bound is exclusive: values run from 0 to 255.
    QRandomGenerator random(size);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

// A package like the program's: about 15 kB of protocol JSON and two small
// PDFs that compress poorly.
QByteArray packageOf(const QString& guid)
{
    QJsonObject subtests;
    for (int i = 1; i <= 15; ++i) {
        QJsonObject data;
        // The first arg() fills %1 and the second %2, so item 3 of subtest 7 reads "odpověď 3 /
        // 7".
        for (int item = 1; item <= 20; ++item)
            data.insert(QStringLiteral("item%1").arg(item), QStringLiteral("odpověď %1 / %2").arg(item).arg(i));
        data.insert(QStringLiteral("status"), QStringLiteral("complete"));
        subtests.insert(QString::number(i), data);
    }
    const QJsonObject protocol{ { QStringLiteral("guid"), guid },
        { QStringLiteral("dataVersion"), QStringLiteral("1.8.3") },
        { QStringLiteral("dateClosed"), QStringLiteral("2026-03-02T11:00:00+01:00") },
        { QStringLiteral("dateCreated"), QStringLiteral("2026-03-01T09:00:00+01:00") },
        { QStringLiteral("note"), QStringLiteral("poznámka") },
        { QStringLiteral("proband"),
            QJsonObject{ { QStringLiteral("name"), QStringLiteral("Proband") },
                { QStringLiteral("birthDate"), QStringLiteral("2015-02-03") } } },
        { QStringLiteral("probator"), QJsonObject() }, { QStringLiteral("variant"), QStringLiteral("first") },
        { QStringLiteral("trial"), false }, { QStringLiteral("subtestData"), subtests } };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    const QList<QPair<QString, QByteArray>> entries
        = { { QStringLiteral("data.json"), QJsonDocument(protocol).toJson(QJsonDocument::Compact) },
              { QStringLiteral("protocol.pdf"), "%PDF-1.4\n" + randomBytes(12000) },
              { QStringLiteral("annonymized.pdf"), "%PDF-1.4\n" + randomBytes(11000) } };
    // A zip archive takes one entry at a time, so each file is closed before the next is opened.
    for (const auto& entry : entries) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first));
        file.write(entry.second);
        file.close();
    }
    // Closing writes the archive's central directory; `bytes` is not a readable zip before this.
    zip.close();
    return bytes;
}

// `total` uploads of distinct tests by `clients` clients, each with one
// request in flight; uploads per second, or -1 when one failed.
double throughput(const Server& server, int clients, int total)
{
    // All packages are built and kept in memory before the clock starts, so only the sending is
    // timed.
    QList<QPair<QString, QByteArray>> packages;
    for (int i = 0; i < total; ++i) {
        // A fresh guid for each upload, so that no upload addresses a test sent earlier.
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        packages << qMakePair(guid, packageOf(guid));
    }
    // One manager for each client: a single QNetworkAccessManager limits its parallel connections
    // to a host, so 16 requests through one would partly queue.
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    int next = 0;
    int done = 0;
    bool failed = false;
    // Sends one package and, from the reply's handler, the next one, which keeps one request in
    // flight per client. With 300 packages and 16 clients, 16 start at once and each reply starts
    // another until `next` is 300; then the clients fall idle one by one. Everything runs in this
    // thread's event loop, so the counters need no lock.
    std::function<void(QNetworkAccessManager*)> sendNext = [&](QNetworkAccessManager* manager) {
        if (next >= total)
            return;
        const auto& package = packages.at(next++);
        QNetworkReply* reply = manager->put(QNetworkRequest(server.url(package.first)), package.second);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, manager] {
            // A failure is only noted and the client carries on, so `done` still reaches `total`
            // and the wait below ends.
            if (reply->error() != QNetworkReply::NoError)
                failed = true;
            ++done;
            // The reply is the sender of the signal being handled, so it must not be deleted
            // directly here.
            reply->deleteLater();
            sendNext(manager);
        });
    };
    QElapsedTimer timer;
    timer.start();
    for (int c = 0; c < clients; ++c) {
        managers.push_back(std::make_unique<QNetworkAccessManager>());
        sendNext(managers.back().get());
    }
    // The replies are handled inside this call; 100 ms is the longest it goes without looking at
    // `done` again.
    while (done < total)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // 300 uploads in 2 s give 150. One failed upload makes the whole round -1.
    return failed ? -1 : total / seconds;
}

// One server and one database serve all the rounds, so the stored tests add up. Rounds with 1 and
// 16 clients alternate, so that this growth and changes in load are spread over both figures.
void throughputOf(const QString& label, const QString& database, int total)
{
    Server server;
    if (!server.start(database)) {
        out << label << ": the server did not start\n";
        return;
    }
    throughput(server, 4, 40); // warm-up
    QList<double> one, sixteen;
    for (int round = 0; round < 3; ++round) {
        one << throughput(server, 1, total);
        sixteen << throughput(server, 16, total);
    }
    const double a = median(one), b = median(sixteen);
    out << label << ": 1 client " << QString::number(a, 'f', 0) << " uploads/s, 16 clients "
        << QString::number(b, 'f', 0) << " uploads/s, ratio 16/1 " << QString::number(b / a, 'f', 2) << "\n";
    out.flush();
}

// The script leaves its results in the `state` file, from which the database address is read. An
// empty result tells the caller to leave PostgreSQL out; the benchmark goes on without it.
QString startPostgres(const QString& state)
{
    QProcess script;
    // Merged, so that the message below shows what the script wrote to either channel.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(KORVAN_SOURCE_DIR "/tests/fixtures/postgres-start.sh"), { state });
    if (!script.waitForFinished(120000) || script.exitCode() != 0) {
        out << "PostgreSQL: not available (" << script.readAll().trimmed() << ")\n";
        return QString();
    }
    QFile file(state);
    file.open(QIODevice::ReadOnly);
    // Captures up to the next white space: "url=abc def" gives "abc".
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("url=(\\S+)")).match(QString::fromUtf8(file.readAll()));
    return match.hasMatch() ? match.captured(1) : QString();
}

// Must get the same state file that startPostgres() was given.
void stopPostgres(const QString& state)
{
    QProcess::execute(QStringLiteral(KORVAN_SOURCE_DIR "/tests/fixtures/postgres-stop.sh"), { state });
}

// The program's upload of one closed test, its package built beforehand
// (the program reuses a package that exists), against curl of the same file.
void fiveMegabytes(const QString& folder)
{
    Server server;
    if (!server.start(folder + QStringLiteral("/five.sqlite"))) {
        out << "5 MB: the server did not start\n";
        return;
    }
    // The port is known only once the server runs, so the program's upload is pointed at it here,
    // before the first send.
    qputenv("KORVAN_UPLOAD_BASE_URL", server.base().toString().toUtf8());
    SPUTestManager* store = spuApp->testManager();
    const QString guid = QStringLiteral("5EEEEEEE-0000-4000-8000-000000000005");
    const QString testFolder = spuApp->testsPath() + QLatin1Char('/') + guid;
    QDir().mkpath(testFolder);
    // The test is laid out on disk and read in by loadTests() instead of being built in memory. It
    // carries the signed-in probator's guid, so main() must have set a probator before.
    const QJsonObject record{ { QStringLiteral("guid"), guid },
        { QStringLiteral("probatorGUID"), spuApp->probator()->guid() }, { QStringLiteral("status"), 3 },
        { QStringLiteral("dateCreated"), QStringLiteral("2026-03-01T09:00:00+01:00") } };
    QFile json(testFolder + QStringLiteral("/test.json"));
    json.open(QIODevice::WriteOnly);
    json.write(QJsonDocument(record).toJson());
    json.close();
    for (const char* name : { "protocol.pdf", "annonymized.pdf" }) {
        QFile pdf(testFolder + QLatin1Char('/') + QLatin1String(name));
        pdf.open(QIODevice::WriteOnly);
        // The name's length is added so that the two sizes, and with them the seeds and contents,
        // differ: 2,560,012 and 2,560,015 random bytes. Random data hardly shrinks in the zip,
        // which keeps the package near 5 MB.
        pdf.write("%PDF-1.4\n" + randomBytes(2500 * 1024 + int(qstrlen(name))));
    }
    // The files must be complete before this. sendSelectedTest() then works on the test chosen by
    // setCurrentTest().
    store->loadTests();
    store->setCurrentTest(guid);
    SPUTest* test = store->currentTest();
    const QString copy = folder + QStringLiteral("/package-copy.zip");

    QList<double> program, curl;
    qint64 size = 0;
    for (int round = 0; round < 7; ++round) {
        // Set again in each round, as the round before has already sent this same test.
        test->setStatus(SPUTest::Finished);
        QString path;
        SPUUploadPackage::of(test).write(store->compressedFolder(), &path);
        // QFile::copy() does not overwrite, so the last round's copy has to go. The new one is
        // taken before the upload, so curl does not depend on what becomes of the original.
        QFile::remove(copy);
        QFile::copy(path, copy);
        size = QFileInfo(copy).size();

        bool finished = false;
        // Starts as an error, so only the signal can turn it into a success.
        QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
        // The lambda writes to locals of this round and has no context object to end the
        // connection, hence the disconnect below, ahead of the first return.
        const QMetaObject::Connection connection = QObject::connect(
            store, &SPUTestManager::uploadFinished, [&](QNetworkReply::NetworkError c, const QString&) {
                finished = true;
                code = c;
            });
        QElapsedTimer timer;
        timer.start();
        store->sendSelectedTest();
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        program << double(timer.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        if (code != QNetworkReply::NoError) {
            out << "5 MB: the program's upload failed (" << code << ")\n";
            return;
        }

        QProcess process;
        process.setStandardInputFile(copy);
        // Restarted before the process is launched, so curl's figure includes its start.
        timer.restart();
        // "-T -" reads the package from standard input. There is then no file name for curl to
        // append to an address ending in a slash, so the request goes to exactly this address.
        // "-f" turns an HTTP error status into a non-zero exit code, which the check below needs.
        process.start(QStringLiteral("curl"),
            { QStringLiteral("-sS"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-T"), QStringLiteral("-"), server.url(guid).toString() });
        process.waitForFinished(60000);
        curl << double(timer.nsecsElapsed()) / 1e6;
        if (process.exitCode() != 0) {
            out << "5 MB: curl failed: " << process.readAllStandardError() << "\n";
            return;
        }
    }
    // 60 ms against 50 ms prints a ratio of 1.20, which is just within the goal. The goal is only
    // printed; missing it does not change the exit code.
    const double p = median(program), c = median(curl);
    out << "5 MB upload (" << size << " bytes): program " << QString::number(p, 'f', 1) << " ms, curl -T "
        << QString::number(c, 'f', 1) << " ms, ratio " << QString::number(p / c, 'f', 2) << " (goal <= 1.20)\n";
    store->clearTests();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    useBenchEnvironment(home);
    SPUApplication app(argc, argv);
    const int total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    // Signing in unpacks the data archive, which lives beside the program.
    spuApp->testManager()->setArchivePath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/appdata.lib"));
    SPUProbator* probator = SPUProbator::signIn(QStringLiteral("Bench Examiner"), QStringLiteral("bench"));
    // fiveMegabytes() reads the guid from spuApp->probator(), so this has to come first.
    spuApp->setProbator(probator);
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        out << "load average: " << load.readAll().trimmed() << "\n";
    // The size is that of a sample with a one-letter guid; the packages sent carry 36 characters
    // and are slightly larger.
    out << "uploads per round: " << total << " (packages of " << packageOf(QStringLiteral("X")).size() << " bytes)\n";
    out.flush();

    // "5mb" counts only as the second argument, so an upload number must stand before it, as in
    // "300 5mb".
    if (argc <= 2 || qstrcmp(argv[2], "5mb") != 0) {
        throughputOf(QStringLiteral("SQLite"), home.filePath(QStringLiteral("results.sqlite")), total);
        const QString state = home.filePath(QStringLiteral("postgres.state"));
        const QString postgres = startPostgres(state);
        if (!postgres.isEmpty()) {
            throughputOf(QStringLiteral("PostgreSQL"), postgres, total);
            // The Server inside throughputOf() has been stopped by its destructor by now, so the
            // cluster is shut down after its client.
            stopPostgres(state);
        }
    }
    fiveMegabytes(home.path());
    spuApp->setProbator(nullptr);
    return 0;
}
