/*
 * Runs the workspace of one subtest: a web page with the answers, panes for instructions, key and
 * results, and a recorder. Data goes from the record into the page in pageLoded, back into the
 * record in readPageIntoRecord, and to disk in writeTest. m_pageReady guards this path: it is true
 * only while the subtest's own page holds the stored data. m_unwritten and m_writtenAnswers tell
 * whether the disk lags behind. loadSubtest opens a subtest and hideEvent leaves it; in between, a
 * timer and the calls coming from the page save, but not while a bridge call is still open.
 */
#include "SPUTestPartsWidget.h"

#include "SPUApplication.h"
#include "SPUAudioRecorder.h"
#include "SPUExpandingWebViewWidget.h"
#include "SPUJavaScriptOperations.h"
#include "SPUMessageBox.h"
#include "SPUPageScript.h"
#include "SPURecorderWidget.h"
#include "SPUSubTest.h"
#include "SPUTabBar.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUUtilities.h"
#include "SPUWebPage.h"
#include "SPUWebView.h"
#include "SpuTimerDialog.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QHideEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include <cmath>

namespace {

// The page's answers as compared for saving: a running timer's value grows
// every second, but the timer is restored from its start time, so only the
// start time counts while it runs.
QVariant comparableAnswers(const QVariant& data)
{
    if (data.type() != QVariant::Map)
        return data;
    QVariantMap map = data.toMap();
    const auto timers = map.find(QStringLiteral("timers"));
    if (timers == map.end() || timers->type() != QVariant::Map)
        return map;
    // toMap returns copies, so each changed level is written back through its iterator; data
    // itself stays as it was.
    QVariantMap timerMap = timers->toMap();
    for (auto timer = timerMap.begin(); timer != timerMap.end(); ++timer) {
        if (timer->type() != QVariant::Map)
            continue;
        QVariantMap fields = timer->toMap();
        // A running timer has a start time: two states that differ only in value, say 12 and 13,
        // compare equal. A stopped one, with an empty startTime, keeps its value, so a changed
        // result counts.
        if (!fields.value(QStringLiteral("startTime")).toString().isEmpty()) {
            fields.remove(QStringLiteral("value"));
            *timer = fields;
        }
    }
    *timers = timerMap;
    return map;
}

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

SPUTestPartsWidget::SPUTestPartsWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SPUTestPartsWidget"));
    m_tabBar = new SPUTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("tabBar"));
    m_testView = new SPUWebView(this);
    m_testView->setObjectName(QStringLiteral("testView"));
    m_instructionsPane = new SPUExpandingWebViewWidget(this);
    m_instructionsPane->setObjectName(QStringLiteral("instructionsPane"));
    m_keyPane = new SPUExpandingWebViewWidget(this);
    m_keyPane->setObjectName(QStringLiteral("keyPane"));
    m_resultsPane = new SPUExpandingWebViewWidget(this);
    m_resultsPane->setObjectName(QStringLiteral("resultsPane"));
    m_recorderPane = new SPURecorderWidget(this);
    m_recorderPane->setObjectName(QStringLiteral("recorderPane"));
    m_instructionsPane->hide();
    m_keyPane->hide();
    m_resultsPane->hide();
    m_recorderPane->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addWidget(m_tabBar);
    layout->addWidget(m_instructionsPane);
    layout->addWidget(m_keyPane);
    layout->addWidget(m_recorderPane);
    layout->addWidget(m_resultsPane);
    layout->addWidget(m_testView);

    QSizePolicy viewPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The stretches 6 and 3 give the test page about twice the height of an open pane; the
    // recorder pane keeps its fixed height.
    viewPolicy.setVerticalStretch(6);
    m_testView->setSizePolicy(viewPolicy);
    QSizePolicy panePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    panePolicy.setVerticalStretch(3);
    for (SPUExpandingWebViewWidget* pane : { m_instructionsPane, m_keyPane, m_resultsPane })
        pane->setSizePolicy(panePolicy);

    // Attached before the connections, which name this page and its main frame; a page set later
    // would have none of them.
    SPUWebPage* page = SPUWebPage::attachTo(m_testView);
    m_testView->settings()->setAttribute(QWebSettings::PluginsEnabled, true);
    m_testView->setContextMenuPolicy(Qt::NoContextMenu);

    connect(page, &QWebPage::linkClicked, this, &SPUTestPartsWidget::onLinkClicked);
    connect(m_testView, &QWebView::loadStarted, this, &SPUTestPartsWidget::pageUnloading);
    connect(m_testView, &QWebView::loadFinished, this, &SPUTestPartsWidget::pageLoded);
    connect(m_testView, &SPUWebView::clicked, this, &SPUTestPartsWidget::tesWebViewClicked);
    connect(m_testView->page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
        &SPUTestPartsWidget::onJavaScriptWindowObjectCleared);
    connect(m_tabBar, &SPUTabBar::instructionsClicked, this, &SPUTestPartsWidget::showInstructions);
    connect(m_tabBar, &SPUTabBar::keyClicked, this, &SPUTestPartsWidget::showKey);
    connect(m_tabBar, &SPUTabBar::resultsClicked, this, &SPUTestPartsWidget::showResults);
    connect(m_tabBar, &SPUTabBar::recorderClicked, this, &SPUTestPartsWidget::showRecorder);

    m_completionCheck.setSingleShot(true);
    m_completionCheck.setInterval(completionCheckInterval);
    connect(&m_completionCheck, &QTimer::timeout, this, [this] { pageLoded(true); });
    m_autosaveTimer.setInterval(autosaveInterval);
    connect(&m_autosaveTimer, &QTimer::timeout, this, &SPUTestPartsWidget::autosaveTick);
}

SPUTestPartsWidget::~SPUTestPartsWidget()
{
    m_autosaveTimer.stop();
    // The recorder is a child and is deleted only by the base class destructor, after the members
    // here are gone; its signals must not reach this object by then.
    if (m_recorder) {
        m_recorderPane->setRecorder(nullptr);
        disconnect(m_recorder, nullptr, this, nullptr);
    }
}

SPUTabBar* SPUTestPartsWidget::tabBar() const
{
    return m_tabBar;
}

SPUWebView* SPUTestPartsWidget::testView() const
{
    return m_testView;
}

SPUExpandingWebViewWidget* SPUTestPartsWidget::instructionsPane() const
{
    return m_instructionsPane;
}

SPUExpandingWebViewWidget* SPUTestPartsWidget::keyPane() const
{
    return m_keyPane;
}

SPUExpandingWebViewWidget* SPUTestPartsWidget::resultsPane() const
{
    return m_resultsPane;
}

SPURecorderWidget* SPUTestPartsWidget::recorderPane() const
{
    return m_recorderPane;
}

SPUAudioRecorder* SPUTestPartsWidget::recorder() const
{
    return m_recorder;
}

SPUSubTest* SPUTestPartsWidget::subTest() const
{
    return m_subTest;
}

QMenu* SPUTestPartsWidget::timerMenu() const
{
    return m_timerMenu;
}

bool SPUTestPartsWidget::isPageReady() const
{
    return m_pageReady;
}

QVariant SPUTestPartsWidget::evaluate(const QString& script)
{
    return m_testView->page()->mainFrame()->evaluateJavaScript(script);
}

// ---------------------------------------------------------------------------
// Opening and leaving a subtest
// ---------------------------------------------------------------------------

bool SPUTestPartsWidget::loadSubtest(int subtestId)
{
    // Asked first, because a no must leave the page, the record and the open subtest as they were.
    if (!askAboutTimers())
        return false;
    // m_subTest still names the old subtest here, so the answers land in the right record.
    readPageIntoRecord();
    emit subtestStateChanged();
    // -1 only leaves the current subtest: its answers are read, nothing is loaded and nothing is
    // written to disk here.
    if (subtestId == -1)
        return true;

    SPUTest* test = spuApp->testManager()->currentTest();
    if (!test)
        return false;
    SPUSubTest* subtest = test->subTest(subtestId);
    if (!subtest)
        return false;

    // From here on the view belongs to the new subtest: the page still shown
    // must not be read into it.
    m_pageReady = false;
    m_autosaveTimer.stop();
    m_completionCheck.stop();
    m_subTest = subtest;
    m_test = test;
    // Set before writeTest, which stores the selection, and before initRecorder, which asks for
    // the recording of the selected question.
    test->setSelectedQuestionIndex(subtestId);
    // The record goes to disk with the subtest just left and the one now
    // open, so that after a crash the test reopens here.
    writeTest(false);
    // Set even if the write failed: the page then compares with the answers it starts from, while
    // m_unwritten, still true, makes autosave try again.
    m_writtenAnswers = comparableAnswers(subtest->data());

    // Must stand before the load, as pageLoded takes no page whose address differs.
    m_pageUrl = QUrl::fromLocalFile(subtest->mainPagePath());
    m_instructionsPane->load(QUrl::fromLocalFile(subtest->adminPagePath()));
    m_resultsPane->load(QUrl::fromLocalFile(subtest->resultsPagePath()));
    m_testView->load(m_pageUrl);

    initRecorder();

    showInstructions(false);
    m_tabBar->setKeyChecked(false);
    m_keyPane->hide();
    showRecorder(false);
    m_resultsPane->hide();
    m_tabBar->setResultsChecked(false);

    const QString keyPath = subtest->keyPagePath();
    m_hasKey = !keyPath.isEmpty();
    if (m_hasKey) {
        m_keyPane->load(QUrl::fromLocalFile(keyPath));
        m_tabBar->setKeyEnabled(true);
    } else {
        m_keyPane->load(QUrl());
        m_tabBar->setKeyEnabled(false);
        m_keyPane->hide();
    }
    return true;
}

// Reached from loadFinished and again from m_completionCheck. A link to another local page fails
// the address test and leaves m_pageReady false, so that page's forms are never read as answers.
void SPUTestPartsWidget::pageLoded(bool isOk)
{
    if (!m_subTest || !isOk)
        return;
    // Only the subtest's own page takes its data; the empty page loaded when
    // the workspace is hidden does not.
    if (m_pageUrl.isEmpty() || m_testView->url().adjusted(QUrl::RemoveFragment) != m_pageUrl)
        return;
    // The engine may report the end of a load as soon as the page's file has
    // arrived, before its scripts have loaded and run: the page is asked
    // again shortly, until it is complete.
    if (!isComplete(m_testView->page()->mainFrame())) {
        m_completionCheck.start();
        return;
    }
    m_completionCheck.stop();

    const QVariant stored = m_subTest->data();
    // An empty record is not handed over, so a new subtest starts with the page's own defaults.
    if (stored.type() == QVariant::Map && !stored.toMap().isEmpty())
        evaluate(SPUPageScript::setSubtestData(QJsonObject::fromVariantMap(stored.toMap())));
    m_testView->setClickNotification(false);

    const SPUTest* test = m_test;
    const int status = test ? test->status() : SPUTest::New;
    if (status == SPUTest::ToCheck) {
        evaluate(SPUPageScript::setChecking());
    } else if (SPUTest::isClosedStatus(status)) {
        evaluate(SPUPageScript::setCheckingReadOnly());
        // The first click into a closed test's page says why nothing changes.
        m_testView->setClickNotification(true);
    }
    // Only now does the page hold the record's answers, so only now may it be read back.
    m_pageReady = true;
    if (autosaving())
        m_autosaveTimer.start();
}

// The view starts to replace its page (another subtest, a link, the empty
// page on hiding): what the old page holds goes into the record first.
void SPUTestPartsWidget::pageUnloading()
{
    // After loadSubtest or hideEvent the flag is already false and the data already read; this
    // does the work when a link is followed inside the view.
    if (!m_pageReady)
        return;
    if (readPageIntoRecord())
        emit subtestStateChanged();
    if (m_unwritten && autosaving())
        writeTest(true);
    m_pageReady = false;
    m_autosaveTimer.stop();
}

bool SPUTestPartsWidget::isComplete(QWebFrame* frame)
{
    return frame->evaluateJavaScript(SPUPageScript::readyState()).toString() == QLatin1String("complete");
}

bool SPUTestPartsWidget::readPageIntoRecord()
{
    // A page that has not yet received the stored data holds nothing of the
    // record's answers; reading it would replace them by an empty form.
    if (!m_subTest || !m_pageReady)
        return false;
    const QVariant pageData = evaluate(SPUPageScript::getSubtestData());
    if (pageData.type() != QVariant::Map)
        return false;
    const QVariant comparable = comparableAnswers(pageData);
    // Stored even when the answers compare equal, so the record gets the running timer's latest
    // value.
    m_subTest->setData(pageData);
    // No difference from the last written answers. m_unwritten stays as it is, for an earlier
    // failed write may still be due.
    if (comparable == m_writtenAnswers)
        return false;
    m_unwritten = true;
    return true;
}

void SPUTestPartsWidget::saveSubtestData()
{
    readPageIntoRecord();
    emit subtestStateChanged();
    if (m_recorder && m_recorder->isPlaying())
        m_recorder->stopPlaying();
}

// ---------------------------------------------------------------------------
// Saving to disk
// ---------------------------------------------------------------------------

bool SPUTestPartsWidget::autosaving() const
{
    // Relies on the numeric order of the status values: those from New to ToCheck, both included,
    // are saved automatically.
    return m_test && m_test->status() >= SPUTest::New && m_test->status() <= SPUTest::ToCheck;
}

bool SPUTestPartsWidget::autosave()
{
    // True tells that the disk holds the current answers, also when there was nothing to write;
    // false that the page is not ready, the status excludes saving or the write failed.
    if (!m_pageReady || !autosaving())
        return false;
    if (readPageIntoRecord())
        emit subtestStateChanged();
    if (!m_unwritten)
        return true;
    return writeTest(true);
}

void SPUTestPartsWidget::autosaveTick()
{
    // A bridge call in progress saves when it returns.
    if (m_bridgeDepth > 0)
        return;
    autosave();
}

bool SPUTestPartsWidget::writeTest(bool fromAutosave)
{
    SPUTest* test = m_test;
    if (!test)
        return false;
    QString error;
    if (!spuApp->testManager()->saveTest(test, &error)) {
        // Remembered even if no answer had changed, so the next tick tries again until a write
        // succeeds.
        m_unwritten = true;
        reportSaveFailure(error, fromAutosave);
        return false;
    }
    m_unwritten = false;
    m_failureReported = false;
    if (m_subTest)
        m_writtenAnswers = comparableAnswers(m_subTest->data());
    emit answersSaved();
    return true;
}

void SPUTestPartsWidget::reportSaveFailure(const QString& reason, bool fromAutosave)
{
    // One message per run of failures: a full disk must not raise a box
    // every few seconds.
    if ((fromAutosave && m_failureReported) || m_failureBox)
        return;
    // If three ticks fail in a row, the first raises the box and the next two return above. A
    // write with fromAutosave false reports again, unless a box is still open.
    m_failureReported = true;
    QString text = tr("Odpovědi se nepodařilo uložit na disk.");
    if (!reason.isEmpty())
        text += QLatin1Char(' ') + tr("Důvod: %1").arg(reason);
    text += QLatin1Char('\n')
        + tr("Zadané odpovědi zůstávají v programu a uložení se bude opakovat. "
             "Uvolněte prosím místo na disku nebo zkontrolujte přístup ke složce s testy.");
    QMessageBox* box = SPUMessageBox::create(QMessageBox::Warning, QString(), text, QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    m_failureBox = box;
    // show returns at once, unlike exec, so the failed save does not hold up its caller; the box
    // deletes itself on closing.
    box->show();
}

// ---------------------------------------------------------------------------
// Bridge
// ---------------------------------------------------------------------------

void SPUTestPartsWidget::onJavaScriptWindowObjectCleared()
{
    // The signal comes each time the frame clears its window object for a new page, before that
    // page's scripts run; objects added earlier are gone then, so the bridge is added and
    // connected anew.
    SPUJavaScriptOperations* bridge = SPUJavaScriptOperations::addToFrame(m_testView->page()->mainFrame(), this);
    if (!bridge)
        return;
    connect(bridge, &SPUJavaScriptOperations::showTimer, this, &SPUTestPartsWidget::showTimerMenu);
    connect(bridge, &SPUJavaScriptOperations::startTimer, this, &SPUTestPartsWidget::startTimer);
    connect(bridge, qOverload<int>(&SPUJavaScriptOperations::showKey), this, &SPUTestPartsWidget::onShowKey);
}

// Every bridge call ends with a save of what it changed.
void SPUTestPartsWidget::afterBridgeCall()
{
    // Above 0, an outer bridge call is still at work and saves when it ends: going from 2 back to
    // 1 saves nothing, from 1 to 0 does.
    if (m_bridgeDepth == 0)
        autosave();
}

namespace {

// Counts a bridge call for as long as the object lives, on every way out of the block. Menus and
// boxes opened meanwhile run their own event loop, in which autosaveTick can fire; it sees the
// count and holds back.
class BridgeCall
{
public:
    explicit BridgeCall(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~BridgeCall() { --m_depth; }
    BridgeCall(const BridgeCall&) = delete;
    BridgeCall& operator=(const BridgeCall&) = delete;

private:
    int& m_depth;
};

} // namespace

void SPUTestPartsWidget::onShowKey(int index)
{
    {
        // The inner block ends the count before afterBridgeCall runs; without it the depth would
        // still be 1 there and nothing would be saved.
        BridgeCall call(m_bridgeDepth);
        // Opens the key beside whatever pane is open, since setKeyChecked sends no signal that
        // would close the others.
        if (m_hasKey) {
            m_keyPane->show();
            m_tabBar->setKeyChecked(true);
            m_keyPane->evaluateScript(SPUPageScript::scrollToQuestion(index));
        }
    }
    afterBridgeCall();
}

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------

bool SPUTestPartsWidget::isAnyTimerRunning()
{
    // No timer runs in a page that has not finished loading (or in the empty
    // page of a hidden workspace).
    if (!m_pageReady)
        return false;
    const QVariant running = evaluate(SPUPageScript::isAnyTimerRunning());
    return running.isValid() && running.toBool();
}

void SPUTestPartsWidget::startTimer(int index)
{
    {
        BridgeCall call(m_bridgeDepth);
        if (!isAnyTimerRunning()) {
            evaluate(SPUPageScript::startTimer(index));
        } else if (SPUMessageBox::confirm(QMessageBox::Question, tr("Časomíra"),
                       tr("Časomíra stále běží. Chcete běžící časomíru zastavit?"), tr("Zpět"),
                       tr("Zastavit druhou časomíru"), window())) {
            stopTimers();
            evaluate(SPUPageScript::startTimer(index));
        }
    }
    afterBridgeCall();
}

void SPUTestPartsWidget::showTimerMenu(QPoint pos, int index, double value, QString type, double target)
{
    Q_UNUSED(type)
    SPUTest* test = spuApp->testManager()->currentTest();
    if (!test)
        return;
    {
        BridgeCall call(m_bridgeDepth);
        const int status = test->status();
        // An ongoing test gets a menu to resume or reset, one being checked or closed a dialog to
        // set the value; other statuses get nothing.
        if (status == SPUTest::Ongoing) {
            // An older menu may still be inside its own exec, so it is deleted from the event
            // loop.
            if (m_timerMenu)
                m_timerMenu->deleteLater();
            auto* menu = new QMenu(tr("Časomíra"), this);
            menu->setObjectName(QStringLiteral("timerMenu"));
            m_timerMenu = menu;
            // A target of 0 or less means no limit. With target 60, value 30 offers resuming,
            // value 60 only the reset.
            if (target <= 0 || value < target) {
                QAction* resume = menu->addAction(tr("Pokračovat"));
                resume->setProperty("index", index);
                connect(resume, &QAction::triggered, this, &SPUTestPartsWidget::resumeTimer);
            }
            QAction* reset = menu->addAction(tr("Vynulovat"));
            reset->setProperty("index", index);
            connect(reset, &QAction::triggered, this, &SPUTestPartsWidget::resetTimer);
            // Centres the menu under the point: x 200 and width 120 put its left edge at 140.
            const QPoint at(pos.x() - menu->sizeHint().width() / 2, pos.y());
            // Blocks until the menu closes; the chosen action has run by then, so the save at the
            // end sees its effect.
            menu->exec(m_testView->mapToGlobal(at));
        } else if (status == SPUTest::ToCheck || SPUTest::isClosedStatus(status)) {
            auto* dialog = new SpuTimerDialog(this);
            dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
            dialog->setWindowTitle(tr("Časomíra"));
            dialog->setValue(value);
            dialog->setIndex(index);
            connect(dialog, &QDialog::accepted, this, &SPUTestPartsWidget::setTimer);
            dialog->exec();
            dialog->deleteLater();
        }
    }
    afterBridgeCall();
}

void SPUTestPartsWidget::resumeTimer()
{
    if (const auto* action = qobject_cast<QAction*>(sender()))
        evaluate(SPUPageScript::unpauseTimer(action->property("index").toInt()));
}

void SPUTestPartsWidget::resetTimer()
{
    if (const auto* action = qobject_cast<QAction*>(sender()))
        evaluate(SPUPageScript::resetTimer(action->property("index").toInt()));
}

void SPUTestPartsWidget::setTimer()
{
    // sender() is the dialog that sent accepted, alive until exec has returned and deleteLater
    // takes effect; a rejected dialog never gets here.
    if (auto* dialog = qobject_cast<SpuTimerDialog*>(sender()))
        evaluate(SPUPageScript::setValueOfTimer(dialog->index(), dialog->value()));
}

void SPUTestPartsWidget::stopTimers()
{
    if (isAnyTimerRunning())
        evaluate(SPUPageScript::stopAllTimers());
}

bool SPUTestPartsWidget::askAboutTimers()
{
    static bool questionOpen = false;
    // exec below runs a nested loop in which leaving may be tried again; the static flag lets that
    // second call pass without a second box.
    if (questionOpen || !isAnyTimerRunning())
        return true;
    questionOpen = true;
    QMessageBox* box = SPUMessageBox::create(QMessageBox::Question, tr("Časomíra stále běží"),
        tr("Běžící časomíra pokračuje v měření i po odchodu z testu, ale nedbá na uplynutí případného limitu. "
           "Chcete ji nyní zastavit?"),
        QMessageBox::NoButton, window());
    QPushButton* stop = box->addButton(tr("Zastavit"), QMessageBox::YesRole);
    QPushButton* keep = box->addButton(tr("Nechat běžet"), QMessageBox::NoRole);
    QPushButton* back = box->addButton(tr("Zpět"), QMessageBox::RejectRole);
    // Escape or closing the window counts as going back, so the subtest stays open.
    box->setEscapeButton(back);
    box->exec();
    const QAbstractButton* clicked = box->clickedButton();
    // Afterwards the button pointers are only compared, never followed, as the buttons went with
    // the box.
    delete box;
    questionOpen = false;

    if (!isAnyTimerRunning())
        return false;
    if (clicked == stop) {
        evaluate(SPUPageScript::stopAllTimers());
        return true;
    }
    return clicked == keep;
}

// ---------------------------------------------------------------------------
// Panes
// ---------------------------------------------------------------------------

void SPUTestPartsWidget::showInstructions(bool on)
{
    m_tabBar->setInstructionsChecked(on);
    m_instructionsPane->setVisible(on);
    m_instructionsPane->evaluateScript(SPUPageScript::stopCurrentPlayer());
}

void SPUTestPartsWidget::showKey(bool on)
{
    m_tabBar->setKeyChecked(on);
    m_keyPane->setVisible(on);
}

void SPUTestPartsWidget::showResults(bool on)
{
    if (on) {
        // The results are computed from the record, so the page's latest answers must be in it
        // first.
        readPageIntoRecord();
        const QString protocolPath = dataFolderPath() + QStringLiteral("/protocol.html");
        if (QFile::exists(protocolPath)) {
            // A view without parent that is never shown; it only runs the protocol page's scripts.
            // Assigning a new one deletes a view whose load has not ended.
            m_resultsView = std::make_unique<QWebView>();
            SPUWebPage::attachTo(m_resultsView.get());
            connect(m_resultsView.get(), &QWebView::loadFinished, this, &SPUTestPartsWidget::resultsPageLoaded);
            m_resultsView->load(QUrl::fromLocalFile(protocolPath));
            m_resultsPane->show();
        }
    } else {
        m_resultsPane->hide();
    }
    m_tabBar->setResultsChecked(on);
}

void SPUTestPartsWidget::resultsPageLoaded(bool isOk)
{
    Q_UNUSED(isOk)
    QWebView* view = m_resultsView.get();
    if (!view)
        return;
    QWebFrame* frame = view->page()->mainFrame();
    if (!isComplete(frame)) {
        // With the view as context, the retry is dropped if the view is deleted or replaced
        // meanwhile.
        QTimer::singleShot(completionCheckInterval, view, [this] { resultsPageLoaded(true); });
        return;
    }
    disconnect(view, nullptr, this, nullptr);
    SPUTest* test = spuApp->testManager()->currentTest();
    if (test && m_subTest) {
        const std::unique_ptr<QJsonDocument> protocol(test->toProtocolJson());
        // The page is filled first; the HTML it then returns for this subtest is copied to the
        // visible pane.
        frame->evaluateJavaScript(SPUPageScript::fillWithTest(protocol->object()));
        const QString html
            = frame->evaluateJavaScript(SPUPageScript::getHTMLResultOfSubtest(m_subTest->index())).toString();
        m_resultsPane->evaluateScript(SPUPageScript::setContent(html));
    }
    // The view is inside its own load signal: it goes when that returns.
    m_resultsView.release()->deleteLater();
}

void SPUTestPartsWidget::showRecorder(bool on)
{
    m_recorderPane->setVisible(on);
    m_tabBar->setRecorderChecked(on);
    m_recorderPane->adjustSize();
}

void SPUTestPartsWidget::tesWebViewClicked()
{
    // Off before the box opens, so one page load gives one message.
    m_testView->setClickNotification(false);
    SPUMessageBox::exec(QMessageBox::Information, QString(), tr("Uzavřený test"), QMessageBox::Ok, window());
}

// Local links navigate in the view; the page hands over only the others.
void SPUTestPartsWidget::onLinkClicked(QUrl url)
{
    // Only web and mail addresses go to the desktop; other schemes could
    // start programs.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(url);
}

// ---------------------------------------------------------------------------
// Recorder
// ---------------------------------------------------------------------------

void SPUTestPartsWidget::initRecorder()
{
    if (m_recorder) {
        // Pane and signals are cut before the delete, so nothing the recorder sends while it is
        // destroyed reaches either.
        m_recorderPane->setRecorder(nullptr);
        disconnect(m_recorder, nullptr, this, nullptr);
        delete m_recorder;
        m_recorder = nullptr;
    }
    SPUTest* test = m_test;
    if (!test)
        return;
    m_recorder = new SPUAudioRecorder(test->recordingUrl(test->selectedQuestionIndex()), this);
    connect(m_recorder, &SPUAudioRecorder::recorderStateHasChanged, this, &SPUTestPartsWidget::updateRecordingDuration);
    m_recorderPane->setRecorder(m_recorder);
    updateRecordingDuration();
}

void SPUTestPartsWidget::updateRecordingDuration()
{
    QString text = tr("Diktafon");
    // -1 stands for no recorder and leaves the plain word. A length of 75.8 s is cut to 75 and
    // shown as 1:15, 0 as 0:00.
    const double duration = m_recorder ? m_recorder->duration() : -1.0;
    if (std::isfinite(duration) && duration >= 0) {
        const qint64 seconds = static_cast<qint64>(duration);
        text += QStringLiteral(" (%1:%2)").arg(seconds / 60).arg(twoDigits(static_cast<int>(seconds % 60)));
    }
    m_tabBar->setRecorderText(text);
}

void SPUTestPartsWidget::stopRecording()
{
    if (!m_recorder)
        return;
    if (m_recorder->isPlaying())
        m_recorder->stopPlaying();
    if (m_recorder->isRecording())
        m_recorder->stopRecording();
}

bool SPUTestPartsWidget::askAboutRecording()
{
    static bool questionOpen = false;
    // True tells the caller to go on. A second call while the question is open also gets true and
    // no box.
    if (!m_recorder || !m_recorder->isRecording() || questionOpen)
        return true;
    questionOpen = true;
    const bool finish = SPUMessageBox::confirm(QMessageBox::Question, tr("Diktafon"),
        tr("Diktafon nahrává. Chcete pokračovat v záznamu nebo ho ukončit?"), tr("Pokračovat"), tr("Ukončit"),
        window());
    questionOpen = false;
    if (!finish)
        return false;
    if (m_recorder)
        m_recorder->stopRecording();
    return true;
}

// ---------------------------------------------------------------------------
// Show and hide
// ---------------------------------------------------------------------------

void SPUTestPartsWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar keeps its page as it was.
    if (event->spontaneous())
        return;
    const SPUTest* test = spuApp->testManager()->currentTest();
    // hideEvent has put the empty page in the view, so each real show loads the subtest anew from
    // the record. No timer question comes up, since m_pageReady is false; without a test, -1 loads
    // nothing.
    loadSubtest(test ? test->selectedQuestionIndex() : -1);
}

void SPUTestPartsWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising the window does not leave the subtest.
    if (event->spontaneous())
        return;
    // The order matters: read while m_pageReady holds, write, then drop the flag. The empty load
    // below would otherwise make pageUnloading read the same page again.
    readPageIntoRecord();
    emit subtestStateChanged();
    if (m_unwritten && autosaving())
        writeTest(true);
    m_pageReady = false;
    m_autosaveTimer.stop();
    m_completionCheck.stop();
    if (m_pageUrl.isEmpty())
        return;
    // Cleared before the load, so pageLoded does not take the empty page for the subtest's, and a
    // second hide stops above.
    m_pageUrl = QUrl();
    m_testView->load(QUrl());
}
