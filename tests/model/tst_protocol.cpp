// Protocol runs of a test record: the protocol page loaded off screen, filled
// through the script calls, printed to the protocol and its anonymised form;
// the closing moment kept with the record.

#include "FilledSubtests.h"
#include "KorvanTestMain.h"
#include "PdfText.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUProtocolRenderer.h"
#include "SPUSubTest.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

const QString archiveDir = QStringLiteral(KORVAN_SOURCE_DIR "/content/archive");
const QString freeText = QStringLiteral("Eliška vyprávěla o svém psovi Alíkovi.");
const QString subtestNotes = QStringLiteral("Eliška se rychle unavila, maminka čekala venku.");
const QString testNote = QStringLiteral("Doporučila paní učitelka Horáková.");

// A page that shows every call it gets, in order, so the PDFs tell which
// calls came before them.
const char* const recordingPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<p id="log">calls:</p>
<script>
function log(text) { document.getElementById('log').textContent += ' [' + text + ']'; }
window.fillWithTest = function (data) { log('fill ' + (typeof data) + ' ' + data.guid); };
window.setVersion = function (version) { log('version ' + version); };
window.setProtocolDate = function () { log('date'); };
window.annonymize = function () { log('anonymise'); };
</script></body></html>)";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void bothFilesAndTheirContent_data();
    void bothFilesAndTheirContent();
    void callsInOrderWithTheVersion();
    void closedTestEmitsAndWritesNothing_data();
    void closedTestEmitsAndWritesNothing();
    void missingPageFailsAtOnce();
    void unwritableFolderFails_data();
    void unwritableFolderFails();
    void closingMomentIsKept();

private:
    SPUTest* addTest(int status);
    QString pagePath() const { return SPUProtocolRenderer::protocolPagePath(); }
    void usePage(const QByteArray& html) { writeFile(pagePath(), html); }

    SPUProbator* m_probator = nullptr;
    QMap<int, QVariant> m_filled;
};

void TestProtocol::initTestCase()
{
    m_probator = SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo"));
    QVERIFY(m_probator);
    // Data as the pages make it, for the three subtests the tests fill: one
    // with a retelling (free text), one with scores only, one with timers.
    SPUTest scratch(m_probator, nullptr);
    for (int id : { 4, 9, 11 }) {
        const QVariantMap data = FilledSubtests::pageData(
            FilledSubtests::testPage(archiveDir + QStringLiteral("/Subtests"), id), freeText, subtestNotes);
        QVERIFY2(!data.isEmpty(), qPrintable(QString::number(id)));
        m_filled.insert(id, data);
    }
}

void TestProtocol::init()
{
    QDir(spuApp->testsPath()).removeRecursively();
    QDir().mkpath(spuApp->testsPath());
    writeFile(pagePath(), readFile(archiveDir + QStringLiteral("/protocol.html")));
}

void TestProtocol::cleanup()
{
    spuApp->testManager()->clearTests();
}

void TestProtocol::cleanupTestCase()
{
    delete m_probator;
}

SPUTest* TestProtocol::addTest(int status)
{
    auto* test = new SPUTest(m_probator, nullptr);
    test->setName(QStringLiteral("Eliška Nováková"));
    test->setBirthDate(QDate(2006, 4, 17).toString(Qt::TextDate));
    test->setNote(testNote);
    test->setSex(1);
    test->setStatus(status);
    for (auto it = m_filled.constBegin(); it != m_filled.constEnd(); ++it)
        test->subTest(it.key())->setData(it.value());
    if (!spuApp->testManager()->addTest(test)) {
        delete test;
        return nullptr;
    }
    return test;
}

void TestProtocol::bothFilesAndTheirContent_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closeRightAfter");
    QTest::newRow("stopped (to check)") << 2 << false;
    QTest::newRow("interrupted while ongoing") << 1 << false;
    QTest::newRow("closed: run started, then status 3") << 2 << true;
}

void TestProtocol::bothFilesAndTheirContent()
{
    QFETCH(int, status);
    QFETCH(bool, closeRightAfter);
    SPUTest* test = addTest(status);
    QVERIFY(test);
    // Files of an earlier run are replaced.
    writeFile(test->protocolPath(false), "old");
    QSignalSpy creating(test, &SPUTest::procotolIsCreating);
    QSignalSpy created(test, &SPUTest::protocolCreated);
    test->createProtocol();
    QCOMPARE(creating.count(), 1);
    QVERIFY(test->isCreatingProtocol());
    if (closeRightAfter)
        test->setStatus(SPUTest::Finished);
    QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, 30000);
    QCOMPARE(created.first().first().toBool(), true);
    QVERIFY(!test->isCreatingProtocol());

    for (bool anonymized : { false, true })
        QVERIFY(SPUProtocolRenderer::isPdfFile(test->protocolPath(anonymized)));
    QVERIFY(test->hasProtocol());

    const QString full = pdfText(test->protocolPath(false));
    const QString anonymous = pdfText(test->protocolPath(true));
    QVERIFY(!full.isEmpty());
    QVERIFY(!anonymous.isEmpty());
    // The full protocol carries everything about the child.
    for (const QString& shown : { QStringLiteral("Eliška Nováková"), QStringLiteral("17. 4. 2006"), testNote,
             QStringLiteral("Alíkovi"), QStringLiteral("maminka čekala venku") })
        QVERIFY2(full.contains(shown), qPrintable(shown));
    // The anonymised one shows nothing that could name the child: no name,
    // no exact birth date, no note, no free-text answer, no examiner's notes.
    for (const QString& hidden : { QStringLiteral("Eliška"), QStringLiteral("Nováková"), QStringLiteral("17. 4. 2006"),
             QStringLiteral("Horáková"), QStringLiteral("Alíkovi"), QStringLiteral("maminka") })
        QVERIFY2(!anonymous.contains(hidden), qPrintable(hidden));
    // Both still carry the results, the age and the examiner.
    for (const QString& text : { full, anonymous }) {
        QVERIFY(text.contains(QStringLiteral("Anonymizovaná verze")) == (text == anonymous));
        QVERIFY(text.contains(QStringLiteral("Jan Novák")));
        QVERIFY(text.contains(QStringLiteral("11. Resumé")));
        QVERIFY(text.contains(QStringLiteral("Korvan 1.8.3 (Windows)")));
        QVERIFY(text.contains(QStringLiteral("let")));
        // A closed test's protocol carries its closing moment.
        QCOMPARE(text.contains(QStringLiteral("test není uzavřen")), !closeRightAfter);
    }
}

void TestProtocol::callsInOrderWithTheVersion()
{
    usePage(recordingPage);
    SPUTest* test = addTest(SPUTest::ToCheck);
    QVERIFY(test);
    QSignalSpy created(test, &SPUTest::protocolCreated);
    test->createProtocol();
    QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, 30000);
    QVERIFY(created.first().first().toBool());
    // The fill call gets a script object, not a text; the version has the
    // platform after it; the page anonymises itself only after the first
    // PDF.
    const QString calls
        = QStringLiteral("calls: [fill object ") + test->guid() + QStringLiteral("] [version 1.8.3 (Windows)] [date]");
    QCOMPARE(pdfText(test->protocolPath(false)), calls);
    QCOMPARE(pdfText(test->protocolPath(true)), calls + QStringLiteral(" [anonymise]"));
}

void TestProtocol::closedTestEmitsAndWritesNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("closed, not sent") << 3;
    QTest::newRow("closed and sent") << 4;
}

void TestProtocol::closedTestEmitsAndWritesNothing()
{
    QFETCH(int, status);
    SPUTest* closed = addTest(status);
    SPUTest* open = addTest(SPUTest::ToCheck);
    QVERIFY(closed && open);
    QSignalSpy creating(closed, &SPUTest::procotolIsCreating);
    QSignalSpy created(closed, &SPUTest::protocolCreated);
    QSignalSpy openCreated(open, &SPUTest::protocolCreated);
    closed->createProtocol();
    // A run of the open test started after it has ended by the time this one
    // is done, so any run of the closed test would have ended too.
    open->createProtocol();
    QTRY_COMPARE_WITH_TIMEOUT(openCreated.count(), 1, 30000);
    QCOMPARE(creating.count(), 0);
    QCOMPARE(created.count(), 0);
    QVERIFY(!closed->isCreatingProtocol());
    QVERIFY(!QFile::exists(closed->protocolPath(false)));
    QVERIFY(!QFile::exists(closed->protocolPath(true)));
    QVERIFY(QFile::exists(open->protocolPath(true)));
}

void TestProtocol::missingPageFailsAtOnce()
{
    QVERIFY(QFile::remove(pagePath()));
    SPUTest* test = addTest(SPUTest::Ongoing);
    QVERIFY(test);
    QStringList order;
    connect(test, &SPUTest::procotolIsCreating, this, [&] { order << QStringLiteral("creating"); });
    connect(test, &SPUTest::protocolCreated, this,
        [&](bool ok) { order << (ok ? QStringLiteral("created") : QStringLiteral("failed")); });
    test->createProtocol();
    // Without returning to the event loop.
    QCOMPARE(order, (QStringList{ QStringLiteral("creating"), QStringLiteral("failed") }));
    QVERIFY(!test->isCreatingProtocol());
    QVERIFY(!QFile::exists(test->protocolPath(false)));
}

void TestProtocol::unwritableFolderFails_data()
{
    QTest::addColumn<QString>("blocked");
    // We may run with every right on files: the targets are made unwritable
    // by what stands in their place.
    QTest::newRow("a file where the test's folder should be") << QString();
    QTest::newRow("a folder in place of the protocol") << QStringLiteral("protocol.pdf");
    QTest::newRow("a folder in place of the anonymised protocol") << QStringLiteral("annonymized.pdf");
}

void TestProtocol::unwritableFolderFails()
{
    QFETCH(QString, blocked);
    SPUTest* test = addTest(SPUTest::ToCheck);
    QVERIFY(test);
    const QString folder = QFileInfo(test->protocolPath(false)).path();
    if (blocked.isEmpty()) {
        QVERIFY(QDir(folder).removeRecursively());
        writeFile(folder, "not a folder");
    } else {
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + blocked + QStringLiteral("/inside")));
    }
    QSignalSpy created(test, &SPUTest::protocolCreated);
    test->createProtocol();
    QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, 30000);
    QCOMPARE(created.first().first().toBool(), false);
    if (!blocked.isEmpty())
        QVERIFY(QFileInfo(folder + QLatin1Char('/') + blocked).isDir());
    // Nothing half-written is left behind.
    const QStringList left = QDir(folder).entryList(QDir::Files);
    for (const QString& name : left)
        QVERIFY2(name == QLatin1String("test.json") || SPUProtocolRenderer::isPdfFile(folder + '/' + name),
            qPrintable(name));
}

void TestProtocol::closingMomentIsKept()
{
    SPUTest* test = addTest(SPUTest::ToCheck);
    QVERIFY(test);
    QVERIFY(test->dateClosed().isNull());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    test->setStatus(SPUTest::Finished);
    const QDateTime closed = test->dateClosed();
    QVERIFY(closed >= before && closed <= QDateTime::currentDateTime().addSecs(1));
    QVERIFY(spuApp->testManager()->saveTest(test));

    // Read back a week later, sending still carries the moment of closing.
    const QString file = spuApp->testsPath() + QLatin1Char('/') + test->guid() + QStringLiteral("/test.json");
    QScopedPointer<SPUTest> read(SPUTest::fromFile(file));
    QVERIFY(read);
    const QString closedText = closed.toString(Qt::ISODate);
    QCOMPARE(read->dateClosed().toString(Qt::ISODate), closedText);
    read->setStatus(SPUTest::Archived);
    QCOMPARE(read->dateClosed().toString(Qt::ISODate), closedText);
    QScopedPointer<QJsonDocument> json(read->toProtocolJson());
    QCOMPARE(json->object().value(QStringLiteral("dateClosed")).toString(), closedText);

    // A file of an older version has no such member: the first protocol
    // JSON stamps it, as before.
    QJsonDocument document = QJsonDocument::fromJson(readFile(file));
    QJsonObject object = document.object();
    QVERIFY(object.contains(QStringLiteral("dateClosed")));
    object.remove(QStringLiteral("dateClosed"));
    writeFile(file, QJsonDocument(object).toJson());
    QScopedPointer<SPUTest> older(SPUTest::fromFile(file));
    QVERIFY(older->dateClosed().isNull());
    QScopedPointer<QJsonDocument> stamped(older->toProtocolJson());
    QVERIFY(
        QDateTime::fromString(stamped->object().value(QStringLiteral("dateClosed")).toString(), Qt::ISODate).isValid());

    // Opened again for checking, the test is no longer closed; a stray
    // member beside an open status is not believed either.
    test->setStatus(SPUTest::ToCheck);
    QVERIFY(test->dateClosed().isNull());
    QScopedPointer<QJsonDocument> reopened(test->toProtocolJson());
    QVERIFY(reopened->object().value(QStringLiteral("dateClosed")).isNull());
    object.insert(QStringLiteral("dateClosed"), closedText);
    object.insert(QStringLiteral("status"), SPUTest::ToCheck);
    writeFile(file, QJsonDocument(object).toJson());
    QScopedPointer<SPUTest> stray(SPUTest::fromFile(file));
    QVERIFY(stray->dateClosed().isNull());
}

KORVAN_TEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
