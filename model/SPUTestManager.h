#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QString>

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

    // Both report a failed write through their result and, when given,
    // a reason in `error`; the record stays in memory either way.
    bool addTest(SPUTest* test, QString* error = nullptr);
    bool saveTest(SPUTest* test, QString* error = nullptr) const;
    void saveAllTests() const;
    void clearTests();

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
    void uploadStarted();
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void uploadFinished(QNetworkReply::NetworkError code, const QString& errorString);
    void uploadStarted(int numTests);
    void multiUploadProgress(int testIndex, qint64 bytesSent, qint64 bytesTotal);
    void multiUploadFinished(QNetworkReply::NetworkError code, const QString& errorString);

public slots:
    void removeTestOfGuid(const QString& guid);
    void reopenTestOfGuid(const QString& guid);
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
    static SPUTest* readTest(const QString& folder);
    int countOf(int status) const;
    void dropTests();
    QNetworkReply* putPackage(QFile* file);
    static int statusCodeOf(QNetworkReply* reply);
    static bool succeeded(QNetworkReply* reply);
    void markSent(const QString& packagePath);
    void sendTests(bool allExaminers);
    void closeUploadFiles(const QString& path = QString());

    QList<SPUTest*> m_tests;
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
    bool m_uploading = false;
};
