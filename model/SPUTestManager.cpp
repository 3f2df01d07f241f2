#include "SPUTestManager.h"

#include "KorvanBuildSettings.h"
#include "SPUApplication.h"
#include "SPUArchiveExtractor.h"
#include "SPUDataFiles.h"
#include "SPUMessageBox.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

SPUTestManager::SPUTestManager(QObject* parent)
    : QObject(parent)
{
}

SPUTestManager::~SPUTestManager()
{
    // The unpacking task reports to this object; it must not outlive it.
    waitForUnpacking();
    saveAllTests();
    qDeleteAll(m_tests);
    qDeleteAll(m_otherTests);
}

void SPUTestManager::setTestsFolder(const QString& testsFolder)
{
    m_testsFolder = testsFolder;
    m_compressedFolder = testsFolder + QStringLiteral("/compressed");
}

QString SPUTestManager::testsFolder() const
{
    return m_testsFolder;
}

QString SPUTestManager::compressedFolder() const
{
    return m_compressedFolder;
}

QStringList SPUTestManager::testFolders() const
{
    QStringList folders;
    const QDir dir(m_testsFolder);
    if (m_testsFolder.isEmpty() || !dir.exists())
        return folders;
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    folders.reserve(entries.size());
    for (const QFileInfo& entry : entries)
        folders << entry.absoluteFilePath();
    return folders;
}

SPUTest* SPUTestManager::readTest(const QString& folder)
{
    // What an interrupted save left beside the record is never read, and it
    // holds a child's data: it goes.
    SPUDataFiles::removeLeftoverTemporaryFiles(folder, QStringLiteral("test.json"));
    const QString path = folder + QStringLiteral("/test.json");
    if (!QFile::exists(path))
        return nullptr;
    SPUTest* test = SPUTest::fromFile(path);
    // The GUID names the folder that saving writes and deleting removes.
    if (test && !SPUTest::isTestGuid(test->guid())) {
        delete test;
        return nullptr;
    }
    return test;
}

void SPUTestManager::loadTests()
{
    if (m_testsFolder.isEmpty() || !QDir(m_testsFolder).exists())
        return;
    if (!m_tests.isEmpty() || !m_otherTests.isEmpty()) {
        QString reason;
        if (!saveAllTests(&reason))
            emit storeError(tr("Některé testy se nepodařilo uložit.\n\n") + reason);
        dropTests();
    }
    SPUProbator* probator = SPUApplication::instance() ? SPUApplication::instance()->probator() : nullptr;
    for (const QString& folder : testFolders()) {
        SPUTest* test = readTest(folder);
        if (!test)
            continue;
        if (!probator) {
            delete test;
        } else if (test->probatorGUID() == probator->guid()) {
            test->setProbator(probator);
            m_tests.append(test);
        } else {
            m_otherTests.append(test);
        }
    }
    emit testListChanged();
}

QList<SPUTest*> SPUTestManager::readTestsFromDisk(const QString& probatorGuid, int status) const
{
    QList<SPUTest*> found;
    for (const QString& folder : testFolders()) {
        SPUTest* test = readTest(folder);
        if (!test)
            continue;
        if (test->status() == status && (probatorGuid.isEmpty() || test->probatorGUID() == probatorGuid))
            found.append(test);
        else
            delete test;
    }
    return found;
}

QList<SPUTest*> SPUTestManager::tests(int status, const QString& keyword) const
{
    QList<SPUTest*> matching;
    for (SPUTest* test : m_tests) {
        if (status != -1 && test->status() != status)
            continue;
        if (!keyword.isEmpty() && !removeDiacritics(test->name()).contains(keyword, Qt::CaseInsensitive))
            continue;
        matching.append(test);
    }
    return matching;
}

QList<SPUTest*> SPUTestManager::otherTests() const
{
    return m_otherTests;
}

int SPUTestManager::countOf(int status) const
{
    int count = 0;
    for (const SPUTest* test : m_tests) {
        if (test->status() == status)
            ++count;
    }
    return count;
}

int SPUTestManager::countOngoing() const
{
    return countOf(SPUTest::Ongoing);
}

int SPUTestManager::countToCheck() const
{
    return countOf(SPUTest::ToCheck);
}

int SPUTestManager::countFinished() const
{
    return countOf(SPUTest::Finished);
}

int SPUTestManager::countArchived() const
{
    return countOf(SPUTest::Archived);
}

SPUTest* SPUTestManager::testOfGuid(const QString& guid) const
{
    for (SPUTest* test : m_tests) {
        if (test->guid() == guid)
            return test;
    }
    return nullptr;
}

SPUTest* SPUTestManager::otherTestOfGuid(const QString& guid) const
{
    for (SPUTest* test : m_otherTests) {
        if (test->guid() == guid)
            return test;
    }
    return nullptr;
}

bool SPUTestManager::addTest(SPUTest* test, QString* error)
{
    if (!test) {
        if (error)
            *error = tr("Test nelze přidat.");
        return false;
    }
    test->setParent(nullptr);
    m_tests.append(test);
    const bool saved = saveTest(test, error);
    emit testListChanged();
    return saved;
}

bool SPUTestManager::saveTest(SPUTest* test, QString* error) const
{
    if (!test) {
        if (error)
            *error = tr("Test nelze uložit.");
        return false;
    }
    return test->save(m_testsFolder, error);
}

bool SPUTestManager::saveAllTests(QString* error) const
{
    QStringList reasons;
    for (SPUTest* test : m_tests) {
        QString reason;
        if (!saveTest(test, &reason))
            reasons << reason;
    }
    reasons.removeDuplicates();
    if (error && !reasons.isEmpty())
        *error = reasons.join(QLatin1Char('\n'));
    return reasons.isEmpty();
}

bool SPUTestManager::reportFailure(const QString& text, QString* error)
{
    if (error)
        *error = text;
    emit storeError(text);
    return false;
}

void SPUTestManager::dropTests()
{
    setCurrentTest(QString());
    qDeleteAll(m_tests);
    m_tests.clear();
    qDeleteAll(m_otherTests);
    m_otherTests.clear();
}

bool SPUTestManager::clearTests(QString* error)
{
    QString reason;
    const bool saved = saveAllTests(&reason);
    dropTests();
    emit testListChanged();
    if (!saved)
        return reportFailure(tr("Některé testy se nepodařilo uložit.\n\n") + reason, error);
    return true;
}

void SPUTestManager::setCurrentTest(const QString& guid)
{
    if (m_currentTest)
        disconnect(m_currentTest, &SPUTest::protocolCreated, this, &SPUTestManager::protocolCreated);
    m_currentTest = testOfGuid(guid);
    if (m_currentTest)
        connect(m_currentTest, &SPUTest::protocolCreated, this, &SPUTestManager::protocolCreated);
}

SPUTest* SPUTestManager::currentTest() const
{
    return m_currentTest;
}

void SPUTestManager::protocolCreated(bool isOk)
{
    QString reason;
    if (isOk && m_currentTest && !saveTest(m_currentTest, &reason))
        reportFailure(tr("Test se po sestavení protokolu nepodařilo uložit.\n\n") + reason, nullptr);
}

bool SPUTestManager::removeTestOfGuid(const QString& guid, QString* error)
{
    SPUTest* test = testOfGuid(guid);
    if (!test)
        return true;
    if (SPUTest::isTestGuid(guid) && !m_testsFolder.isEmpty()) {
        const QString folder = m_testsFolder + QLatin1Char('/') + guid;
        const QFileInfo info(folder);
        // A link in place of the folder is removed as a link: what it points
        // to is not the test's.
        if (info.isSymLink())
            QFile::remove(folder);
        else if (info.isDir())
            QDir(folder).removeRecursively();
        const QFileInfo after(folder);
        if (after.exists() || after.isSymLink()) {
            // Part of the test stayed on disk: so does the record, complete.
            saveTest(test);
            return reportFailure(
                tr("Test se nepodařilo smazat: složku %1 nelze odstranit.").arg(QDir::toNativeSeparators(folder)),
                error);
        }
    }
    if (m_currentTest == test)
        setCurrentTest(QString());
    m_tests.removeOne(test);
    delete test;
    emit testListChanged();
    return true;
}

bool SPUTestManager::reopenTestOfGuid(const QString& guid, QString* error)
{
    SPUTest* test = testOfGuid(guid);
    if (!test)
        return true;
    test->setStatus(SPUTest::ToCheck);
    emit testStatusChanged(guid, SPUTest::ToCheck);
    QString reason;
    if (!saveTest(test, &reason))
        return reportFailure(tr("Znovu otevřený test se nepodařilo uložit.\n\n") + reason, error);
    return true;
}

void SPUTestManager::reportUploadUnavailable()
{
    emit uploadFinished(QNetworkReply::UnknownContentError,
        // Shown behind "Při odesílání došlo k chybě ", so it goes on that
        // sentence after a dash.
        tr("– odesílání testů na server výsledků není v této verzi aplikace k dispozici."));
}

void SPUTestManager::sendAllTests()
{
    reportUploadUnavailable();
}

void SPUTestManager::sendMineTests()
{
    reportUploadUnavailable();
}

void SPUTestManager::sendSelectedTest()
{
    reportUploadUnavailable();
}

QString SPUTestManager::archivePath() const
{
    if (!m_archivePath.isEmpty())
        return m_archivePath;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/appdata.lib");
}

void SPUTestManager::setArchivePath(const QString& path)
{
    m_archivePath = path;
}

void SPUTestManager::startUnpacking()
{
    connect(this, &SPUTestManager::unpackFailed, this, &SPUTestManager::showMB,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    m_unpacking = QtConcurrent::run(this, &SPUTestManager::unpackData);
}

bool SPUTestManager::unpackData()
{
    const QString archive = archivePath();
    const QString target = dataFolderPath() + QLatin1Char('/');
    bool ok = false;
    if (QFile::exists(archive) && !dataFolderPath().isEmpty()) {
        SPUArchiveExtractor::Limits limits;
        limits.acceptEntry = &SPUArchiveExtractor::isDataArchiveEntry;
        ok = !SPUArchiveExtractor::extractArchive(
            archive, target, QByteArray(KorvanBuildSettings::archivePassword), limits)
                  .isEmpty();
    }
    if (!ok)
        emit unpackFailed();
    return ok;
}

bool SPUTestManager::isUnpacking() const
{
    return m_unpacking.isRunning();
}

void SPUTestManager::waitForUnpacking()
{
    m_unpacking.waitForFinished();
}

void SPUTestManager::showMB()
{
    SPUMessageBox::exec(QMessageBox::Critical, QStringLiteral("Korvan"),
        tr("Datové soubory aplikace se nepodařilo rozbalit.\n\nZkontrolujte oprávnění datové složky ")
            + dataFolderPath() + QLatin1Char('/')
            + tr(" nebo kontaktuje správce počítače.\n\nAplikace nemůže pokračovat."),
        QMessageBox::Ok, nullptr);
    removeSubtestsFolder();
    QCoreApplication::quit();
}

void SPUTestManager::removeSubtestsFolder()
{
    // An unpacking run still writing would leave pages behind.
    waitForUnpacking();
    const QString dataFolder = dataFolderPath();
    if (dataFolder.isEmpty())
        return;
    const QString path = dataFolder + QStringLiteral("/Subtests");
    const QFileInfo info(path);
    // A link in that place is removed as a link; what it points to lies
    // outside the data folder. Links inside the folder are removed as links
    // as well (removeRecursively never descends into one).
    if (info.isSymLink())
        QFile::remove(path);
    else if (info.isDir())
        QDir(path).removeRecursively();
}
