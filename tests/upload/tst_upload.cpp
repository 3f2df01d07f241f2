// Sending closed tests from the test store to the real results server on
// 127.0.0.1: single uploads over HTTP and HTTPS, batches with a failing
// request, replies without a status code, and servers that are down, too
// slow or answer garbage.

#include "KorvanBuildSettings.h"
#include "KorvanTestMain.h"
#include "ResultsServerProcess.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUUploadAddress.h"
#include "SPUUploadPackage.h"

#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <quazip.h>
#include <quazipfile.h>

namespace {

QString guidOf(int n)
{
    return QStringLiteral("7E57AB1E-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

const QByteArray protocolPdf = "%PDF-1.4\n% the named protocol\n";
const QByteArray anonymisedPdf = "%PDF-1.4\n% the anonymised protocol\n";

// A reply that ends without an HTTP status code and without an error, as a
// non-HTTP back end would. It reads the whole body first.
class StatuslessReply : public QNetworkReply
{
public:
    StatuslessReply(
        QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QIODevice* body, QObject* parent)
        : QNetworkReply(parent)
    {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly);
        received = body ? body->readAll() : QByteArray();
        QTimer::singleShot(0, this, [this] {
            emit uploadProgress(received.size(), received.size());
            setFinished(true);
            emit finished();
        });
    }
    void abort() override { }
    QByteArray received;

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class StatuslessManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    QList<QUrl> urls;
    QList<QByteArray> bodies;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override
    {
        auto* reply = new StatuslessReply(operation, request, body, this);
        urls << request.url();
        bodies << reply->received;
        return reply;
    }
};

// A server that takes the request and then does what a broken one does.
class BrokenServer : public QTcpServer
{
public:
    enum Mode { Silent, Garbage };
    explicit BrokenServer(Mode mode)
        : m_mode(mode)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (m_mode == Garbage && !socket->property("answered").toBool()) {
                        socket->setProperty("answered", true);
                        socket->write("\x01\x02 this is no HTTP at all\r\n\r\n");
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }

private:
    Mode m_mode;
};

QStringList zipEntries(const QByteArray& package)
{
    QByteArray bytes = package;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return { QStringLiteral("(not a ZIP)") };
    return zip.getFileNameList();
}

} // namespace

class TestUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void singleUpload_data();
    void singleUpload();
    void untrustedCertificateFails();
    void testWithoutPdfsSendsOnlyData();
    void batchWithAFailingRequest_data();
    void batchWithAFailingRequest();
    void replyWithoutStatusCodeIsSuccess();
    void brokenServers_data();
    void brokenServers();
    void selectedPathResendsArchivedBatchesTakeFinished();
    void allExaminersSendsOtherTestsWithTheirExaminer();
    void singleRefusedByServer();
    void packagesThatCannotBeBuilt_data();
    void packagesThatCannotBeBuilt();
    void uploadAddressOverride_data();
    void uploadAddressOverride();

private:
    void writeTest(const QString& guid, const QString& examiner, int status, bool withPdfs);
    int statusOnDisk(const QString& guid) const;
    QStringList packagesLeft() const;
    QVariantMap storedRow(const QString& guid);
    void useServer(const QUrl& base);

    QTemporaryDir m_dir;
    QString m_database;
    QString m_certificate;
    QString m_key;
    ResultsServerProcess m_http;
    ResultsServerProcess m_https;
    SPUProbator* m_own = nullptr;
    QString m_otherGuid;
    SPUTestManager* m_store = nullptr;
    QSslConfiguration m_defaultSsl;
};

void TestUpload::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_database = m_dir.path() + QStringLiteral("/results.sqlite");
    QString error;
    QVERIFY2(ResultsServerProcess::makeCertificate(m_dir.path(), &m_certificate, &m_key, &error), qPrintable(error));
    QVERIFY2(m_http.start(m_database), qPrintable(m_http.lastError()));
    QVERIFY2(m_https.start(m_database, {}, m_certificate, m_key), qPrintable(m_https.lastError()));
    m_defaultSsl = QSslConfiguration::defaultConfiguration();
    // The test trusts its own certificate the way a machine trusts its
    // installed authorities; the program's verification stays on.
    QSslConfiguration trusting = m_defaultSsl;
    trusting.addCaCertificates(QSslCertificate::fromPath(m_certificate));
    QSslConfiguration::setDefaultConfiguration(trusting);

    // Another examiner who used this computer before.
    SPUProbator* other = SPUProbator::signIn(QStringLiteral("Věra Jiná"), QStringLiteral("heslo"));
    QVERIFY(other);
    m_otherGuid = other->guid();
    delete other;
    m_own = SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo"));
    QVERIFY(m_own);
    spuApp->setProbator(m_own);
    m_store = spuApp->testManager();
    QVERIFY(m_store);
}

void TestUpload::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(QStringLiteral("uploads"));
    QSslConfiguration::setDefaultConfiguration(m_defaultSsl);
}

void TestUpload::init()
{
    QDir(spuApp->testsPath()).removeRecursively();
    m_store->loadTests();
    m_store->setUploadTimeout(60000);
    useServer(m_http.baseUrl());
}

void TestUpload::cleanup()
{
    QTRY_VERIFY(!m_store->isUploading());
    m_store->clearTests();
    qunsetenv("KORVAN_UPLOAD_BASE_URL");
}

void TestUpload::useServer(const QUrl& base)
{
    qputenv("KORVAN_UPLOAD_BASE_URL", base.toString().toUtf8());
}

void TestUpload::writeTest(const QString& guid, const QString& examiner, int status, bool withPdfs)
{
    const QString folder = spuApp->testsPath() + QLatin1Char('/') + guid;
    QVERIFY(QDir().mkpath(folder));
    QJsonObject object{ { QStringLiteral("guid"), guid }, { QStringLiteral("probatorGUID"), examiner },
        { QStringLiteral("status"), status }, { QStringLiteral("name"), QStringLiteral("Eliška Dvořáková") },
        { QStringLiteral("note"), QStringLiteral("poznámka") },
        { QStringLiteral("birthDate"), QStringLiteral("2017-09-01") },
        { QStringLiteral("dateCreated"), QStringLiteral("2026-10-15T10:00:00+02:00") }, { QStringLiteral("sex"), 1 },
        { QStringLiteral("variant"), 0 } };
    QFile file(folder + QStringLiteral("/test.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
    file.close();
    if (withPdfs) {
        QFile named(folder + QStringLiteral("/protocol.pdf"));
        QVERIFY(named.open(QIODevice::WriteOnly));
        named.write(protocolPdf);
        QFile anonymous(folder + QStringLiteral("/annonymized.pdf"));
        QVERIFY(anonymous.open(QIODevice::WriteOnly));
        anonymous.write(anonymisedPdf);
    }
}

int TestUpload::statusOnDisk(const QString& guid) const
{
    QFile file(spuApp->testsPath() + QLatin1Char('/') + guid + QStringLiteral("/test.json"));
    if (!file.open(QIODevice::ReadOnly))
        return -100;
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("status")).toInt();
}

QStringList TestUpload::packagesLeft() const
{
    return QDir(m_store->compressedFolder()).entryList(QDir::Files | QDir::Hidden);
}

QVariantMap TestUpload::storedRow(const QString& guid)
{
    if (!QSqlDatabase::contains(QStringLiteral("uploads"))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("uploads"));
        db.setDatabaseName(m_database);
        db.open();
    }
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("uploads")));
    query.prepare(QStringLiteral("SELECT data_json, anonymised_pdf, anonymised_pdf_size, protocol_pdf_size"
                                 " FROM korvan_uploads WHERE guid = ?"));
    query.addBindValue(guid);
    QVariantMap row;
    if (query.exec() && query.next()) {
        row.insert(QStringLiteral("data"), query.value(0));
        row.insert(QStringLiteral("pdf"), query.value(1));
        row.insert(QStringLiteral("pdfSize"), query.value(2));
        row.insert(QStringLiteral("protocolSize"), query.value(3));
    }
    return row;
}

void TestUpload::singleUpload_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("http") << QStringLiteral("http");
    QTest::newRow("https") << QStringLiteral("https");
}

void TestUpload::singleUpload()
{
    QFETCH(QString, scheme);
    useServer(scheme == QLatin1String("https") ? m_https.baseUrl() : m_http.baseUrl());
    const QString guid = guidOf(scheme == QLatin1String("https") ? 11 : 10);
    writeTest(guid, m_own->guid(), SPUTest::Finished, true);
    m_store->loadTests();
    m_store->setCurrentTest(guid);

    QStringList order;
    connect(m_store, qOverload<>(&SPUTestManager::uploadStarted), this, [&] { order << QStringLiteral("started"); });
    connect(m_store, &SPUTestManager::uploadProgress, this, [&] {
        if (order.last() != QLatin1String("progress"))
            order << QStringLiteral("progress");
    });
    QSignalSpy finished(m_store, &SPUTestManager::uploadFinished);
    QSignalSpy changed(m_store, &SPUTestManager::testStatusChanged);
    m_store->sendSelectedTest();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    order << QStringLiteral("finished");
    disconnect(m_store, nullptr, this, nullptr);

    QCOMPARE(finished.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
    QCOMPARE(order, QStringList({ "started", "progress", "finished" }));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toString(), guid);
    QCOMPARE(changed.first().at(1).toInt(), int(SPUTest::Archived));
    QCOMPARE(m_store->testOfGuid(guid)->status(), int(SPUTest::Archived));
    QCOMPARE(statusOnDisk(guid), int(SPUTest::Archived));
    QCOMPARE(packagesLeft(), QStringList());

    const QVariantMap row = storedRow(guid);
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("pdf")).toByteArray(), anonymisedPdf);
    QCOMPARE(row.value(QStringLiteral("protocolSize")).toLongLong(), qint64(protocolPdf.size()));
    const QString data = row.value(QStringLiteral("data")).toString();
    QVERIFY(!data.contains(QStringLiteral("Eliška")));
    QVERIFY(!data.contains(QStringLiteral("Jan Novák")));
    QVERIFY(data.contains(QStringLiteral("\"ageMonths\":109")));
}

void TestUpload::untrustedCertificateFails()
{
    QTemporaryDir other;
    QString certificate;
    QString key;
    QString error;
    QVERIFY2(ResultsServerProcess::makeCertificate(other.path(), &certificate, &key, &error), qPrintable(error));
    ResultsServerProcess untrusted;
    QVERIFY2(untrusted.start(m_database, {}, certificate, key), qPrintable(untrusted.lastError()));
    useServer(untrusted.baseUrl());
    const QString guid = guidOf(12);
    writeTest(guid, m_own->guid(), SPUTest::Finished, true);
    m_store->loadTests();
    m_store->setCurrentTest(guid);
    QSignalSpy finished(m_store, &SPUTestManager::uploadFinished);
    QSignalSpy changed(m_store, &SPUTestManager::testStatusChanged);
    m_store->sendSelectedTest();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::SslHandshakeFailedError);
    QVERIFY(!finished.first().at(1).toString().isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(statusOnDisk(guid), int(SPUTest::Finished));
    QCOMPARE(m_store->testOfGuid(guid)->status(), int(SPUTest::Finished));
    QCOMPARE(packagesLeft(), QStringList());
    QVERIFY(storedRow(guid).isEmpty());
}

void TestUpload::testWithoutPdfsSendsOnlyData()
{
    const QString guid = guidOf(13);
    writeTest(guid, m_own->guid(), SPUTest::Finished, false);
    m_store->loadTests();
    // The package itself.
    const SPUUploadPackage package = SPUUploadPackage::of(m_store->testOfGuid(guid), spuApp->probatorsPath());
    QCOMPARE(zipEntries(package.bytes()), QStringList({ "data.json" }));

    m_store->setCurrentTest(guid);
    QSignalSpy finished(m_store, &SPUTestManager::uploadFinished);
    m_store->sendSelectedTest();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
    const QVariantMap row = storedRow(guid);
    QCOMPARE(row.value(QStringLiteral("pdfSize")).toLongLong(), qint64(-1));
    QCOMPARE(row.value(QStringLiteral("protocolSize")).toLongLong(), qint64(-1));
}

void TestUpload::batchWithAFailingRequest_data()
{
    QTest::addColumn<int>("failing"); // 0-based position in the batch
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // An earlier failure: the third reply's reason phrase ("Created").
    QTest::newRow("second fails") << 1 << int(QNetworkReply::ContentNotFoundError) << QStringLiteral("Created");
    // Only the last fails: that reply's own code and text.
    QTest::newRow("only the last fails") << 2 << int(QNetworkReply::InternalServerError)
                                         << QStringLiteral("server replied: Internal Server Error");
}

void TestUpload::batchWithAFailingRequest()
{
    QFETCH(int, failing);
    QFETCH(int, code);
    QFETCH(QString, text);
    // Each row sends tests of its own, the database being shared.
    const int first = 20 + 10 * failing;
    for (int i = first; i < first + 3; ++i)
        writeTest(guidOf(i), m_own->guid(), SPUTest::Finished, true);
    writeTest(guidOf(first + 3), m_own->guid(), SPUTest::Archived, true);
    writeTest(guidOf(first + 4), m_own->guid(), SPUTest::ToCheck, true);
    m_store->loadTests();
    QStringList batch;
    for (const SPUTest* test : m_store->tests(SPUTest::Finished))
        batch << test->guid();
    QCOMPARE(batch.size(), 3);

    ResultsServerProcess faulty;
    QVERIFY2(
        faulty.start(m_database, { QStringLiteral("--fail-guid"), batch.at(failing) }), qPrintable(faulty.lastError()));
    useServer(faulty.baseUrl());
    QSignalSpy started(m_store, qOverload<int>(&SPUTestManager::uploadStarted));
    QSignalSpy progress(m_store, &SPUTestManager::multiUploadProgress);
    QSignalSpy finished(m_store, &SPUTestManager::multiUploadFinished);
    QSignalSpy changed(m_store, &SPUTestManager::testStatusChanged);
    m_store->sendMineTests();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);

    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().at(0).toInt(), 3);
    QSet<int> indexes;
    for (const QList<QVariant>& report : qAsConst(progress))
        indexes.insert(report.at(0).toInt());
    QCOMPARE(indexes, QSet<int>({ 0, 1, 2 }));
    QCOMPARE(int(finished.first().at(0).value<QNetworkReply::NetworkError>()), code);
    QVERIFY2(finished.first().at(1).toString().contains(text), qPrintable(finished.first().at(1).toString()));
    QStringList sent;
    for (const QList<QVariant>& change : qAsConst(changed))
        sent << change.at(0).toString();
    for (int i = 0; i < 3; ++i) {
        const int expected = i == failing ? SPUTest::Finished : SPUTest::Archived;
        QCOMPARE(m_store->testOfGuid(batch.at(i))->status(), expected);
        QCOMPARE(statusOnDisk(batch.at(i)), expected);
        QCOMPARE(sent.contains(batch.at(i)), i != failing);
    }
    QCOMPARE(sent.size(), 2);
    QVERIFY(storedRow(batch.at(failing)).isEmpty());
    QCOMPARE(packagesLeft(), QStringList());
}

void TestUpload::replyWithoutStatusCodeIsSuccess()
{
    const QString guid = guidOf(30);
    writeTest(guid, m_own->guid(), SPUTest::Finished, true);
    m_store->loadTests();
    m_store->setCurrentTest(guid);
    QNetworkAccessManager* own = m_store->networkAccessManager();
    StatuslessManager manager;
    m_store->setNetworkAccessManager(&manager);
    QSignalSpy finished(m_store, &SPUTestManager::uploadFinished);
    m_store->sendSelectedTest();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    m_store->setNetworkAccessManager(own);

    QCOMPARE(finished.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
    QCOMPARE(m_store->testOfGuid(guid)->status(), int(SPUTest::Archived));
    QCOMPARE(manager.urls, QList<QUrl>({ SPUUploadAddress::testUrl(m_http.baseUrl(), guid) }));
    QCOMPARE(zipEntries(manager.bodies.first()), QStringList({ "data.json", "protocol.pdf", "annonymized.pdf" }));
    QCOMPARE(packagesLeft(), QStringList());
}

void TestUpload::brokenServers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("batch");
    for (const bool batch : { false, true }) {
        const char* how = batch ? "batch" : "single";
        QTest::addRow("down, %s", how) << QStringLiteral("down") << int(QNetworkReply::ConnectionRefusedError) << batch;
        QTest::addRow("too slow, %s", how)
            << QStringLiteral("slow") << int(QNetworkReply::OperationCanceledError) << batch;
        QTest::addRow("garbage, %s", how)
            << QStringLiteral("garbage") << int(QNetworkReply::RemoteHostClosedError) << batch;
    }
}

void TestUpload::brokenServers()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(bool, batch);
    BrokenServer silent(BrokenServer::Silent);
    BrokenServer garbage(BrokenServer::Garbage);
    quint16 port = 0;
    if (kind == QLatin1String("down")) {
        // A port that was just free: nothing listens there.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    } else {
        BrokenServer& server = kind == QLatin1String("slow") ? silent : garbage;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        port = server.serverPort();
    }
    useServer(QUrl(QStringLiteral("http://127.0.0.1:%1/korvan/api/test/").arg(port)));
    m_store->setUploadTimeout(1500);
    const QString guid = guidOf(40);
    writeTest(guid, m_own->guid(), SPUTest::Finished, true);
    m_store->loadTests();
    m_store->setCurrentTest(guid);
    QSignalSpy single(m_store, &SPUTestManager::uploadFinished);
    QSignalSpy multi(m_store, &SPUTestManager::multiUploadFinished);
    QSignalSpy changed(m_store, &SPUTestManager::testStatusChanged);
    if (batch)
        m_store->sendMineTests();
    else
        m_store->sendSelectedTest();
    QSignalSpy& finished = batch ? multi : single;
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(int(finished.first().at(0).value<QNetworkReply::NetworkError>()), code);
    QVERIFY(!finished.first().at(1).toString().isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_store->testOfGuid(guid)->status(), int(SPUTest::Finished));
    QCOMPARE(statusOnDisk(guid), int(SPUTest::Finished));
    QCOMPARE(packagesLeft(), QStringList());
}

void TestUpload::selectedPathResendsArchivedBatchesTakeFinished()
{
    writeTest(guidOf(50), m_own->guid(), SPUTest::Archived, true);
    writeTest(guidOf(51), m_own->guid(), SPUTest::ToCheck, true);
    writeTest(guidOf(52), m_otherGuid, SPUTest::Archived, true);
    m_store->loadTests();
    QSignalSpy single(m_store, &SPUTestManager::uploadFinished);
    QSignalSpy started(m_store, qOverload<int>(&SPUTestManager::uploadStarted));

    // Batches find nothing to send: only status 3 goes in a batch.
    m_store->sendMineTests();
    m_store->sendAllTests();
    QCOMPARE(single.count(), 2);
    for (const QList<QVariant>& report : qAsConst(single)) {
        QCOMPARE(report.at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::UnknownContentError);
        QCOMPARE(report.at(1).toString(), QStringLiteral("Žádný test není připraven k odeslání."));
    }
    QCOMPARE(started.count(), 0);

    // A test still to check is not sent.
    single.clear();
    m_store->setCurrentTest(guidOf(51));
    m_store->sendSelectedTest();
    QCOMPARE(single.count(), 1);
    QCOMPARE(single.first().at(1).toString(), QStringLiteral("Test není připraven k odeslání."));

    // A sent test may be sent again from the open test.
    single.clear();
    m_store->setCurrentTest(guidOf(50));
    m_store->sendSelectedTest();
    QTRY_COMPARE_WITH_TIMEOUT(single.count(), 1, 30000);
    QCOMPARE(single.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
    QVERIFY(!storedRow(guidOf(50)).isEmpty());
    QCOMPARE(m_store->testOfGuid(guidOf(50))->status(), int(SPUTest::Archived));
}

void TestUpload::allExaminersSendsOtherTestsWithTheirExaminer()
{
    writeTest(guidOf(60), m_own->guid(), SPUTest::Finished, true);
    writeTest(guidOf(61), m_otherGuid, SPUTest::Finished, true);
    // An examiner whose profile is gone: sent with an empty examiner object.
    const QString gone = SPUProbator::examinerGuid(QStringLiteral("ZMIZELY"));
    writeTest(guidOf(62), gone, SPUTest::Finished, false);
    m_store->loadTests();
    QCOMPARE(m_store->otherTests().size(), 2);

    const QJsonObject probator = QJsonDocument::fromJson(
        SPUUploadPackage::of(m_store->otherTestOfGuid(guidOf(61)), spuApp->probatorsPath()).dataJson())
                                     .object()
                                     .value(QLatin1String("probator"))
                                     .toObject();
    QCOMPARE(probator.value(QLatin1String("guid")).toString(), m_otherGuid);
    QCOMPARE(probator.value(QLatin1String("name")).toString(), QStringLiteral("Věra Jiná"));
    QCOMPARE(QJsonDocument::fromJson(
                 SPUUploadPackage::of(m_store->otherTestOfGuid(guidOf(62)), spuApp->probatorsPath()).dataJson())
                 .object()
                 .value(QLatin1String("probator"))
                 .toObject(),
        QJsonObject());

    QSignalSpy started(m_store, qOverload<int>(&SPUTestManager::uploadStarted));
    QSignalSpy finished(m_store, &SPUTestManager::multiUploadFinished);
    m_store->sendAllTests();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(started.first().at(0).toInt(), 3);
    QCOMPARE(finished.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
    for (int i = 60; i <= 62; ++i) {
        QCOMPARE(statusOnDisk(guidOf(i)), int(SPUTest::Archived));
        QVERIFY(!storedRow(guidOf(i)).isEmpty());
    }
    // The other examiner's records keep their own examiner.
    QCOMPARE(m_store->otherTestOfGuid(guidOf(61))->probatorGUID(), m_otherGuid);
    QFile file(spuApp->testsPath() + QLatin1Char('/') + guidOf(61) + QStringLiteral("/test.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("probatorGUID")).toString(), m_otherGuid);
    const QJsonObject stored
        = QJsonDocument::fromJson(storedRow(guidOf(61)).value(QStringLiteral("data")).toString().toUtf8()).object();
    QCOMPARE(stored.value(QLatin1String("probator")).toObject().value(QLatin1String("guid")).toString(), m_otherGuid);
    QCOMPARE(packagesLeft(), QStringList());
}

void TestUpload::singleRefusedByServer()
{
    const QString guid = guidOf(70);
    writeTest(guid, m_own->guid(), SPUTest::Finished, true);
    m_store->loadTests();
    m_store->setCurrentTest(guid);
    ResultsServerProcess faulty;
    QVERIFY2(faulty.start(m_database, { QStringLiteral("--fail-guid"), guid }), qPrintable(faulty.lastError()));
    useServer(faulty.baseUrl());
    QSignalSpy finished(m_store, &SPUTestManager::uploadFinished);
    QSignalSpy changed(m_store, &SPUTestManager::testStatusChanged);
    m_store->sendSelectedTest();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    // An HTTP refusal: the reason phrase of the reply.
    QCOMPARE(finished.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::ContentNotFoundError);
    QCOMPARE(finished.first().at(1).toString(), QStringLiteral("Internal Server Error"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(statusOnDisk(guid), int(SPUTest::Finished));
    QCOMPARE(packagesLeft(), QStringList());
}

void TestUpload::packagesThatCannotBeBuilt_data()
{
    QTest::addColumn<bool>("batch");
    QTest::newRow("single") << false;
    QTest::newRow("batch") << true;
}

void TestUpload::packagesThatCannotBeBuilt()
{
    QFETCH(bool, batch);
    const QString guid = guidOf(71);
    writeTest(guid, m_own->guid(), SPUTest::Finished, true);
    m_store->loadTests();
    m_store->setCurrentTest(guid);
    // A file where the package folder belongs: no package can be written.
    QFile blocker(m_store->compressedFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy single(m_store, &SPUTestManager::uploadFinished);
    QSignalSpy multi(m_store, &SPUTestManager::multiUploadFinished);
    if (batch)
        m_store->sendMineTests();
    else
        m_store->sendSelectedTest();
    QSignalSpy& finished = batch ? multi : single;
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::UnknownContentError);
    QCOMPARE(finished.first().at(1).toString(),
        batch ? QStringLiteral("Nepodařilo se vytvořit komprimovaný soubor s testem.")
              : QStringLiteral("Nepodařilo se vytvořit komprimovaný archiv s testem."));
    QCOMPARE(statusOnDisk(guid), int(SPUTest::Finished));
    QVERIFY(QFile::remove(m_store->compressedFolder()));
}

void TestUpload::uploadAddressOverride_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("http loopback") << QStringLiteral("http://127.0.0.1:8080/korvan/api/test/") << true;
    QTest::newRow("http loopback 127.0.0.2") << QStringLiteral("http://127.0.0.2/korvan/api/test/") << true;
    QTest::newRow("http localhost") << QStringLiteral("http://localhost:8080/korvan/api/test/") << true;
    QTest::newRow("http IPv6 loopback") << QStringLiteral("http://[::1]:8080/korvan/api/test/") << true;
    QTest::newRow("https any host") << QStringLiteral("https://results.example.org/korvan/api/test/") << true;
    QTest::newRow("http other host") << QStringLiteral("http://results.example.org/korvan/api/test/") << false;
    QTest::newRow("http LAN address") << QStringLiteral("http://192.168.1.10/korvan/api/test/") << false;
    QTest::newRow("http localhost lookalike")
        << QStringLiteral("http://localhost.example.org/korvan/api/test/") << false;
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/korvan/api/test/") << false;
    QTest::newRow("credentials") << QStringLiteral("https://user:secret@results.example.org/korvan/api/test/") << false;
    QTest::newRow("not an address") << QStringLiteral("results server") << false;
}

void TestUpload::uploadAddressOverride()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    qputenv("KORVAN_UPLOAD_BASE_URL", address.toUtf8());
    const QUrl build(QString::fromUtf8(KorvanBuildSettings::uploadBaseUrl));
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^KORVAN_UPLOAD_BASE_URL ignored")));
    const QUrl base = SPUUploadAddress::baseUrl();
    QCOMPARE(base, accepted ? QUrl(address) : build);
    QCOMPARE(SPUUploadAddress::testUrl(base, guidOf(1)).path(),
        (accepted ? QUrl(address) : build).path() + guidOf(1) + QLatin1Char('/'));
}

KORVAN_TEST_MAIN(TestUpload)
#include "tst_upload.moc"
