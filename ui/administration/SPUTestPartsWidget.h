#pragma once

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <memory>

class QMenu;
class QMessageBox;
class QWebFrame;
class QWebView;
class SPUAudioRecorder;
class SPUExpandingWebViewWidget;
class SPUJavaScriptOperations;
class SPURecorderWidget;
class SPUSubTest;
class SPUTabBar;
class SPUTest;
class SPUWebView;

// The page of the administration screen on which one subtest runs: the
// subtest's test page and, chosen with the tab bar, one of four panes above
// it (instructions, key, interim results, recorder). It moves the subtest's
// data between the page and the subtest record, puts the page into checking
// or read-only mode by the test's status, and answers the page's bridge
// calls, among them the page's timers.
//
// While a test page is open in administration or checking mode its answers
// are read every few seconds and after every bridge call; when they changed,
// the whole test record is written at once, so a crash loses at most the
// last few seconds of work.
class SPUTestPartsWidget : public QWidget
{
    Q_OBJECT

public:
    // How often an open test page is read for changed answers.
    static constexpr int autosaveInterval = 3000;
    // How often a page reported loaded is asked whether it is complete.
    static constexpr int completionCheckInterval = 50;

    explicit SPUTestPartsWidget(QWidget* parent = nullptr);
    ~SPUTestPartsWidget() override;

    // Leaves the open subtest (its page data goes into its record) and opens
    // subtest `subtestId` of the current test; -1 only leaves. False when
    // the examiner chose to stay or there is no such subtest.
    bool loadSubtest(int subtestId);
    // Reads the open page into its subtest record; stops playback.
    void saveSubtestData();

    SPUTabBar* tabBar() const;
    SPUWebView* testView() const;
    SPUExpandingWebViewWidget* instructionsPane() const;
    SPUExpandingWebViewWidget* keyPane() const;
    SPUExpandingWebViewWidget* resultsPane() const;
    SPURecorderWidget* recorderPane() const;
    SPUAudioRecorder* recorder() const;
    SPUSubTest* subTest() const;
    QMenu* timerMenu() const;
    // True once the open test page finished loading and got its stored data.
    bool isPageReady() const;

signals:
    // The open subtest's data was just read from its page.
    void subtestStateChanged();
    // The open page's answers were written to disk (autosave or on leaving).
    void answersSaved();

public slots:
    void onJavaScriptWindowObjectCleared();
    void showTimerMenu(QPoint pos, int index, double value, QString type, double target);
    void setTimer();
    void resetTimer();
    void resumeTimer();
    void startTimer(int index);
    bool askAboutTimers();
    void stopTimers();
    void onShowKey(int index);
    bool askAboutRecording();
    void stopRecording();
    // Reads the open page and, when its answers changed since they were last
    // written (or an earlier write failed), writes the test record.
    bool autosave();

private slots:
    void pageLoded(bool isOk);
    void pageUnloading();
    void showInstructions(bool on);
    void showKey(bool on);
    void showResults(bool on);
    void showRecorder(bool on);
    void resultsPageLoaded(bool isOk);
    void tesWebViewClicked();
    void onLinkClicked(QUrl url);
    bool isAnyTimerRunning();
    void initRecorder();
    void updateRecordingDuration();
    void autosaveTick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariant evaluate(const QString& script);
    static bool isComplete(QWebFrame* frame);
    // Hands the page's data to the open subtest record; true when the
    // answers differ from those last written.
    bool readPageIntoRecord();
    bool writeTest(bool fromAutosave);
    void reportSaveFailure(const QString& reason, bool fromAutosave);
    bool autosaving() const;
    void afterBridgeCall();

    SPUTabBar* m_tabBar = nullptr;
    SPUWebView* m_testView = nullptr;
    QPointer<SPUSubTest> m_subTest;
    QPointer<SPUTest> m_test;
    SPUExpandingWebViewWidget* m_instructionsPane = nullptr;
    SPUExpandingWebViewWidget* m_keyPane = nullptr;
    SPUExpandingWebViewWidget* m_resultsPane = nullptr;
    SPURecorderWidget* m_recorderPane = nullptr;
    QPointer<QMenu> m_timerMenu;
    SPUAudioRecorder* m_recorder = nullptr;
    std::unique_ptr<QWebView> m_resultsView;

    // The test page whose load the open subtest waits for, and whether it
    // has finished loading and holds the stored data.
    QUrl m_pageUrl;
    bool m_pageReady = false;
    bool m_hasKey = false;

    QTimer m_completionCheck;
    QTimer m_autosaveTimer;
    // The open subtest's answers as last written to disk (compared without
    // the running timers' ticking values).
    QVariant m_writtenAnswers;
    // The record holds answers that did not reach the disk yet.
    bool m_unwritten = false;
    bool m_failureReported = false;
    int m_bridgeDepth = 0;
    QPointer<QMessageBox> m_failureBox;
};
