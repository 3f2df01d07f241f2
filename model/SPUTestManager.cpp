#include "SPUTestManager.h"

#include "KorvanBuildSettings.h"
#include "SPUApplication.h"
#include "SPUArchiveExtractor.h"
#include "SPUMessageBox.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUUploadAddress.h"
#include "SPUUploadPackage.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QtConcurrent>

SPUTestManager::SPUTestManager(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

SPUTestManager::~SPUTestManager()
{
    // Packing tasks report to this object; no package outlives it.
    for (QFutureWatcherBase* watcher : { static_cast<QFutureWatcherBase*>(m_zipSelectedWatcher),
             static_cast<QFutureWatcherBase*>(m_zipTestsWatcher) }) {
        if (watcher) {
            watcher->disconnect(this);
            watcher->waitForFinished();
            delete watcher;
        }
    }
    // A request still under way reads its body from a package file: end it
    // before the files go.
    if (m_network) {
        disconnect(m_network, nullptr, this, nullptr);
        const QList<QNetworkReply*> replies = m_network->findChildren<QNetworkReply*>();
        for (QNetworkReply* reply : replies) {
            reply->disconnect(this);
            reply->abort();
            delete reply;
        }
    }
    closeUploadFiles();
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
        saveAllTests();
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
    if (!test)
        return false;
    test->setParent(nullptr);
    m_tests.append(test);
    const bool saved = saveTest(test, error);
    emit testListChanged();
    return saved;
}

bool SPUTestManager::saveTest(SPUTest* test, QString* error) const
{
    return test && test->save(m_testsFolder, error);
}

void SPUTestManager::saveAllTests() const
{
    for (SPUTest* test : m_tests)
        saveTest(test);
}

void SPUTestManager::dropTests()
{
    setCurrentTest(QString());
    qDeleteAll(m_tests);
    m_tests.clear();
    qDeleteAll(m_otherTests);
    m_otherTests.clear();
}

void SPUTestManager::clearTests()
{
    saveAllTests();
    dropTests();
    emit testListChanged();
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
    if (isOk && m_currentTest)
        saveTest(m_currentTest);
}

void SPUTestManager::removeTestOfGuid(const QString& guid)
{
    SPUTest* test = testOfGuid(guid);
    if (!test)
        return;
    if (SPUTest::isTestGuid(guid) && !m_testsFolder.isEmpty()) {
        const QString folder = m_testsFolder + QLatin1Char('/') + guid;
        const QFileInfo info(folder);
        // A link in place of the folder is removed as a link: what it points
        // to is not the test's.
        if (info.isSymLink())
            QFile::remove(folder);
        else if (info.isDir())
            QDir(folder).removeRecursively();
    }
    if (m_currentTest == test)
        setCurrentTest(QString());
    m_tests.removeOne(test);
    delete test;
    emit testListChanged();
}

void SPUTestManager::reopenTestOfGuid(const QString& guid)
{
    SPUTest* test = testOfGuid(guid);
    if (!test)
        return;
    test->setStatus(SPUTest::ToCheck);
    emit testStatusChanged(guid, SPUTest::ToCheck);
}

QNetworkAccessManager* SPUTestManager::networkAccessManager() const
{
    return m_network;
}

void SPUTestManager::setNetworkAccessManager(QNetworkAccessManager* manager)
{
    if (manager && !m_uploading)
        m_network = manager;
}

void SPUTestManager::setUploadTimeout(int milliseconds)
{
    m_uploadTimeout = milliseconds;
}

bool SPUTestManager::isUploading() const
{
    return m_uploading;
}

QPair<bool, QString> SPUTestManager::zipSelectedTestTask(const SPUUploadPackage& package, const QString& folder)
{
    QString path;
    if (package.write(folder, &path) && QFile::exists(path))
        return qMakePair(true, path);
    return qMakePair(false, QString());
}

QStringList SPUTestManager::zipTestsTask(const QList<SPUUploadPackage>& packages, const QString& folder)
{
    QStringList paths;
    for (const SPUUploadPackage& package : packages) {
        QString path;
        if (package.write(folder, &path) && QFile::exists(path))
            paths << path;
    }
    return paths;
}

QNetworkReply* SPUTestManager::putPackage(QFile* file)
{
    // The package's base name is the test's GUID.
    const QString guid = QFileInfo(file->fileName()).fileName().section(QLatin1Char('.'), 0, 0);
    QNetworkRequest request(SPUUploadAddress::testUrl(SPUUploadAddress::baseUrl(), guid));
    request.setTransferTimeout(m_uploadTimeout);
    if (!file->isOpen())
        file->open(QIODevice::ReadOnly);
    return m_network->put(request, file);
}

int SPUTestManager::statusCodeOf(QNetworkReply* reply)
{
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return code.isValid() ? code.toInt() : 200;
}

bool SPUTestManager::succeeded(QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::NoError && statusCodeOf(reply) < 400;
}

void SPUTestManager::markSent(const QString& packagePath)
{
    const QString guid = QFileInfo(packagePath).fileName().section(QLatin1Char('.'), 0, 0);
    SPUTest* test = testOfGuid(guid);
    if (!test)
        test = otherTestOfGuid(guid);
    if (!test)
        return;
    test->setStatus(SPUTest::Archived);
    if (saveTest(test))
        emit testStatusChanged(guid, SPUTest::Archived);
}

void SPUTestManager::closeUploadFiles(const QString& path)
{
    for (int i = uploadFiles.size() - 1; i >= 0; --i) {
        QFile* file = uploadFiles.at(i);
        if (!path.isEmpty() && file->fileName() != path)
            continue;
        file->close();
        QFile::remove(file->fileName());
        uploadFiles.removeAt(i);
        delete file;
    }
}

void SPUTestManager::sendSelectedTest()
{
    emit uploadStarted();
    if (m_uploading) {
        emit uploadFinished(QNetworkReply::UnknownContentError, tr("Odesílání jiného testu ještě probíhá."));
        return;
    }
    SPUTest* test = m_currentTest;
    if (!test || !SPUTest::isClosedStatus(test->status())) {
        emit uploadFinished(QNetworkReply::UnknownContentError, tr("Test není připraven k odeslání."));
        return;
    }
    // What the worker needs is taken here, on the GUI thread; the worker
    // only writes the package file.
    SPUUploadPackage package;
    if (testOfGuid(test->guid()) == test)
        package = SPUUploadPackage::of(
            test, SPUApplication::instance() ? SPUApplication::instance()->probatorsPath() : QString());
    m_uploading = true;
    m_zipSelectedWatcher = new QFutureWatcher<QPair<bool, QString>>();
    connect(m_zipSelectedWatcher, &QFutureWatcherBase::finished, this, &SPUTestManager::handleZipSelectedTestTask);
    m_zipSelectedWatcher->setFuture(
        QtConcurrent::run(&SPUTestManager::zipSelectedTestTask, package, m_compressedFolder));
}

void SPUTestManager::handleZipSelectedTestTask()
{
    const QPair<bool, QString> result = m_zipSelectedWatcher->result();
    m_zipSelectedWatcher->deleteLater();
    m_zipSelectedWatcher = nullptr;
    auto* file = result.first ? new QFile(result.second) : nullptr;
    if (!file || !file->open(QIODevice::ReadOnly)) {
        if (file)
            QFile::remove(result.second);
        delete file;
        m_uploading = false;
        emit uploadFinished(
            QNetworkReply::UnknownContentError, tr("Nepodařilo se vytvořit komprimovaný archiv s testem."));
        return;
    }
    uploadFiles << file;
    connect(m_network, &QNetworkAccessManager::finished, this, &SPUTestManager::finished);
    QNetworkReply* reply = putPackage(file);
    reply->setProperty("zipFilaPath", result.second);
    connect(reply, &QNetworkReply::uploadProgress, this, &SPUTestManager::uploadProgress);
}

void SPUTestManager::finished(QNetworkReply* reply)
{
    disconnect(m_network, &QNetworkAccessManager::finished, this, &SPUTestManager::finished);
    const QString path = reply->property("zipFilaPath").toString();
    reply->deleteLater();
    closeUploadFiles(path);
    if (succeeded(reply) && testOfGuid(QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0)))
        markSent(path);
    m_uploading = false;
    if (statusCodeOf(reply) < 400)
        emit uploadFinished(reply->error(), reply->errorString());
    else
        emit uploadFinished(QNetworkReply::ContentNotFoundError,
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
}

void SPUTestManager::sendMineTests()
{
    sendTests(false);
}

void SPUTestManager::sendAllTests()
{
    sendTests(true);
}

void SPUTestManager::sendTests(bool allExaminers)
{
    if (m_uploading) {
        emit uploadFinished(QNetworkReply::UnknownContentError, tr("Odesílání jiného testu ještě probíhá."));
        return;
    }
    QStringList guids;
    for (const SPUTest* test : tests(SPUTest::Finished))
        guids << test->guid();
    if (allExaminers) {
        for (const SPUTest* test : qAsConst(m_otherTests)) {
            if (test->status() == SPUTest::Finished)
                guids << test->guid();
        }
    }
    if (guids.isEmpty()) {
        emit uploadFinished(QNetworkReply::UnknownContentError, tr("Žádný test není připraven k odeslání."));
        return;
    }
    emit uploadStarted(guids.size());
    const QString probators = SPUApplication::instance() ? SPUApplication::instance()->probatorsPath() : QString();
    QList<SPUUploadPackage> packages;
    for (const QString& guid : qAsConst(guids)) {
        SPUTest* test = testOfGuid(guid);
        if (!test)
            test = otherTestOfGuid(guid);
        if (test)
            packages << SPUUploadPackage::of(test, probators);
    }
    m_uploading = true;
    m_zipTestsWatcher = new QFutureWatcher<QStringList>();
    connect(m_zipTestsWatcher, &QFutureWatcherBase::finished, this, &SPUTestManager::handleZipTestsTask);
    m_zipTestsWatcher->setFuture(QtConcurrent::run(&SPUTestManager::zipTestsTask, packages, m_compressedFolder));
}

void SPUTestManager::handleZipTestsTask()
{
    const QStringList paths = m_zipTestsWatcher->result();
    m_zipTestsWatcher->deleteLater();
    m_zipTestsWatcher = nullptr;
    // Entries left from an earlier run are dropped, their files kept.
    for (QFile* file : qAsConst(uploadFiles))
        delete file;
    uploadFiles.clear();
    if (paths.isEmpty()) {
        m_uploading = false;
        emit multiUploadFinished(
            QNetworkReply::UnknownContentError, tr("Nepodařilo se vytvořit komprimovaný soubor s testem."));
        return;
    }
    for (const QString& path : paths)
        uploadFiles << new QFile(path);
    uploadFiles.first()->open(QIODevice::ReadOnly);
    connect(m_network, &QNetworkAccessManager::finished, this, &SPUTestManager::handleMultiFinished);
    QNetworkReply* reply = putPackage(uploadFiles.first());
    connect(reply, &QNetworkReply::uploadProgress, this, &SPUTestManager::handleMultiUploadProgress);
    reply->setProperty("uploadOrder", 0);
    reply->setProperty("zipFilaPath", paths.first());
}

void SPUTestManager::handleMultiUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    if (QObject* reply = sender())
        emit multiUploadProgress(reply->property("uploadOrder").toInt(), bytesSent, bytesTotal);
}

void SPUTestManager::handleMultiFinished(QNetworkReply* reply)
{
    const int next = reply->property("uploadOrder").toInt() + 1;
    const bool ok = succeeded(reply);
    const bool anyFailed = reply->property("anyFailed").toBool();
    const QString path = reply->property("zipFilaPath").toString();
    if (!ok)
        qDebug("upload %d of the batch failed: %s", next, qPrintable(reply->errorString()));
    if (ok)
        markSent(path);
    if (next < uploadFiles.size()) {
        QFile* file = uploadFiles.at(next);
        file->open(QIODevice::ReadOnly);
        QNetworkReply* nextReply = putPackage(file);
        nextReply->setProperty("uploadOrder", next);
        nextReply->setProperty("zipFilaPath", file->fileName());
        nextReply->setProperty("anyFailed", anyFailed || !ok);
        connect(nextReply, &QNetworkReply::uploadProgress, this, &SPUTestManager::handleMultiUploadProgress);
    } else {
        disconnect(m_network, &QNetworkAccessManager::finished, this, &SPUTestManager::handleMultiFinished);
        closeUploadFiles();
        m_uploading = false;
        if (anyFailed)
            emit multiUploadFinished(QNetworkReply::ContentNotFoundError,
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        else
            emit multiUploadFinished(reply->error(), reply->errorString());
    }
    reply->deleteLater();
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
    if (QFile::exists(archive) && !dataFolderPath().isEmpty())
        ok = !SPUArchiveExtractor::extractArchive(archive, target, QByteArray(KorvanBuildSettings::archivePassword))
                  .isEmpty();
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
    QDir subtests(dataFolder + QStringLiteral("/Subtests"));
    if (subtests.exists())
        subtests.removeRecursively();
}
