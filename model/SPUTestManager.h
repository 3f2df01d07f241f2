#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

class QFile;
class QNetworkAccessManager;
class SPUTest;
class SPUUploadPackage;

// The one place where test records live while the program runs. It finds the
// test folders on disk at sign-in, keeps the signed-in examiner's tests apart
// from other examiners' tests, hands tests out by GUID, filters them for the
// overview, adds, saves, deletes and reopens them, and remembers the test that
// is open on screen.
class SPUTestManager : public QObject
{
    Q_OBJECT

public:
    explicit SPUTestManager(QObject* parent = nullptr);
    ~SPUTestManager() override;

    void setTestsFolder(const QString& testsFolder);
    QString testsFolder() const;
    QString compressedFolder() const;

    // Reads every test folder; the signed-in examiner's tests go to tests(),
    // all others to otherTests(). Records loaded before are saved and dropped
    // first, so no record is ever held twice.
    void loadTests();
    // How many threads loadTests reads the files on; 0 (the default): one per
    // processor core. 1 reads them on the calling thread.
    void setReadingThreads(int threads);
    // New records (the caller owns them) of every test folder with `status`
    // and, unless `probatorGuid` is empty, of that examiner.
    QList<SPUTest*> readTestsFromDisk(const QString& probatorGuid, int status) const;

    // The examiner's tests with `status` (-1: any) whose folded proband name
    // contains `keyword` (letter case ignored; empty: any), in list order.
    QList<SPUTest*> tests(int status = -1, const QString& keyword = QString()) const;
    QList<SPUTest*> otherTests() const;
    int countOngoing() const;
    int countToCheck() const;
    int countFinished() const;
    int countArchived() const;
    SPUTest* testOfGuid(const QString& guid) const;
    SPUTest* otherTestOfGuid(const QString& guid) const;

    // Every save reports a failed write through its result and, when given,
    // a reason in `error`; the record stays in memory either way.
    bool addTest(SPUTest* test, QString* error = nullptr);
    bool saveTest(SPUTest* test, QString* error = nullptr) const;
    // Saves every own test, also after one has failed; the reasons of all
    // failures are joined.
    bool saveAllTests(QString* error = nullptr) const;
    // Sign-out: saves every own test and drops all records, also when a save
    // failed (the next examiner must not see them); false then, with the
    // reason, which is also emitted as storeError().
    bool clearTests(QString* error = nullptr);

    void setCurrentTest(const QString& guid);
    SPUTest* currentTest() const;

    // Unpacks the data archive into the data folder on a pool thread; a
    // failure ends the application with a message.
    void startUnpacking();
    bool unpackData();
    bool isUnpacking() const;
    void waitForUnpacking();
    // Removes the unpacked subtest pages (after a running unpacking ended).
    void removeSubtestsFolder();
    // The archive beside the executable, unless set otherwise.
    QString archivePath() const;
    void setArchivePath(const QString& path);

signals:
    void unpackFailed();
    void testListChanged();
    void testStatusChanged(const QString& guid, int status);
    // A write or removal made by a slot or at sign-out failed (callers of
    // those do not look at results): the text tells the examiner what was
    // not stored or removed. The plain save methods only return their
    // failure.
    void storeError(const QString& text);
    void uploadStarted();
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void uploadFinished(QNetworkReply::NetworkError code, const QString& errorString);
    void uploadStarted(int numTests);
    void multiUploadProgress(int testIndex, qint64 bytesSent, qint64 bytesTotal);
    void multiUploadFinished(QNetworkReply::NetworkError code, const QString& errorString);

public slots:
    // Removes the test's folder, then the record. When the folder cannot be
    // removed completely, the record stays (and is written again, so that it
    // is whole on disk) and the reason is reported.
    bool removeTestOfGuid(const QString& guid, QString* error = nullptr);
    // Sets the status "to check" and saves the record at once.
    bool reopenTestOfGuid(const QString& guid, QString* error = nullptr);
    void protocolCreated(bool isOk);
    // Sending closed tests to the results server, one request at a time:
    // the current test (status 3 or 4), or in one batch the examiner's tests
    // with status 3 (sendAllTests: then other examiners' too). Packing runs
    // on a pool thread; progress and the result come as signals.
    void sendAllTests();
    void sendMineTests();
    void sendSelectedTest();

public:
    // The manager that sends the packages (replaced in tests); the store
    // owns its own one.
    QNetworkAccessManager* networkAccessManager() const;
    void setNetworkAccessManager(QNetworkAccessManager* manager);
    // A request that transfers nothing for this long is given up (ms).
    void setUploadTimeout(int milliseconds);
    bool isUploading() const;

    // The worker tasks: file work only, on what was taken from the records
    // on the GUI thread.
    static QPair<bool, QString> zipSelectedTestTask(const SPUUploadPackage& package, const QString& folder);
    static QStringList zipTestsTask(const QList<SPUUploadPackage>& packages, const QString& folder);

private slots:
    void showMB();
    void handleZipSelectedTestTask();
    void finished(QNetworkReply* reply);
    void handleZipTestsTask();
    void handleMultiFinished(QNetworkReply* reply);
    void handleMultiUploadProgress(qint64 bytesSent, qint64 bytesTotal);

private:
    QStringList testFolders() const;
    // Safe on any thread: touches nothing but the folder.
    static SPUTest* readTest(const QString& folder);
    QVector<SPUTest*> readTests(const QStringList& folders) const;
    int countOf(int status) const;
    void dropTests();
    // Adds `test` to the examiner's tests and to the GUID index.
    void appendOwnTest(SPUTest* test);
    QNetworkReply* putPackage(QFile* file);
    static int statusCodeOf(QNetworkReply* reply);
    static bool succeeded(QNetworkReply* reply);
    void markSent(const QString& packagePath);
    void sendTests(bool allExaminers);
    void closeUploadFiles(const QString& path = QString());
    bool reportFailure(const QString& text, QString* error);

    QList<SPUTest*> m_tests;
    // m_tests by GUID: the overview asks for thousands of tests by GUID. When
    // two records carry one GUID, the first in m_tests is the one found.
    QHash<QString, SPUTest*> m_testsByGuid;
    QList<SPUTest*> m_otherTests;
    QString m_testsFolder;
    QString m_compressedFolder;
    SPUTest* m_currentTest = nullptr;
    QString m_archivePath;
    QFuture<bool> m_unpacking;

    QNetworkAccessManager* m_network = nullptr;
    QList<QFile*> uploadFiles;
    QFutureWatcher<QPair<bool, QString>>* m_zipSelectedWatcher = nullptr;
    QFutureWatcher<QStringList>* m_zipTestsWatcher = nullptr;
    int m_uploadTimeout = 60000;
    int m_readingThreads = 0;
    bool m_uploading = false;
};
