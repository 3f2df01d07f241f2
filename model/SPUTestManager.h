#pragma once

#include <QFuture>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>

class SPUTest;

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
    // Sending closed tests to the results server. This build has no upload
    // yet: each request ends at once with a message saying so.
    void sendAllTests();
    void sendMineTests();
    void sendSelectedTest();

private slots:
    void showMB();

private:
    QStringList testFolders() const;
    static SPUTest* readTest(const QString& folder);
    int countOf(int status) const;
    void dropTests();
    bool reportFailure(const QString& text, QString* error);
    void reportUploadUnavailable();

    QList<SPUTest*> m_tests;
    QList<SPUTest*> m_otherTests;
    QString m_testsFolder;
    QString m_compressedFolder;
    SPUTest* m_currentTest = nullptr;
    QString m_archivePath;
    QFuture<bool> m_unpacking;
};
