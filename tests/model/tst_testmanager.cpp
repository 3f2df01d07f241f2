#include "KorvanTestMain.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUSubTest.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUUtilities.h"
#include "UnwritableFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

QString guidOf(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

void writeTest(const QString& folder, const QString& guid, const QString& examiner, int status, const QString& name)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/test.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        QJsonDocument(QJsonObject{ { QStringLiteral("guid"), guid }, { QStringLiteral("probatorGUID"), examiner },
                          { QStringLiteral("status"), status }, { QStringLiteral("name"), name } })
            .toJson());
}

int statusOnDisk(const QString& testsFolder, const QString& guid)
{
    QFile file(testsFolder + QLatin1Char('/') + guid + QStringLiteral("/test.json"));
    if (!file.open(QIODevice::ReadOnly))
        return -100;
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("status")).toInt();
}

QStringList guids(const QList<SPUTest*>& tests)
{
    QStringList list;
    for (const SPUTest* test : tests)
        list << test->guid();
    list.sort();
    return list;
}

} // namespace

class TestTestManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadSplitsByExaminer();
    void loadWithoutExaminerOrFolder();
    void manyFoldersLoadInFolderOrderOnTheStoresThread();
    void signingInAgainLoadsEachFolderOnce();
    void filtersAndCounts_data();
    void filtersAndCounts();
    void readTestsFromDisk();
    void addSaveAndRemove();
    void removeNeverReachesOutside();
    void reopenIsSavedAtOnce();
    void saveFailuresAreReported_data();
    void saveFailuresAreReported();
    void removalThatLeavesFilesKeepsTheRecord();
    void loadingRemovesLeftoverTemporaryFiles();
    void subtestsFolderLinkIsRemovedAsALink();
    void refusalReadsOnBehindTheSendPrefix_data();
    void refusalReadsOnBehindTheSendPrefix();
    void currentTestSavesWhenItsProtocolExists();
    void clearTestsSavesAndEmpties();

private:
    QString m_folder;
    QTemporaryDir* m_dir = nullptr;
    SPUProbator* m_own = nullptr;
    QString m_other;
    SPUTestManager* m_store = nullptr;
};

void TestTestManager::initTestCase()
{
    m_other = SPUProbator::examinerGuid(QStringLiteral("JINY ZKOUSEJICI"));
}

void TestTestManager::init()
{
    m_dir = new QTemporaryDir();
    m_folder = m_dir->path() + QStringLiteral("/tests");
    m_own = SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo"));
    QVERIFY(m_own);
    spuApp->setProbator(m_own);
    const QString own = m_own->guid();
    writeTest(m_folder + QLatin1Char('/') + guidOf(1), guidOf(1), own, 1, QStringLiteral("Adam Černý"));
    writeTest(m_folder + QLatin1Char('/') + guidOf(2), guidOf(2), own, 3, QStringLiteral("Běla Malá"));
    writeTest(m_folder + QLatin1Char('/') + guidOf(3), guidOf(3), own, 4, QStringLiteral("Cyril Černohorský"));
    for (int i = 4; i <= 6; ++i)
        writeTest(m_folder + QLatin1Char('/') + guidOf(i), guidOf(i), m_other, 3, QStringLiteral("Cizí %1").arg(i));
    // A copy of a test folder under another name: a second record with the same GUID.
    writeTest(m_folder + QStringLiteral("/kopie"), guidOf(1), own, 2, QStringLiteral("Adam Černý (kopie)"));
    // Ignored: no test.json, a damaged file, a GUID that would name a path, the package folder.
    QDir().mkpath(m_folder + QStringLiteral("/empty-folder"));
    QDir().mkpath(m_folder + QStringLiteral("/damaged"));
    QFile damaged(m_folder + QStringLiteral("/damaged/test.json"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"guid\": \"0000");
    damaged.close();
    writeTest(m_folder + QStringLiteral("/hostile"), QStringLiteral("../../outside"), own, 1, QStringLiteral("X"));
    writeTest(m_folder + QStringLiteral("/lower"), guidOf(9).toLower().replace(QLatin1Char('0'), QLatin1Char('a')), own,
        1, QStringLiteral("Y"));
    QDir().mkpath(m_folder + QStringLiteral("/compressed"));

    m_store = new SPUTestManager();
    m_store->setTestsFolder(m_folder);
}

void TestTestManager::cleanup()
{
    delete m_store;
    m_store = nullptr;
    spuApp->setProbator(nullptr);
    m_own = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

void TestTestManager::loadSplitsByExaminer()
{
    QSignalSpy changed(m_store, &SPUTestManager::testListChanged);
    m_store->loadTests();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(guids(m_store->tests()), (QStringList{ guidOf(1), guidOf(1), guidOf(2), guidOf(3) }));
    QCOMPARE(guids(m_store->otherTests()), (QStringList{ guidOf(4), guidOf(5), guidOf(6) }));
    for (SPUTest* test : m_store->tests())
        QCOMPARE(test->probator(), m_own);
    for (SPUTest* test : m_store->otherTests())
        QCOMPARE(test->probator(), nullptr);

    // testOfGuid gives the first record of a GUID held twice.
    SPUTest* first = nullptr;
    for (SPUTest* test : m_store->tests()) {
        if (test->guid() == guidOf(1)) {
            first = test;
            break;
        }
    }
    QCOMPARE(m_store->testOfGuid(guidOf(1)), first);
    QCOMPARE(m_store->testOfGuid(guidOf(4)), nullptr);
    QVERIFY(m_store->otherTestOfGuid(guidOf(4)));
    QCOMPARE(m_store->otherTestOfGuid(guidOf(1)), nullptr);
    QCOMPARE(m_store->testOfGuid(QStringLiteral("../../outside")), nullptr);

    // Once the first record is removed, the copy is the one found.
    SPUTest* copy = nullptr;
    for (SPUTest* test : m_store->tests()) {
        if (test->guid() == guidOf(1) && test != first)
            copy = test;
    }
    QVERIFY(copy);
    QVERIFY(m_store->removeTestOfGuid(guidOf(1)));
    QCOMPARE(m_store->testOfGuid(guidOf(1)), copy);
    QVERIFY(m_store->removeTestOfGuid(guidOf(1)));
    QCOMPARE(m_store->testOfGuid(guidOf(1)), nullptr);
    QCOMPARE(m_store->tests().size(), 2);
}

void TestTestManager::loadWithoutExaminerOrFolder()
{
    spuApp->setProbator(nullptr);
    QSignalSpy changed(m_store, &SPUTestManager::testListChanged);
    m_store->loadTests();
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_store->tests().isEmpty());
    QVERIFY(m_store->otherTests().isEmpty());

    SPUTestManager missing;
    missing.setTestsFolder(m_dir->path() + QStringLiteral("/no-such-folder"));
    QSignalSpy none(&missing, &SPUTestManager::testListChanged);
    missing.loadTests();
    QCOMPARE(none.count(), 0);
}

void TestTestManager::manyFoldersLoadInFolderOrderOnTheStoresThread()
{
    // The folders are read on several threads; the records come out as the
    // folders are listed, all of them, and belong to the store's thread.
    for (int i = 100; i < 400; ++i)
        writeTest(
            m_folder + QLatin1Char('/') + guidOf(i), guidOf(i), m_own->guid(), i % 5, QStringLiteral("P %1").arg(i));
    QStringList listed;
    for (const QFileInfo& entry :
        QDir(m_folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
        QFile file(entry.filePath() + QStringLiteral("/test.json"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        if (object.value(QStringLiteral("probatorGUID")).toString() == m_own->guid()
            && SPUTest::isTestGuid(object.value(QStringLiteral("guid")).toString()))
            listed << object.value(QStringLiteral("guid")).toString();
    }
    m_store->loadTests();
    QStringList loaded;
    for (const SPUTest* test : m_store->tests()) {
        loaded << test->guid();
        QCOMPARE(test->thread(), m_store->thread());
        QCOMPARE(test->subTest(1)->thread(), m_store->thread());
    }
    QCOMPARE(loaded.size(), 304);
    QCOMPARE(loaded, listed);
    QCOMPARE(m_store->testOfGuid(guidOf(250))->name(), QStringLiteral("P 250"));
}

void TestTestManager::signingInAgainLoadsEachFolderOnce()
{
    m_store->loadTests();
    m_store->clearTests();
    spuApp->setProbator(nullptr);
    SPUProbator* other = SPUProbator::signIn(QStringLiteral("Jiný Zkoušející"), QStringLiteral("x"));
    QCOMPARE(other->guid(), m_other);
    spuApp->setProbator(other);
    m_store->loadTests();
    QCOMPARE(guids(m_store->tests()), (QStringList{ guidOf(4), guidOf(5), guidOf(6) }));
    QCOMPARE(m_store->otherTests().size(), 4);
    // The previous examiner's tests are not found by GUID any more.
    QCOMPARE(m_store->testOfGuid(guidOf(1)), nullptr);
    QVERIFY(m_store->testOfGuid(guidOf(5)));
    // Loading again without a sign-out in between does not double anything.
    m_store->loadTests();
    QCOMPARE(m_store->tests().size(), 3);
    QCOMPARE(m_store->otherTests().size(), 4);
}

void TestTestManager::filtersAndCounts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("expected");
    QTest::newRow("all") << -1 << QString() << 4;
    QTest::newRow("ongoing") << 1 << QString() << 1;
    QTest::newRow("to check") << 2 << QString() << 1;
    QTest::newRow("new") << 0 << QString() << 0;
    QTest::newRow("folded keyword finds accents") << -1 << QStringLiteral("cern") << 3;
    QTest::newRow("letter case ignored") << -1 << QStringLiteral("CERNY") << 2;
    QTest::newRow("keyword and status") << 4 << QStringLiteral("cer") << 1;
    QTest::newRow("the keyword itself is not folded") << -1 << QStringLiteral("Čer") << 0;
    QTest::newRow("other examiners never") << -1 << QStringLiteral("Cizí") << 0;
}

void TestTestManager::filtersAndCounts()
{
    QFETCH(int, status);
    QFETCH(QString, keyword);
    QFETCH(int, expected);
    m_store->loadTests();
    QCOMPARE(m_store->tests(status, keyword).size(), expected);
    QCOMPARE(m_store->countOngoing(), 1);
    QCOMPARE(m_store->countToCheck(), 1);
    QCOMPARE(m_store->countFinished(), 1);
    QCOMPARE(m_store->countArchived(), 1);
}

void TestTestManager::readTestsFromDisk()
{
    m_store->loadTests();
    QList<SPUTest*> others = m_store->readTestsFromDisk(m_other, 3);
    QCOMPARE(guids(others), (QStringList{ guidOf(4), guidOf(5), guidOf(6) }));
    for (SPUTest* test : others)
        QVERIFY(!m_store->otherTests().contains(test));
    qDeleteAll(others);
    QList<SPUTest*> everyone = m_store->readTestsFromDisk(QString(), 3);
    QCOMPARE(guids(everyone), (QStringList{ guidOf(2), guidOf(4), guidOf(5), guidOf(6) }));
    qDeleteAll(everyone);
    QCOMPARE(m_store->readTestsFromDisk(m_own->guid(), 0).size(), 0);
    QCOMPARE(m_store->tests().size(), 4);
}

void TestTestManager::addSaveAndRemove()
{
    m_store->loadTests();
    QSignalSpy changed(m_store, &SPUTestManager::testListChanged);
    auto* test = new SPUTest(m_own, this);
    test->setStatus(SPUTest::Ongoing);
    m_store->addTest(test);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_store->tests().last(), test);
    QCOMPARE(statusOnDisk(m_folder, test->guid()), 1);

    test->setStatus(SPUTest::ToCheck);
    QVERIFY(m_store->saveTest(test));
    QCOMPARE(statusOnDisk(m_folder, test->guid()), 2);

    QFile recording(m_folder + QLatin1Char('/') + test->guid() + QStringLiteral("/3.wav"));
    QVERIFY(recording.open(QIODevice::WriteOnly));
    recording.close();
    m_store->setCurrentTest(test->guid());
    QCOMPARE(m_store->currentTest(), test);
    const QString guid = test->guid();
    m_store->removeTestOfGuid(guid);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_store->currentTest(), nullptr);
    QCOMPARE(m_store->testOfGuid(guid), nullptr);
    QVERIFY(!QFileInfo::exists(m_folder + QLatin1Char('/') + guid));

    m_store->removeTestOfGuid(guidOf(77));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_store->tests().size(), 4);
}

void TestTestManager::removeNeverReachesOutside()
{
    QTemporaryDir outside;
    QFile precious(outside.filePath(QStringLiteral("precious.txt")));
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.close();
    // The own test's folder is replaced by a link to somewhere else.
    const QString folder = m_folder + QLatin1Char('/') + guidOf(2);
    writeTest(outside.path(), guidOf(2), m_own->guid(), 3, QStringLiteral("Běla Malá"));
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QFile::link(outside.path(), folder));
    m_store->loadTests();
    QVERIFY(m_store->testOfGuid(guidOf(2)));
    m_store->removeTestOfGuid(guidOf(2));
    QVERIFY(!QFileInfo(folder).isSymLink());
    QVERIFY(QFile::exists(outside.filePath(QStringLiteral("precious.txt"))));
    QVERIFY(QFile::exists(outside.filePath(QStringLiteral("test.json"))));
}

void TestTestManager::reopenIsSavedAtOnce()
{
    m_store->loadTests();
    QSignalSpy statusChanged(m_store, &SPUTestManager::testStatusChanged);
    QVERIFY(m_store->reopenTestOfGuid(guidOf(2)));
    QCOMPARE(statusChanged.count(), 1);
    QCOMPARE(statusChanged.at(0).at(0).toString(), guidOf(2));
    QCOMPARE(statusChanged.at(0).at(1).toInt(), 2);
    QCOMPARE(m_store->testOfGuid(guidOf(2))->status(), 2);
    // On disk at once: a crash now does not undo the reopen.
    QCOMPARE(statusOnDisk(m_folder, guidOf(2)), 2);

    m_store->reopenTestOfGuid(guidOf(4)); // another examiner's test
    m_store->reopenTestOfGuid(guidOf(88));
    QCOMPARE(statusChanged.count(), 1);
    QCOMPARE(statusOnDisk(m_folder, guidOf(4)), 3);
}

void TestTestManager::saveFailuresAreReported_data()
{
    QTest::addColumn<UnwritableFolder::Kind>("kind");
    QTest::newRow("read-only mount") << UnwritableFolder::Kind::ReadOnlyMount;
    QTest::newRow("a file in place of the folder") << UnwritableFolder::Kind::FileInPlace;
    QTest::newRow("file size limit") << UnwritableFolder::Kind::FileSizeLimit;
}

void TestTestManager::saveFailuresAreReported()
{
    QFETCH(UnwritableFolder::Kind, kind);
    m_store->loadTests();
    SPUTest* existing = m_store->testOfGuid(guidOf(2));
    QVERIFY(existing);
    QSignalSpy storeErrors(m_store, &SPUTestManager::storeError);

    UnwritableFolder::Scope unwritable(kind, m_folder);
    if (!unwritable.isActive())
        QSKIP("this way of making a folder unwritable is not available here");

    auto* added = new SPUTest(m_own, this);
    added->setName(QStringLiteral("Nový Neuložený"));
    QString error;
    QVERIFY(!m_store->addTest(added, &error));
    QVERIFY(!error.isEmpty());
    // The record stays in memory, in the overview's list.
    QCOMPARE(m_store->testOfGuid(added->guid()), added);

    error.clear();
    existing->setNote(QStringLiteral("změna"));
    QVERIFY(!m_store->saveTest(existing, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!m_store->saveAllTests(&error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(storeErrors.count(), 0);

    // The slots nobody can ask report through the signal.
    QVERIFY(!m_store->reopenTestOfGuid(guidOf(3)));
    QCOMPARE(storeErrors.count(), 1);
    QCOMPARE(m_store->testOfGuid(guidOf(3))->status(), 2);
    m_store->setCurrentTest(guidOf(3));
    emit m_store->testOfGuid(guidOf(3))->protocolCreated(true);
    QCOMPARE(storeErrors.count(), 2);

    // Sign-out: nothing may stay for the next examiner, but the loss is said.
    error.clear();
    QVERIFY(!m_store->clearTests(&error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(storeErrors.count(), 3);
    QVERIFY(m_store->tests().isEmpty());
    unwritable.release();
    if (kind != UnwritableFolder::Kind::FileInPlace)
        QCOMPARE(statusOnDisk(m_folder, guidOf(3)), 4);
}

void TestTestManager::removalThatLeavesFilesKeepsTheRecord()
{
    m_store->loadTests();
    SPUTest* test = m_store->testOfGuid(guidOf(1));
    QVERIFY(test);
    QSignalSpy changed(m_store, &SPUTestManager::testListChanged);
    UnwritableFolder::Scope unwritable(UnwritableFolder::Kind::ReadOnlyMount, m_folder);
    if (!unwritable.isActive())
        QSKIP("mounting is not permitted here");
    QString error;
    QVERIFY(!m_store->removeTestOfGuid(guidOf(1), &error));
    QVERIFY(error.contains(guidOf(1)));
    QCOMPARE(m_store->testOfGuid(guidOf(1)), test);
    QCOMPARE(changed.count(), 0);
    unwritable.release();
    QVERIFY(QFileInfo::exists(m_folder + QLatin1Char('/') + guidOf(1) + QStringLiteral("/test.json")));
    QVERIFY(m_store->removeTestOfGuid(guidOf(1)));
    QVERIFY(!QFileInfo::exists(m_folder + QLatin1Char('/') + guidOf(1)));
}

void TestTestManager::loadingRemovesLeftoverTemporaryFiles()
{
    const QString folder = m_folder + QLatin1Char('/') + guidOf(1);
    for (const char* name : { "test.json.Ab12Cd", "test.json.zzZZ99" }) {
        QFile leftover(folder + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("{\"name\": \"Adam Čern");
    }
    // Another examiner's folder is cleaned as well: the files are no record.
    QFile other(m_folder + QLatin1Char('/') + guidOf(4) + QStringLiteral("/test.json.Qq1234"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    m_store->loadTests();
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{ QStringLiteral("test.json") });
    QVERIFY(!other.exists());
    QCOMPARE(m_store->tests().size(), 4);
}

void TestTestManager::subtestsFolderLinkIsRemovedAsALink()
{
    QTemporaryDir outside;
    QFile precious(outside.filePath(QStringLiteral("precious.html")));
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.close();
    // The sign-in of init() unpacks the pages in the background.
    spuApp->testManager()->waitForUnpacking();
    const QString subtests = dataFolderPath() + QStringLiteral("/Subtests");
    QDir(subtests).removeRecursively();
    QFile::remove(subtests);

    // The folder itself is a link to somewhere else.
    QVERIFY(QFile::link(outside.path(), subtests));
    m_store->removeSubtestsFolder();
    QVERIFY(!QFileInfo(subtests).isSymLink());
    QVERIFY(!QFileInfo::exists(subtests));
    QVERIFY(precious.exists());

    // A link inside the folder goes, what it points to stays.
    QVERIFY(QDir().mkpath(subtests + QStringLiteral("/main")));
    QVERIFY(QFile::link(outside.path(), subtests + QStringLiteral("/main/linked")));
    m_store->removeSubtestsFolder();
    QVERIFY(!QFileInfo::exists(subtests));
    QVERIFY(precious.exists());
}

void TestTestManager::currentTestSavesWhenItsProtocolExists()
{
    m_store->loadTests();
    SPUTest* closing = m_store->testOfGuid(guidOf(3));
    SPUTest* other = m_store->testOfGuid(guidOf(2));
    m_store->setCurrentTest(guidOf(3));
    closing->setStatus(SPUTest::Finished);
    emit closing->protocolCreated(false);
    QCOMPARE(statusOnDisk(m_folder, guidOf(3)), 4);
    emit closing->protocolCreated(true);
    QCOMPARE(statusOnDisk(m_folder, guidOf(3)), 3);

    // Once another test is current, the first one's signal no longer saves.
    m_store->setCurrentTest(guidOf(2));
    closing->setStatus(SPUTest::Ongoing);
    emit closing->protocolCreated(true);
    QCOMPARE(statusOnDisk(m_folder, guidOf(3)), 3);
    other->setStatus(SPUTest::Archived);
    emit other->protocolCreated(true);
    QCOMPARE(statusOnDisk(m_folder, guidOf(2)), 4);

    m_store->setCurrentTest(guidOf(99));
    QCOMPARE(m_store->currentTest(), nullptr);
}

void TestTestManager::clearTestsSavesAndEmpties()
{
    m_store->loadTests();
    m_store->testOfGuid(guidOf(3))->setStatus(SPUTest::ToCheck);
    m_store->setCurrentTest(guidOf(3));
    QSignalSpy changed(m_store, &SPUTestManager::testListChanged);
    m_store->clearTests();
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_store->tests().isEmpty());
    QVERIFY(m_store->otherTests().isEmpty());
    QCOMPARE(m_store->currentTest(), nullptr);
    QCOMPARE(statusOnDisk(m_folder, guidOf(3)), 2);
    // Other examiners' tests are never written by this examiner's session.
    QFile other(m_folder + QLatin1Char('/') + guidOf(4) + QStringLiteral("/test.json"));
    QVERIFY(other.open(QIODevice::ReadOnly));
    QVERIFY(!other.readAll().contains("subTests"));
}

void TestTestManager::refusalReadsOnBehindTheSendPrefix_data()
{
    QTest::addColumn<int>("request");
    QTest::newRow("selected test") << 0;
    QTest::newRow("own tests") << 1;
    QTest::newRow("all examiners' tests") << 2;
}

void TestTestManager::refusalReadsOnBehindTheSendPrefix()
{
    QFETCH(int, request);
    QSignalSpy finished(m_store, &SPUTestManager::uploadFinished);
    if (request == 0)
        m_store->sendSelectedTest();
    else if (request == 1)
        m_store->sendMineTests();
    else
        m_store->sendAllTests();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::UnknownContentError);
    // The main window puts its own words first; the two make one sentence.
    const QString shown = QStringLiteral("Při odesílání došlo k chybě ") + finished.at(0).at(1).toString();
    const QRegularExpression oneSentence(QStringLiteral("^Při odesílání došlo k chybě – \\p{Ll}[^.]*\\.$"));
    QVERIFY2(oneSentence.match(shown).hasMatch(), qPrintable(shown));
}

KORVAN_TEST_MAIN(TestTestManager)
#include "tst_testmanager.moc"
