/*
 * Checks that a named guard has one holder at a time, first with two guard objects in one process
 * and then with separate probe processes. The process tests share startProbe, which succeeds only
 * after the probe has printed its line, so the later steps can rely on the guard being held. A
 * probe that holds the guard runs until its input is closed, and a refused one exits with code 1.
 */
#include "KorvanTestMain.h"
#include "SPUSingleInstanceGuard.h"

#include <QProcess>

#include <csignal>

// The guard is tested across real processes: tests/helpers/guardprobe takes
// the program's guard as a second copy of the program would.
class TestGuard : public QObject
{
    Q_OBJECT

private slots:
    void keyHashIsSha1OfKeyAndSuffix();
    void secondGuardInTheSameProcessIsRefused();
    void secondProcessIsRefusedWhileTheFirstRuns();
    void startAfterACrashedCopySucceeds();

private:
    static QString probePath() { return QStringLiteral(KORVAN_BIN_DIR "/guardprobe"); }
    static bool startProbe(QProcess& process);
};

bool TestGuard::startProbe(QProcess& process)
{
    process.start(probePath(), QStringList());
    if (!process.waitForStarted(10000))
        return false;
    // A running probe announces itself; a refused one exits.
    while (process.state() == QProcess::Running && !process.canReadLine())
        process.waitForReadyRead(200);
    // A refused probe leaves the loop by exiting, so the state is tested first and the result is
    // false without a line being read.
    return process.state() == QProcess::Running && process.readLine().trimmed() == "running";
}

void TestGuard::keyHashIsSha1OfKeyAndSuffix()
{
    QCOMPARE(SPUSingleInstanceGuard::keyHash(QStringLiteral("KorvanWinApp"), QStringLiteral("_sharedmemKey")),
        QString::fromLatin1(QCryptographicHash::hash("KorvanWinApp_sharedmemKey", QCryptographicHash::Sha1).toHex()));
    QCOMPARE(SPUSingleInstanceGuard::keyHash(QStringLiteral("ab"), QStringLiteral("c")).size(), 40);
    // Both calls join to "abc", so equal hashes show that nothing separates key and suffix.
    QCOMPARE(SPUSingleInstanceGuard::keyHash(QStringLiteral("ab"), QStringLiteral("c")),
        SPUSingleInstanceGuard::keyHash(QStringLiteral("a"), QStringLiteral("bc")));
}

void TestGuard::secondGuardInTheSameProcessIsRefused()
{
    SPUSingleInstanceGuard first(QStringLiteral("guard-test-inprocess"));
    QVERIFY(first.tryToRun());
    SPUSingleInstanceGuard second(QStringLiteral("guard-test-inprocess"));
    QVERIFY(second.isAnotherRunning());
    QVERIFY(!second.tryToRun());
    // The refused guard stays usable: once the first lets go, the same object can take over.
    first.release();
    QVERIFY(!second.isAnotherRunning());
    QVERIFY(second.tryToRun());
}

void TestGuard::secondProcessIsRefusedWhileTheFirstRuns()
{
    QProcess first;
    QVERIFY(startProbe(first));

    QProcess second;
    second.start(probePath(), QStringList());
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);

    // The first copy is not disturbed and ends normally.
    QCOMPARE(first.state(), QProcess::Running);
    // Closing the channel gives the probe end of file on its input, which is its signal to finish.
    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);

    // Once it is gone, a new copy may run.
    QProcess third;
    QVERIFY(startProbe(third));
    third.closeWriteChannel();
    QVERIFY(third.waitForFinished(10000));
}

void TestGuard::startAfterACrashedCopySucceeds()
{
    QProcess crashed;
    QVERIFY(startProbe(crashed));
    ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the probe had no chance to release the guard itself.
    QVERIFY(crashed.waitForFinished(10000));
    QCOMPARE(crashed.exitStatus(), QProcess::CrashExit);

    QProcess next;
    QVERIFY(startProbe(next));
    next.closeWriteChannel();
    QVERIFY(next.waitForFinished(10000));
    QCOMPARE(next.exitCode(), 0);
}

KORVAN_TEST_MAIN(TestGuard)
#include "tst_guard.moc"
