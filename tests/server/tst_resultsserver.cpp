// The results server as a process on 127.0.0.1: what it stores of a good
// package, what it refuses, and that it keeps serving after every refusal.
// Runs on SQLite, and once more on a throwaway PostgreSQL cluster.

#include "KorvanTestMain.h"
#include "ResultsServerProcess.h"
#include "SqlResultStore.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>

#include <quazip.h>
#include <quazipfile.h>

#include <memory>

namespace {

struct Entry
{
    QString name;
    QByteArray content;
    bool deflate = true;
};

QByteArray zipOf(const QList<Entry>& entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return QByteArray();
    for (const Entry& entry : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.name), nullptr, 0, entry.deflate ? 8 : 0))
            return QByteArray();
        file.write(entry.content);
        file.close();
    }
    zip.close();
    return bytes;
}

QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

const QByteArray probandName = "Zdeňka Nováková";
const QByteArray probatorName = "Mgr. Jitka Horáková";
const QByteArray noteText = "Tichá, během diktátu unavená";
const QByteArray namedPdf = "%PDF-1.4\n% protocol with the proband's name NAMEDMARKER\n";
const QByteArray anonymousPdf = "%PDF-1.4\n% anonymised protocol ANONMARKER\n";

QJsonObject protocolJson(const QString& guid)
{
    QJsonObject proband;
    proband.insert(QStringLiteral("name"), QString::fromUtf8(probandName));
    proband.insert(QStringLiteral("birthDate"), QStringLiteral("2016-05-31"));
    proband.insert(QStringLiteral("sex"), QStringLiteral("female"));
    proband.insert(QStringLiteral("spu"), QStringLiteral("no"));
    QJsonObject probator;
    probator.insert(QStringLiteral("guid"), QStringLiteral("0f4d2c1e-5b7a-4c3d-9e8f-123456789abc"));
    probator.insert(QStringLiteral("name"), QString::fromUtf8(probatorName));
    QJsonObject first;
    first.insert(QStringLiteral("status"), QStringLiteral("complete"));
    first.insert(QStringLiteral("score"), 17);
    QJsonObject subtests;
    subtests.insert(QStringLiteral("1"), first);
    QJsonObject object;
    object.insert(QStringLiteral("guid"), guid);
    object.insert(QStringLiteral("dataVersion"), QStringLiteral("1.8.3"));
    object.insert(QStringLiteral("dateClosed"), QStringLiteral("2026-03-02T11:00:00+01:00"));
    // Administered on 30 April, the last day of the month: a child born on
    // 31 May has then completed 10 years and 11 months.
    object.insert(QStringLiteral("dateCreated"), QStringLiteral("2027-04-30T09:15:00+02:00"));
    object.insert(QStringLiteral("note"), QString::fromUtf8(noteText));
    object.insert(QStringLiteral("proband"), proband);
    object.insert(QStringLiteral("probator"), probator);
    object.insert(QStringLiteral("variant"), QStringLiteral("first"));
    object.insert(QStringLiteral("trial"), false);
    object.insert(QStringLiteral("subtestData"), subtests);
    return object;
}

QByteArray dataJson(const QString& guid)
{
    return QJsonDocument(protocolJson(guid)).toJson(QJsonDocument::Compact);
}

QByteArray goodPackage(const QString& guid)
{
    return zipOf({ { QStringLiteral("data.json"), dataJson(guid) }, { QStringLiteral("protocol.pdf"), namedPdf },
        { QStringLiteral("annonymized.pdf"), anonymousPdf } });
}

struct Answer
{
    int status = 0;
    QByteArray reason; // the server's precise reason
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

} // namespace

class TestResultsServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void storesAnonymisedData_data();
    void storesAnonymisedData();
    void packageWithoutPdfs();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void bodyCutOffMidway();
    void otherMethodsAndPaths_data();
    void otherMethodsAndPaths();
    void databaseFailureIsGeneric();
    void concurrentUploadsStoreEachOnce();
    void exportsCsv();

private:
    Answer send(const QByteArray& method, const QUrl& url, const QByteArray& body = QByteArray());
    int rowCount(const QString& guid);
    QSqlDatabase database();
    ResultsServerProcess* serverFor(const QString& scheme);

    QTemporaryDir m_dir;
    QString m_database;
    QString m_certificate;
    QString m_key;
    ResultsServerProcess m_http;
    ResultsServerProcess m_https;
    QNetworkAccessManager m_manager;
    QSslConfiguration m_ssl;
};

void TestResultsServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_database = ResultsServerProcess::testDatabase(m_dir.path());
    QVERIFY2(!m_database.isEmpty(), "no test database (is the PostgreSQL fixture running?)");
    QString error;
    QVERIFY2(ResultsServerProcess::makeCertificate(m_dir.path(), &m_certificate, &m_key, &error), qPrintable(error));
    QVERIFY2(m_http.start(m_database), qPrintable(m_http.lastError()));
    QVERIFY2(m_https.start(m_database, {}, m_certificate, m_key), qPrintable(m_https.lastError()));
    QCOMPARE(m_https.baseUrl().scheme(), QStringLiteral("https"));

    // The client trusts exactly the test's own certificate.
    m_ssl = QSslConfiguration::defaultConfiguration();
    m_ssl.setCaCertificates(QSslCertificate::fromPath(m_certificate));
    QVERIFY(!m_ssl.caCertificates().isEmpty());
}

void TestResultsServer::cleanupTestCase()
{
    m_http.stop();
    m_https.stop();
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("check"), false);
        if (db.isValid()) {
            if (ResultsServerProcess::isPostgresRun()) {
                QSqlQuery(db).exec(QStringLiteral("DROP TABLE korvan_uploads"));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

ResultsServerProcess* TestResultsServer::serverFor(const QString& scheme)
{
    return scheme == QLatin1String("https") ? &m_https : &m_http;
}

QSqlDatabase TestResultsServer::database()
{
    if (QSqlDatabase::contains(QStringLiteral("check")))
        return QSqlDatabase::database(QStringLiteral("check"));
    QString error;
    const SqlResultStore::Settings settings = SqlResultStore::settingsFromUrl(m_database, &error);
    QSqlDatabase db = QSqlDatabase::addDatabase(
        settings.driver == QLatin1String("postgres") ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
        QStringLiteral("check"));
    db.setDatabaseName(settings.database);
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setUserName(settings.user);
    if (!db.open())
        qWarning("cannot open the test database: %s", qPrintable(db.lastError().text()));
    return db;
}

int TestResultsServer::rowCount(const QString& guid)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM korvan_uploads WHERE guid = ?"));
    query.addBindValue(guid);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

Answer TestResultsServer::send(const QByteArray& method, const QUrl& url, const QByteArray& body)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(m_ssl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_manager.sendCustomRequest(request, method, body));
    Answer answer;
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 60000)) {
        answer.error = QNetworkReply::TimeoutError;
        return answer;
    }
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.reason = reply->rawHeader("X-Korvan-Reason");
    answer.body = reply->readAll();
    answer.error = reply->error();
    return answer;
}

void TestResultsServer::storesAnonymisedData_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("http") << QStringLiteral("http");
    QTest::newRow("https") << QStringLiteral("https");
}

void TestResultsServer::storesAnonymisedData()
{
    QFETCH(QString, scheme);
    ResultsServerProcess* server = serverFor(scheme);
    const QString guid = newGuid();
    const QUrl url = server->baseUrl().resolved(QUrl(guid + QLatin1Char('/')));
    QCOMPARE(url.scheme(), scheme);

    const Answer first = send("PUT", url, goodPackage(guid));
    QCOMPARE(first.error, QNetworkReply::NoError);
    QCOMPARE(first.status, 201);
    const QJsonObject receipt = QJsonDocument::fromJson(first.body).object();
    QCOMPARE(receipt.value(QLatin1String("guid")).toString(), guid);
    QCOMPARE(rowCount(guid), 1);

    // Sent again: replaces the first, still one row.
    const Answer again = send("PUT", url, goodPackage(guid));
    QCOMPARE(again.status, 200);
    QCOMPARE(rowCount(guid), 1);

    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT receipt, data_json, anonymised_pdf, package_size, data_size,"
                                 " anonymised_pdf_size, protocol_pdf_size, received_at FROM korvan_uploads"
                                 " WHERE guid = ?"));
    query.addBindValue(guid);
    QVERIFY2(query.exec() && query.next(), qPrintable(query.lastError().text()));
    QCOMPARE(query.value(0).toString(),
        QJsonDocument::fromJson(again.body).object().value(QLatin1String("receipt")).toString());
    const QByteArray stored = query.value(1).toString().toUtf8();
    QVERIFY(!stored.contains(probandName));
    QVERIFY(!stored.contains(probatorName));
    QVERIFY(!stored.contains(noteText));
    QVERIFY(!stored.contains("2016-05-31"));
    QVERIFY(!stored.contains("NAMEDMARKER"));
    const QJsonObject data = QJsonDocument::fromJson(stored).object();
    QVERIFY(!data.contains(QLatin1String("note")));
    const QJsonObject proband = data.value(QLatin1String("proband")).toObject();
    QVERIFY(!proband.contains(QLatin1String("name")));
    QVERIFY(!proband.contains(QLatin1String("birthDate")));
    QCOMPARE(proband.value(QLatin1String("ageMonths")).toInt(-1), 10 * 12 + 11);
    QCOMPARE(proband.value(QLatin1String("sex")).toString(), QStringLiteral("female"));
    QVERIFY(!data.value(QLatin1String("probator")).toObject().contains(QLatin1String("name")));
    QCOMPARE(data.value(QLatin1String("subtestData")).toObject(), protocolJson(guid).value("subtestData").toObject());
    QCOMPARE(query.value(2).toByteArray(), anonymousPdf);
    QCOMPARE(query.value(3).toLongLong(), qint64(goodPackage(guid).size()));
    QCOMPARE(query.value(4).toLongLong(), qint64(dataJson(guid).size()));
    QCOMPARE(query.value(5).toLongLong(), qint64(anonymousPdf.size()));
    QCOMPARE(query.value(6).toLongLong(), qint64(namedPdf.size()));
    QVERIFY(QDateTime::fromString(query.value(7).toString(), Qt::ISODateWithMs).isValid());
}

void TestResultsServer::packageWithoutPdfs()
{
    const QString guid = newGuid();
    const Answer answer = send("PUT", m_http.baseUrl().resolved(QUrl(guid + QLatin1Char('/'))),
        zipOf({ { QStringLiteral("data.json"), dataJson(guid) } }));
    QCOMPARE(answer.status, 201);
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT anonymised_pdf, anonymised_pdf_size FROM korvan_uploads WHERE guid = ?"));
    query.addBindValue(guid);
    QVERIFY(query.exec() && query.next());
    QVERIFY(query.value(0).isNull());
    QCOMPARE(query.value(1).toLongLong(), qint64(-1));
}

void TestResultsServer::refusesBadRequests_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("guid"); // in the address
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");

    const QString guid = QStringLiteral("5D1F0C6B-91B2-4E8A-A0F3-2C77E4B15A90");
    const QByteArray good = goodPackage(guid);
    const QByteArray json = dataJson(guid);
    const QByteArray zeros(40 * 1024 * 1024, ' ');

    for (const QString& scheme : { QStringLiteral("http"), QStringLiteral("https") }) {
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s %s", qPrintable(scheme), name) << scheme;
        };
        row("lower-case GUID") << guid.toLower() << good << 400 << QByteArray("Invalid test GUID");
        row("GUID with braces") << QLatin1Char('{') + guid + QLatin1Char('}') << good << 400
                                << QByteArray("Invalid test GUID");
        row("not a ZIP") << guid << QByteArray("this is plain text, not an archive") << 400
                         << QByteArray("Package is not a ZIP archive");
        row("broken ZIP") << guid << good.left(good.size() / 2) << 400
                          << QByteArray("Package is a damaged ZIP archive");
        QByteArray flipped = good;
        flipped[60] = char(flipped[60] ^ 0x5a); // inside the first entry's compressed data
        row("damaged entry") << guid << flipped << 400 << QByteArray("Package entry data.json is damaged");
        row("extra entry") << guid
                           << zipOf({ { QStringLiteral("data.json"), json },
                                  { QStringLiteral("1.wav"), QByteArray("RIFF....WAVE") } })
                           << 400 << QByteArray("Package holds an unexpected entry");
        row("four entries") << guid
                            << zipOf({ { QStringLiteral("data.json"), json },
                                   { QStringLiteral("protocol.pdf"), namedPdf },
                                   { QStringLiteral("annonymized.pdf"), anonymousPdf },
                                   { QStringLiteral("data.json"), json } })
                            << 400 << QByteArray("Package holds more than three entries");
        row("entry twice") << guid
                           << zipOf({ { QStringLiteral("data.json"), json }, { QStringLiteral("data.json"), json } })
                           << 400 << QByteArray("Package holds an entry twice");
        row("ZIP bomb") << guid
                        << zipOf({ { QStringLiteral("data.json"), json },
                               { QStringLiteral("annonymized.pdf"), QByteArray("%PDF-1.4\n") + zeros.left(12 << 20) } })
                        << 400 << QByteArray("Package entry annonymized.pdf expands too much");
        row("oversized data.json") << guid << zipOf({ { QStringLiteral("data.json"), zeros } }) << 400
                                   << QByteArray("Package entry data.json is too large");
        row("oversized body") << guid << QByteArray("PK\x03\x04") + QByteArray(8 * 1024 * 1024, 'x') << 413
                              << QByteArray("Package too large");
        row("no data.json") << guid << zipOf({ { QStringLiteral("annonymized.pdf"), anonymousPdf } }) << 400
                            << QByteArray("Package holds no data.json");
        row("non-JSON data.json") << guid << zipOf({ { QStringLiteral("data.json"), QByteArray("{\"guid\": tru") } })
                                  << 400 << QByteArray("data.json is not valid JSON");
        row("data.json an array") << guid << zipOf({ { QStringLiteral("data.json"), QByteArray("[1,2]") } }) << 400
                                  << QByteArray("data.json is not a JSON object");
        QJsonObject wrongGuid = protocolJson(newGuid());
        row("data.json of another test") << guid
                                         << zipOf(
                                                { { QStringLiteral("data.json"), QJsonDocument(wrongGuid).toJson() } })
                                         << 400 << QByteArray("data.json: \"guid\" differs from the address");
        QJsonObject noProband = protocolJson(guid);
        noProband.insert(QStringLiteral("proband"), QStringLiteral("Zdeňka"));
        row("proband not an object") << guid
                                     << zipOf({ { QStringLiteral("data.json"), QJsonDocument(noProband).toJson() } })
                                     << 400 << QByteArray("data.json: \"proband\" must be an object");
        row("PDF that is no PDF") << guid
                                  << zipOf({ { QStringLiteral("data.json"), json },
                                         { QStringLiteral("protocol.pdf"), QByteArray("<html>not a pdf</html>") } })
                                  << 400 << QByteArray("Package entry protocol.pdf is not a PDF");
    }
}

void TestResultsServer::refusesBadRequests()
{
    QFETCH(QString, scheme);
    QFETCH(QString, guid);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, reason);
    ResultsServerProcess* server = serverFor(scheme);

    const Answer answer = send("PUT", server->baseUrl().resolved(QUrl(guid + QLatin1Char('/'))), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.reason, reason);
    QCOMPARE(rowCount(guid), 0);
    QCOMPARE(rowCount(guid.toUpper()), 0);
    QVERIFY(server->isRunning());
    QCOMPARE(send("GET", server->url(QStringLiteral("/korvan/api/health"))).status, 200);
}

void TestResultsServer::bodyCutOffMidway()
{
    const QString guid = newGuid();
    const QByteArray package = goodPackage(guid);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_http.port());
    QVERIFY(socket.waitForConnected(10000));
    socket.write("PUT /korvan/api/test/" + guid.toLatin1() + "/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
        + QByteArray::number(package.size()) + "\r\n\r\n" + package.left(package.size() / 2));
    QVERIFY(socket.waitForBytesWritten(10000));
    socket.disconnectFromHost();
    QTRY_VERIFY(m_http.log().contains(guid + QStringLiteral("/ -> aborted")));
    QCOMPARE(rowCount(guid), 0);
    QCOMPARE(send("GET", m_http.url(QStringLiteral("/korvan/api/health"))).status, 200);
    // The whole package, sent afterwards, is stored.
    QCOMPARE(send("PUT", m_http.baseUrl().resolved(QUrl(guid + QLatin1Char('/'))), package).status, 201);
}

void TestResultsServer::otherMethodsAndPaths_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    const QString test = QStringLiteral("/korvan/api/test/5D1F0C6B-91B2-4E8A-A0F3-2C77E4B15A90/");
    QTest::newRow("GET a test") << QByteArray("GET") << test << 405;
    QTest::newRow("POST a test") << QByteArray("POST") << test << 405;
    QTest::newRow("DELETE a test") << QByteArray("DELETE") << test << 405;
    QTest::newRow("PUT without the closing slash") << QByteArray("PUT") << test.chopped(1) << 404;
    QTest::newRow("PUT below a test") << QByteArray("PUT") << test + QStringLiteral("data.json") << 404;
    QTest::newRow("PUT elsewhere") << QByteArray("PUT") << QStringLiteral("/upload/") << 404;
    QTest::newRow("GET the root") << QByteArray("GET") << QStringLiteral("/") << 404;
    QTest::newRow("PUT health") << QByteArray("PUT") << QStringLiteral("/korvan/api/health") << 405;
    QTest::newRow("GET health") << QByteArray("GET") << QStringLiteral("/korvan/api/health") << 200;
}

void TestResultsServer::otherMethodsAndPaths()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    const Answer answer = send(method, m_http.url(path), method == "GET" ? QByteArray() : QByteArray("x"));
    QCOMPARE(answer.status, status);
    if (status == 200)
        QCOMPARE(QJsonDocument::fromJson(answer.body).object().value(QLatin1String("status")).toString(),
            QStringLiteral("ok"));
}

void TestResultsServer::databaseFailureIsGeneric()
{
    const QString guid = newGuid();
    ResultsServerProcess faulty;
    QVERIFY2(faulty.start(m_database, { QStringLiteral("--fail-guid"), guid }), qPrintable(faulty.lastError()));
    const Answer answer = send("PUT", faulty.baseUrl().resolved(QUrl(guid + QLatin1Char('/'))), goodPackage(guid));
    QCOMPARE(answer.status, 500);
    QCOMPARE(answer.reason, QByteArray("Internal server error"));
    QCOMPARE(rowCount(guid), 0);
    QTRY_VERIFY(faulty.log().contains(QStringLiteral("-> 500")));
    QVERIFY(faulty.log().contains(QStringLiteral("storing failed")));
    // Other tests are stored as ever.
    const QString other = newGuid();
    QCOMPARE(send("PUT", faulty.baseUrl().resolved(QUrl(other + QLatin1Char('/'))), goodPackage(other)).status, 201);
    faulty.stop();
    // No personal data in the log.
    const QString log = faulty.log();
    QVERIFY(!log.contains(QString::fromUtf8(probandName)));
    QVERIFY(!log.contains(QString::fromUtf8(probatorName)));
}

void TestResultsServer::concurrentUploadsStoreEachOnce()
{
    const int count = 50;
    QStringList guids;
    QList<QNetworkAccessManager*> managers;
    QList<QNetworkReply*> replies;
    for (int i = 0; i < count; ++i) {
        guids << newGuid();
        // One manager per upload: fifty connections at once.
        auto* manager = new QNetworkAccessManager(this);
        managers << manager;
        QNetworkRequest request((i % 2 ? m_https : m_http).baseUrl().resolved(QUrl(guids.last() + QLatin1Char('/'))));
        request.setSslConfiguration(m_ssl);
        replies << manager->put(request, goodPackage(guids.last()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply* r) { return r->isFinished(); }), 120000);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(replies[i]->error(), QNetworkReply::NoError);
        QCOMPARE(replies[i]->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(rowCount(guids[i]), 1);
    }
    qDeleteAll(replies);
    qDeleteAll(managers);
}

void TestResultsServer::exportsCsv()
{
    const QString guid = newGuid();
    QCOMPARE(send("PUT", m_http.baseUrl().resolved(QUrl(guid + QLatin1Char('/'))), goodPackage(guid)).status, 201);
    QProcess exporter;
    exporter.start(ResultsServerProcess::program(),
        { QStringLiteral("--database"), m_database, QStringLiteral("--export-csv"), QStringLiteral("-") });
    QVERIFY(exporter.waitForFinished(60000));
    QCOMPARE(exporter.exitCode(), 0);
    const QByteArray csv = exporter.readAllStandardOutput();
    const QList<QByteArray> lines = csv.split('\n');
    QVERIFY(lines.first().startsWith("guid,receipt,instance,received_at,"));
    QByteArray row;
    for (const QByteArray& line : lines) {
        if (line.startsWith(guid.toLatin1()))
            row = line;
    }
    QVERIFY2(!row.isEmpty(), csv.left(400).constData());
    QVERIFY(row.contains(",first,false,female,no,131,0f4d2c1e-5b7a-4c3d-9e8f-123456789abc,"));
    QVERIFY(row.contains("\"{\"\"1\"\":{\"\"score\"\":17,\"\"status\"\":\"\"complete\"\"}}\""));
    QVERIFY(!csv.contains(probandName));
    QVERIFY(!csv.contains(noteText));
}

KORVAN_TEST_MAIN(TestResultsServer)
#include "tst_resultsserver.moc"
