// A running recording on the administration screen: leaving the subtest
// asks first, "Pokračovat" keeps the subtest open and recording, "Ukončit"
// stops the recording and opens the next subtest; the recorder tab shows
// the recording's length. Runs with the private PulseAudio daemon.

#include "KorvanTestMain.h"
#include "ModalAnswerer.h"
#include "QSPUTabBarButton.h"
#include "SPUApplication.h"
#include "SPUAudioRecorder.h"
#include "SPUCirclePushButton.h"
#include "SPUEditTestWidget.h"
#include "SPUProbator.h"
#include "SPURecorderWidget.h"
#include "SPUTabBar.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTestPartsWidget.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>

#include <memory>

// Each row starts a real recording on subtest 3, clicks the button of subtest 5 and answers the
// question. Afterwards either the new subtest or the untouched recording is checked.
class TestRecordingQuestion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void leavingWhileRecording_data();
    void leavingWhileRecording();

private:
    // Asks the screen each time, so it can be used only between init() and cleanup(), while
    // m_screen exists.
    SPUTestPartsWidget* parts() const { return m_screen->testPartsWidget(); }
    QString recorderTabText() const { return parts()->tabBar()->recorderButton()->text(); }

    std::unique_ptr<SPUEditTestWidget> m_screen;
    // A plain pointer: the test is handed to the test manager in init() and taken out of it by
    // guid in cleanup().
    SPUTest* m_test = nullptr;
};

void TestRecordingQuestion::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "these tests run with the PulseAudio fixture");
    // Tests left over from earlier runs are removed before anyone signs in, so they cannot mix
    // with the new ones.
    QDir(spuApp->testsPath()).removeRecursively();
    spuApp->setProbator(SPUProbator::signIn(QStringLiteral("Alena Veselá"), QStringLiteral("heslo")));
    QVERIFY(spuApp->probator());
    // Waits for the unpacking to end, so that it does not run alongside the first screen.
    spuApp->testManager()->waitForUnpacking();
}

// The screen gets no test as an argument, so the current test is set in the manager before the
// screen is built.
void TestRecordingQuestion::init()
{
    m_test = new SPUTest(spuApp->probator(), nullptr);
    m_test->setStatus(SPUTest::Ongoing);
    spuApp->testManager()->addTest(m_test);
    spuApp->testManager()->setCurrentTest(m_test->guid());
    m_screen = std::make_unique<SPUEditTestWidget>();
    m_screen->resize(1200, 900);
    m_screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
}

void TestRecordingQuestion::cleanup()
{
    // A row that failed half-way may still be recording; the recording is stopped while the screen
    // and its recorder exist.
    if (parts()->recorder())
        parts()->stopRecording();
    m_screen.reset();
    // Removed after the screen is gone, so no widget still shows the test. The guid is read before
    // the pointer is cleared.
    spuApp->testManager()->removeTestOfGuid(m_test->guid());
    m_test = nullptr;
}

void TestRecordingQuestion::leavingWhileRecording_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("continue") << "Pokračovat" << false;
    // An empty answer stands for the Escape key, which must have the same effect as "Pokračovat".
    QTest::newRow("escape") << "" << false;
    QTest::newRow("finish") << "Ukončit" << true;
}

void TestRecordingQuestion::leavingWhileRecording()
{
    QFETCH(QString, answer);
    QFETCH(bool, leaves);
    m_screen->showSubtest(3);
    // The page is loaded in the background, so the tab bar is used once the page reports that it
    // is ready.
    QTRY_VERIFY(parts()->isPageReady());
    QCOMPARE(recorderTabText(), QStringLiteral("Diktafon"));
    QTest::mouseClick(parts()->tabBar()->recorderButton(), Qt::LeftButton);
    QVERIFY(parts()->recorderPane()->isVisible());
    parts()->recorderPane()->recordButton()->click();
    // Kept to tell later whether the screen still has the same recorder. In the leaving branch
    // only its address is compared.
    SPUAudioRecorder* recorder = parts()->recorder();
    QVERIFY(recorder->isRecording());
    QTRY_VERIFY_WITH_TIMEOUT(recorder->currentTime() >= 1.0, 20000);
    // The prefix fits any length below ten seconds, so the check does not depend on how fast the
    // machine is.
    QTRY_VERIFY(recorderTabText().startsWith(QStringLiteral("Diktafon (0:0")));

    ModalAnswerer answerer;
    if (answer.isEmpty())
        answerer.pressEscape();
    else
        answerer.clickButton(answer);
    // The button list counts from 0 and subtests from 1: at(4) is subtest 5, and at(2) is subtest
    // 3.
    QTest::mouseClick(m_screen->subtestButtons().at(4), Qt::LeftButton);
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.title(), QStringLiteral("Diktafon"));
    QCOMPARE(answerer.text(), QStringLiteral("Diktafon nahrává. Chcete pokračovat v záznamu nebo ho ukončit?"));
    QCOMPARE(answerer.buttonRole(QStringLiteral("Pokračovat")), int(QMessageBox::RejectRole));
    QCOMPARE(answerer.buttonRole(QStringLiteral("Ukončit")), int(QMessageBox::AcceptRole));

    // The path comes from the test's data and not from the recorder, so it stays usable after the
    // recorder has been replaced.
    const QString recording = m_test->recordingUrl(3).toLocalFile();
    if (leaves) {
        QTRY_VERIFY(parts()->isPageReady());
        QCOMPARE(m_test->selectedQuestionIndex(), 5);
        QVERIFY(m_screen->subtestButtons().at(4)->isChecked());
        QVERIFY(!m_screen->subtestButtons().at(2)->isChecked());
        // A plain PCM WAV header takes 44 bytes, so a larger file holds sound as well.
        QVERIFY(QFileInfo(recording).size() > 44);
        // The new subtest has its own recorder and nothing recorded yet.
        QVERIFY(parts()->recorder() != recorder);
        // Subtest 5 must write to a path of its own and not go on with the file of subtest 3.
        QCOMPARE(parts()->recorder()->outputLocation(), m_test->recordingUrl(5));
        QCOMPARE(recorderTabText(), QStringLiteral("Diktafon"));
        // Back at subtest 3 the tab shows the length of its recording.
        m_screen->showSubtest(3);
        QTRY_VERIFY(parts()->isPageReady());
        // Retried, as the length need not be known as soon as the page is ready.
        QTRY_VERIFY(recorderTabText().startsWith(QStringLiteral("Diktafon (0:0")));
    } else {
        QCOMPARE(m_test->selectedQuestionIndex(), 3);
        QCOMPARE(m_screen->stackedWidget()->currentIndex(), 1);
        QVERIFY(m_screen->subtestButtons().at(2)->isChecked());
        QVERIFY(!m_screen->subtestButtons().at(4)->isChecked());
        // The same object, still recording: staying must not stop and restart anything.
        QCOMPARE(parts()->recorder(), recorder);
        QVERIFY(recorder->isRecording());
        // The screen's forwarding asks the same question.
        ModalAnswerer again;
        again.clickButton(QStringLiteral("Pokračovat"));
        // false means that the user wants to stay, so the caller must not leave the subtest.
        QVERIFY(!m_screen->askAboutRecording());
        QVERIFY(again.answered());
        m_screen->stopRecording();
        QVERIFY(!recorder->isRecording());
        // With nothing recording there is nothing to ask, and leaving is allowed at once.
        QVERIFY(m_screen->askAboutRecording());
    }
}

KORVAN_TEST_MAIN(TestRecordingQuestion)
#include "tst_recordingquestion.moc"
