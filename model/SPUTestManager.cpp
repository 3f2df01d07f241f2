/*
 * Keeps the test records in memory, those of the signed-in examiner apart from everybody else's,
 * and moves them between disk, upload and deletion. Loading spreads the files over threads, then
 * sorts the records by examiner on the manager's own thread. An upload packs on a worker, returns
 * by a watcher's signal and sends the package files; a batch sends them one after another, each
 * finished reply starting the next. One flag bars a second upload from the start of packing to the
 * final signal. The list of own tests and its GUID index have to change together. Unpacking the
 * program's data runs separately on a worker.
 */
#include "SPUTestManager.h"

#include "KorvanBuildSettings.h"
#include "SPUApplication.h"
#include "SPUArchiveExtractor.h"
#include "SPUDataFiles.h"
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
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

SPUTestManager::SPUTestManager(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

// The order matters: the workers and replies that use the package files end first, then the files
// go, and the records are saved before they are deleted.
SPUTestManager::~SPUTestManager()
{
    // Packing tasks report to this object; no package outlives it.
    for (QFutureWatcherBase* watcher : { static_cast<QFutureWatcherBase*>(m_zipSelectedWatcher),
             static_cast<QFutureWatcherBase*>(m_zipTestsWatcher) }) {
        if (watcher) {
            // Disconnected before the wait, so that a finished package does not start an upload
            // during teardown.
            watcher->disconnect(this);
            watcher->waitForFinished();
            delete watcher;
        }
    }
    // A request still under way reads its body from a package file: end it
    // before the files go.
    if (m_network) {
        // abort() makes a reply emit finished. Without these disconnects the batch handler would
        // answer that by sending the next package.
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

// Loads nothing by itself; loadTests() does. The packages' folder lies inside the tests folder, so
// testFolders() lists it as well, and readTest() passes over it for want of a test.json.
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
    // An empty path has to be caught by itself, since QDir takes it for the current directory,
    // which does exist.
    if (m_testsFolder.isEmpty() || !dir.exists())
        return folders;
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    folders.reserve(entries.size());
    for (const QFileInfo& entry : entries)
        folders << entry.absoluteFilePath();
    return folders;
}

// Touches no member, because the loading threads call it side by side. The caller owns the result.
// The GUID is not compared with the folder's name, so two folders can yield records of the same
// GUID.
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
    // A reload replaces the records in memory, so changes to own tests are written out first.
    if (!m_tests.isEmpty() || !m_otherTests.isEmpty()) {
        QString reason;
        if (!saveAllTests(&reason))
            emit storeError(tr("Některé testy se nepodařilo uložit.\n\n") + reason);
        dropTests();
    }
    SPUProbator* probator = SPUApplication::instance() ? SPUApplication::instance()->probator() : nullptr;
    const QVector<SPUTest*> read = readTests(testFolders());
    for (SPUTest* test : read) {
        if (!test)
            continue;
        // With nobody signed in no record can be sorted as own or foreign, so none is kept.
        if (!probator) {
            delete test;
        } else if (test->probatorGUID() == probator->guid()) {
            // Gives the record the live profile; records of other examiners know theirs by GUID
            // only.
            test->setProbator(probator);
            appendOwnTest(test);
        } else {
            m_otherTests.append(test);
        }
    }
    emit testListChanged();
}

// 0 or less leaves the number to the processor count, and 1 reads on the calling thread.
void SPUTestManager::setReadingThreads(int threads)
{
    m_readingThreads = std::max(0, threads);
}

// Returns one slot per folder; a folder without a usable record leaves null in its slot, which the
// caller has to skip.
QVector<SPUTest*> SPUTestManager::readTests(const QStringList& folders) const
{
    // Reading and parsing the files is nearly all of the wait at sign-in, so
    // the folders are shared out among threads of a pool of this call's own
    // (the application's pool may be busy unpacking). Each record is handed
    // to this object's thread, and the records keep the folders' order.
    QVector<SPUTest*> read(folders.size(), nullptr);
    // Never more threads than folders: 3 folders on 8 cores take 3 threads. No folders give 0,
    // which ends in the branch below with an empty result.
    const int threads = std::min(
        int(folders.size()), m_readingThreads > 0 ? m_readingThreads : std::max(1, QThread::idealThreadCount()));
    if (threads <= 1) {
        for (int i = 0; i < folders.size(); ++i)
            read[i] = readTest(folders.at(i));
        return read;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    // Each worker draws the next index, so an index goes to exactly one worker and no two write
    // the same slot. That is why the vector, sized beforehand, needs no lock.
    QAtomicInt next(0);
    QThread* home = thread();
    for (int t = 0; t < threads; ++t) {
        pool.start([&folders, &read, &next, home] {
            for (int i = next.fetchAndAddRelaxed(1); i < folders.size(); i = next.fetchAndAddRelaxed(1)) {
                SPUTest* test = readTest(folders.at(i));
                // An object can only be pushed away from the thread it lives in, so the worker
                // that made the record has to do this itself.
                if (test)
                    test->moveToThread(home);
                read[i] = test;
            }
        });
    }
    // The workers hold references to locals of this call, so it must not return before the last of
    // them is done.
    pool.waitForDone();
    return read;
}

// Reads fresh copies and leaves the loaded lists alone. The caller owns the records returned. An
// empty GUID accepts every examiner.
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

// Searches own tests only. Status -1 stands for any status and an empty keyword for any name. The
// names are compared without diacritics but the keyword is taken as it is: "z" finds a name with
// "ž", while "ž" itself finds nothing.
QList<SPUTest*> SPUTestManager::tests(int status, const QString& keyword) const
{
    QList<SPUTest*> matching;
    for (SPUTest* test : m_tests) {
        if (status != -1 && test->status() != status)
            continue;
        if (!keyword.isEmpty() && !test->foldedName().contains(keyword, Qt::CaseInsensitive))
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

// Knows own tests only. setCurrentTest() relies on an empty GUID giving null here.
SPUTest* SPUTestManager::testOfGuid(const QString& guid) const
{
    return m_testsByGuid.value(guid, nullptr);
}

// When two records share a GUID, the index keeps the first. removeTestOfGuid() puts the next one
// in its place.
void SPUTestManager::appendOwnTest(SPUTest* test)
{
    m_tests.append(test);
    if (!m_testsByGuid.contains(test->guid()))
        m_testsByGuid.insert(test->guid(), test);
}

SPUTest* SPUTestManager::otherTestOfGuid(const QString& guid) const
{
    for (SPUTest* test : m_otherTests) {
        if (test->guid() == guid)
            return test;
    }
    return nullptr;
}

// Takes the test over. A failed save returns false, yet the test stays in the list, so the caller
// must not delete it.
bool SPUTestManager::addTest(SPUTest* test, QString* error)
{
    if (!test) {
        if (error)
            *error = tr("Test nelze přidat.");
        return false;
    }
    // The manager deletes its tests itself; a parent left in place could delete this one first and
    // leave a dangling pointer in the list.
    test->setParent(nullptr);
    appendOwnTest(test);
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

// Saves own tests only and goes on after a failure, so one bad record does not hold back the rest.
// `error` is left untouched when everything was saved.
bool SPUTestManager::saveAllTests(QString* error) const
{
    QStringList reasons;
    for (SPUTest* test : m_tests) {
        QString reason;
        if (!saveTest(test, &reason))
            reasons << reason;
    }
    // A cause common to many tests, such as a missing tests folder, is then named once.
    reasons.removeDuplicates();
    if (error && !reasons.isEmpty())
        *error = reasons.join(QLatin1Char('\n'));
    return reasons.isEmpty();
}

// Always returns false, so that a caller can report and return in one statement.
bool SPUTestManager::reportFailure(const QString& text, QString* error)
{
    if (error)
        *error = text;
    emit storeError(text);
    return false;
}

// Neither saves nor announces anything; the callers do both.
void SPUTestManager::dropTests()
{
    // Comes first, because it disconnects from the current test, which the next line may delete.
    setCurrentTest(QString());
    qDeleteAll(m_tests);
    m_tests.clear();
    m_testsByGuid.clear();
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

// Only the current test is ever connected. Because the old link is cut first, choosing the same
// test twice does not lead to two saves per protocol. An unknown GUID leaves no current test.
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

// The signal does not say whose protocol it is; it is the current test's, the only one connected.
void SPUTestManager::protocolCreated(bool isOk)
{
    QString reason;
    if (isOk && m_currentTest && !saveTest(m_currentTest, &reason))
        reportFailure(tr("Test se po sestavení protokolu nepodařilo uložit.\n\n") + reason, nullptr);
}

// Removes from disk first and from memory second, so that a folder that cannot be deleted keeps
// its record in the list. An unknown GUID counts as done.
bool SPUTestManager::removeTestOfGuid(const QString& guid, QString* error)
{
    SPUTest* test = testOfGuid(guid);
    if (!test)
        return true;
    // A GUID that is not canonical never becomes a path to delete; such a record leaves memory
    // only.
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
        // Asked of a new QFileInfo, as the first may have cached its answers. exists() follows
        // links and is false for a dangling one, hence the second question.
        if (after.exists() || after.isSymLink()) {
            // Part of the test stayed on disk: so does the record, complete.
            saveTest(test);
            return reportFailure(
                tr("Test se nepodařilo smazat: složku %1 nelze odstranit.").arg(QDir::toNativeSeparators(folder)),
                error);
        }
    }
    // Has to happen while the test still exists, since it disconnects from it.
    if (m_currentTest == test)
        setCurrentTest(QString());
    m_tests.removeOne(test);
    m_testsByGuid.remove(guid);
    // Another record of the same GUID is found from now on.
    for (SPUTest* other : qAsConst(m_tests)) {
        if (other->guid() == guid) {
            m_testsByGuid.insert(guid, other);
            break;
        }
    }
    delete test;
    emit testListChanged();
    return true;
}

// setStatus() clears the closing moment, so the test gets a new one when it is closed again. The
// new status is announced before the save and holds in memory even if saving fails.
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

QNetworkAccessManager* SPUTestManager::networkAccessManager() const
{
    return m_network;
}

// Refused during an upload, because the finished signal is connected to the present manager and
// has to be disconnected from the same one. Null is ignored.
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

// Runs on a worker, so it works on the package and folder passed in and touches no test.
QPair<bool, QString> SPUTestManager::zipSelectedTestTask(const SPUUploadPackage& package, const QString& folder)
{
    QString path;
    if (package.write(folder, &path) && QFile::exists(path))
        return qMakePair(true, path);
    return qMakePair(false, QString());
}

// A package that cannot be written is left out. Of 5 tests with one failure 4 paths come back, and
// the upload order counts those, 0 to 3.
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

// The request reads its body from the file while it is being sent. The file has to stay open and
// alive until the reply has finished, which is why callers keep it in uploadFiles.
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

// A reply without any HTTP status, as after a failed connection, counts as 200. The code alone
// therefore proves nothing, and succeeded() looks at the network error too.
int SPUTestManager::statusCodeOf(QNetworkReply* reply)
{
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return code.isValid() ? code.toInt() : 200;
}

bool SPUTestManager::succeeded(QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::NoError && statusCodeOf(reply) < 400;
}

// Does nothing when the record was dropped while its package was under way. The new status is
// announced only once it is on disk, and an existing closing moment is kept.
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

// An empty path closes every package. The files are deleted from disk as well, after a failed
// upload too, so a later attempt packs the record anew.
void SPUTestManager::closeUploadFiles(const QString& path)
{
    // Runs backwards, so that removing an entry does not shift those still to be visited.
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

// The store's own refusals are shown behind "Při odesílání došlo k chybě ", so
// each goes on that sentence after a dash.
void SPUTestManager::sendSelectedTest()
{
    // Sent before the checks, so each refusal below still ends a started upload. sendTests()
    // refuses without this signal.
    emit uploadStarted();
    if (m_uploading) {
        emit uploadFinished(QNetworkReply::UnknownContentError, tr("– odesílání jiného testu ještě probíhá."));
        return;
    }
    SPUTest* test = m_currentTest;
    if (!test || !SPUTest::isClosedStatus(test->status())) {
        emit uploadFinished(QNetworkReply::UnknownContentError, tr("– test není připraven k odeslání."));
        return;
    }
    // What the worker needs is taken here, on the GUI thread; the worker
    // only writes the package file.
    SPUUploadPackage package;
    if (testOfGuid(test->guid()) == test)
        package = SPUUploadPackage::of(
            test, SPUApplication::instance() ? SPUApplication::instance()->probatorsPath() : QString());
    // Set before packing begins, so that a second request is turned away during that time too.
    m_uploading = true;
    m_zipSelectedWatcher = new QFutureWatcher<QPair<bool, QString>>();
    // Connected before the future is set; a quick task could otherwise finish unheard.
    connect(m_zipSelectedWatcher, &QFutureWatcherBase::finished, this, &SPUTestManager::handleZipSelectedTestTask);
    m_zipSelectedWatcher->setFuture(
        QtConcurrent::run(&SPUTestManager::zipSelectedTestTask, package, m_compressedFolder));
}

void SPUTestManager::handleZipSelectedTestTask()
{
    const QPair<bool, QString> result = m_zipSelectedWatcher->result();
    m_zipSelectedWatcher->deleteLater();
    // Cleared at once, so that the destructor does not wait for a watcher already due for
    // deletion.
    m_zipSelectedWatcher = nullptr;
    auto* file = result.first ? new QFile(result.second) : nullptr;
    if (!file || !file->open(QIODevice::ReadOnly)) {
        // A package that cannot be opened is removed, so the next attempt does not meet it again.
        if (file)
            QFile::remove(result.second);
        delete file;
        m_uploading = false;
        emit uploadFinished(
            QNetworkReply::UnknownContentError, tr("– nepodařilo se vytvořit komprimovaný archiv s testem."));
        return;
    }
    uploadFiles << file;
    // Connected for this one upload and cut again in finished(). Left standing, it would also
    // catch the replies of a later batch.
    connect(m_network, &QNetworkAccessManager::finished, this, &SPUTestManager::finished);
    QNetworkReply* reply = putPackage(file);
    // finished() finds the package by this property. The name is spelled the same way wherever it
    // is set or read, and has to stay so.
    reply->setProperty("zipFilaPath", result.second);
    connect(reply, &QNetworkReply::uploadProgress, this, &SPUTestManager::uploadProgress);
}

void SPUTestManager::finished(QNetworkReply* reply)
{
    disconnect(m_network, &QNetworkAccessManager::finished, this, &SPUTestManager::finished);
    const QString path = reply->property("zipFilaPath").toString();
    // Deletion is deferred to the event loop, so the reply can still be read below.
    reply->deleteLater();
    closeUploadFiles(path);
    if (succeeded(reply) && testOfGuid(QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0)))
        markSent(path);
    // Cleared before the signal, so a receiver may start the next upload straight away.
    m_uploading = false;
    // Any HTTP code from 400 up, 404 and 500 alike, is reported as ContentNotFoundError with the
    // server's phrase. A lost connection has no code, passes as 200 and is reported with its own
    // error.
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

// Takes tests in status Finished, own ones first; archived ones are not sent again. The packages
// are put together here, and only the writing goes to the worker.
void SPUTestManager::sendTests(bool allExaminers)
{
    if (m_uploading) {
        emit uploadFinished(QNetworkReply::UnknownContentError, tr("– odesílání jiného testu ještě probíhá."));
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
        emit uploadFinished(QNetworkReply::UnknownContentError, tr("– žádný test není připraven k odeslání."));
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
            QNetworkReply::UnknownContentError, tr("– nepodařilo se vytvořit komprimovaný soubor s testem."));
        return;
    }
    for (const QString& path : paths)
        uploadFiles << new QFile(path);
    // Only the package about to be sent is open; the others are opened when their turn comes.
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

// Runs once per package and carries the batch on through properties of the replies. A failed
// package does not stop the rest. If the second of three fails, the third reply carries anyFailed,
// and the batch ends with ContentNotFoundError although the third went through.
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
        // The connection serves the whole batch, so it is cut only after the last reply.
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
    // The failure is signalled from the worker. The queued connection brings the message box to
    // this object's thread, and the unique one keeps a second start from showing two boxes.
    connect(this, &SPUTestManager::unpackFailed, this, &SPUTestManager::showMB,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    m_unpacking = QtConcurrent::run(this, &SPUTestManager::unpackData);
}

// Runs on a worker. A missing archive is a failure like any other, and an empty list from the
// extractor means that nothing was unpacked.
bool SPUTestManager::unpackData()
{
    const QString archive = archivePath();
    const QString target = dataFolderPath() + QLatin1Char('/');
    bool ok = false;
    // An empty data folder would make the target "/", the root of the file system.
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

// Returns at once when no unpacking was ever started.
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
    // Clears away what the failed run had already unpacked, so no partial set of pages stays
    // behind.
    removeSubtestsFolder();
    QCoreApplication::quit();
}

void SPUTestManager::removeSubtestsFolder()
{
    // An unpacking run still writing would leave pages behind.
    waitForUnpacking();
    const QString dataFolder = dataFolderPath();
    // Without this check the path below would be "/Subtests" at the root.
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
