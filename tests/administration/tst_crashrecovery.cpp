// Answers given in a subtest page survive the program being killed: a
// separate process answers items in a real page and is killed with SIGKILL
// without leaving the subtest; this process then signs in, finds the answers
// in the test's record and the page restored, with its timer still running
// from its start time.

#include "KorvanTestMain.h"
#include "SPUApplication.h"
#include "SPUCirclePushButton.h"
#include "SPUEditTestWidget.h"
#include "SPUProbator.h"
#include "SPUSubTest.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTestPartsWidget.h"
#include "SPUWebView.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWebFrame>
#include <QWebPage>

namespace {

// Used for the sign-in here and again as arguments of the helper, so both processes work as the
// same examiner.
const QString examiner = QStringLiteral("Jana Horáková");
const QString password = QStringLiteral("tajné heslo");

// Opens and parses the file anew on each call, so a polling caller sees what the other process has
// written so far. A missing file, unparsable JSON or no entry with that index all give an empty
// map; the caller then reads an empty string and goes on polling.
QVariantMap subtestOnDisk(const QString& guid, int index)
{
    QFile file(spuApp->testsPath() + QLatin1Char('/') + guid + QStringLiteral("/test.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray entries
        = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("subTests")).toArray();
    for (const QJsonValue& entry : entries) {
        // Entries are matched by their stored "index", not by their place in the array.
        if (entry.toObject().value(QStringLiteral("index")).toInt() == index)
            return entry.toObject().value(QStringLiteral("data")).toObject().toVariantMap();
    }
    return {};
}

} // namespace

class TestCrashRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersSurviveSigkill_data();
    void answersSurviveSigkill();
};

void TestCrashRecovery::initTestCase()
{
    QDir(spuApp->testsPath()).removeRecursively();
    spuApp->setProbator(SPUProbator::signIn(examiner, password));
    QVERIFY(spuApp->probator());
    spuApp->testManager()->waitForUnpacking();
}

void TestCrashRecovery::answersSurviveSigkill_data()
{
    // The subtest number counts from 1. The timer key names the entry of the page's "timers" map
    // whose start time is followed from the record into the restored page.
    QTest::addColumn<int>("subtest");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("timerKey");
    QTest::newRow("administration") << 1 << int(SPUTest::Ongoing) << "time";
    QTest::newRow("checking") << 14 << int(SPUTest::ToCheck) << "colors";
}

void TestCrashRecovery::answersSurviveSigkill()
{
    QFETCH(int, subtest);
    QFETCH(int, status);
    QFETCH(QString, timerKey);
    // The test exists only on disk: this process must not write it later.
    QString guid;
    {
        SPUTest test(spuApp->probator(), nullptr);
        test.setName(QStringLiteral("Tomáš Beneš"));
        test.setStatus(status);
        QVERIFY(test.save(spuApp->testsPath()));
        // The guid outlives the block and is the one link between the file on disk, the helper and
        // the later lookups.
        guid = test.guid();
    }

    QProcess helper;
    // Errors of the helper go straight to this process's error output, which leaves its standard
    // output for the word "answered".
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper gets two texts for the notes. The checks below look for the second, so a save
    // that holds just the first does not pass.
    helper.start(QStringLiteral(KORVAN_BIN_DIR "/answerer"),
        { examiner, password, guid, QString::number(subtest), QStringLiteral("před startem"),
            QStringLiteral("po startu časomíry") });
    QVERIFY(helper.waitForStarted());
    QString said;
    // Each read takes the output out of the process and the macro evaluates its expression
    // repeatedly, so the pieces are collected in a string. The word is found even when it arrives
    // in two reads.
    QTRY_VERIFY_WITH_TIMEOUT((said += QString::fromUtf8(helper.readAllStandardOutput())).contains("answered"), 60000);
    // A helper that had already ended could have saved on its way out, which would prove nothing
    // about a kill.
    QVERIFY2(helper.state() == QProcess::Running, qPrintable(said));

    // The last note was typed after the timer's bridge call: only the
    // periodic save of the open page can bring it to disk.
    QTRY_COMPARE_WITH_TIMEOUT(subtestOnDisk(guid, subtest).value(QStringLiteral("notes")).toString(),
        QStringLiteral("po startu časomíry"), 4 * SPUTestPartsWidget::autosaveInterval);
    helper.kill();
    QVERIFY(helper.waitForFinished());
    // Confirms that the signal ended the helper and not a regular return from its main function.
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    // Taken after the process is gone, so it is no earlier than the last moment the helper's timer
    // could run.
    const QDateTime killed = QDateTime::currentDateTime();

    // The next sign-in.
    spuApp->testManager()->loadTests();
    SPUTest* test = spuApp->testManager()->testOfGuid(guid);
    QVERIFY(test);
    QCOMPARE(test->status(), status);
    // Nothing above sets a selected question, so this value is expected from what the helper
    // saved.
    QCOMPARE(test->selectedQuestionIndex(), subtest);
    const QVariantMap data = test->subTest(subtest)->data().toMap();
    QCOMPARE(data.value(QStringLiteral("notes")).toString(), QStringLiteral("po startu časomíry"));
    QVERIFY(!data.value(QStringLiteral("answers")).toMap().isEmpty());
    QCOMPARE(test->subTest(subtest)->status(), int(SPUSubTest::Partial));
    // Kept as text because the restored page must later report exactly the same string. A level
    // missing from the nested maps gives an empty string, which parses to an invalid date and
    // fails the check below.
    const QString startTime = data.value(QStringLiteral("timers"))
                                  .toMap()
                                  .value(timerKey)
                                  .toMap()
                                  .value(QStringLiteral("startTime"))
                                  .toString();
    const QDateTime started = QDateTime::fromString(startTime, Qt::ISODate);
    QVERIFY2(started.isValid(), qPrintable(startTime));

    // Opening the test returns to the page, restored, its timer running on.
    spuApp->testManager()->setCurrentTest(guid);
    SPUEditTestWidget screen;
    screen.resize(1200, 900);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    SPUTestPartsWidget* parts = screen.testPartsWidget();
    // The page loads asynchronously; the scripts below need its elements and functions to exist.
    QTRY_VERIFY(parts->isPageReady());
    // Buttons count from 0 and subtests from 1: subtest 14 is button 13.
    QVERIFY(screen.subtestButtons().at(subtest - 1)->isChecked());
    QWebFrame* frame = parts->testView()->page()->mainFrame();
    QCOMPARE(frame->evaluateJavaScript(QStringLiteral("document.getElementById('notes').value")).toString(),
        QStringLiteral("po startu časomíry"));
    QVERIFY(frame->evaluateJavaScript(QStringLiteral("isAnyTimerRunning();")).toBool());
    const QVariantMap timer = frame->evaluateJavaScript(QStringLiteral("getSubtestData();"))
                                  .toMap()
                                  .value(QStringLiteral("timers"))
                                  .toMap()
                                  .value(timerKey)
                                  .toMap();
    QCOMPARE(timer.value(QStringLiteral("startTime")).toString(), startTime);
    // The timer must include the time that passed in the helper. With a start at 10:00:00 and the
    // kill at 10:00:06 the value must be at least 5; the one second less allows for rounding to
    // whole seconds.
    QVERIFY(timer.value(QStringLiteral("value")).toInt() >= started.secsTo(killed) - 1);

    screen.hide();
    // Both data rows share one process and one tests folder, so a row takes its test away when it
    // is done.
    spuApp->testManager()->removeTestOfGuid(guid);
}

KORVAN_TEST_MAIN(TestCrashRecovery)
#include "tst_crashrecovery.moc"
