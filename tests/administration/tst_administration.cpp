// The administration screen and its subtest workspace with the sample
// battery in the real web engine: opening subtests from the buttons and the
// menu page, answers kept through leaving and returning, the buttons'
// colours, the page modes by test status, timers and their questions, the
// panes, and the answers written to disk while a page is open.

#include "KorvanTestMain.h"
#include "ModalAnswerer.h"
#include "PageAnswers.h"
#include "SPUApplication.h"
#include "SPUCirclePushButton.h"
#include "SPUEditTestWidget.h"
#include "SPUExpandingWebViewWidget.h"
#include "SPUProbator.h"
#include "SPUSubTest.h"
#include "SPUTabBar.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTestPartsWidget.h"
#include "SPUUtilities.h"
#include "SPUWebView.h"
#include "SpuTimerDialog.h"
#include "UrlRecorder.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <QScopeGuard>

#include <functional>
#include <memory>

namespace {

// Answers the first item of a test page as the examiner would, and writes a
// note; `text` goes into a text field, a number field gets a count.
QString answerFirstItem(const QString& text)
{
    // Builds the script and nothing more; the tests run it with js() once the page is ready.
    return answerFirstItemScript(text);
}

// Opens the next popup menu that appears, records its actions and triggers
// the one named (none: closes it).
class PopupAnswerer : public QObject
{
public:
    // Create it before the click that opens the menu. The click does not return while the menu is
    // open, so the answer has to come from this timer, which fires inside the menu's own event
    // loop.
    explicit PopupAnswerer(const QString& choice)
        : m_choice(choice)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast gives null for no popup and for popups that are not menus; the timer then
            // tries again 10 ms later.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            // Stopping first limits the object to one menu, so a later popup cannot add to the
            // recorded lists.
            m_timer.stop();
            answered = true;
            title = menu->title();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                actions << action->text();
                indexes << action->property("index").toInt();
                if (action->text() == m_choice)
                    chosen = action;
            }
            // Closing a menu triggers nothing, so the chosen action is triggered by hand
            // afterwards. With an empty choice the timer menu's entries do not match and the menu
            // is merely closed, as if the user had clicked elsewhere.
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        m_timer.start();
    }

    // Stays false when no menu came up, so tests check it before they read the recorded values.
    bool answered = false;
    QString title;
    QStringList actions;
    // Parallel to `actions`: both lists get one entry for each action, in menu order.
    QList<int> indexes;

private:
    QTimer m_timer;
    QString m_choice;
};

// A missing file and unreadable JSON both give an empty object, so lookups in the result yield
// empty values. That lets the tests poll a file that is not there yet.
QJsonObject readTestFile(const QString& guid)
{
    QFile file(spuApp->testsPath() + QLatin1Char('/') + guid + QStringLiteral("/test.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Finds the entry by its "index" member and not by its place in the array. The map is empty when
// the subtest has no entry or its entry holds no data.
QVariantMap subtestOnDisk(const QString& guid, int index)
{
    const QJsonArray entries = readTestFile(guid).value(QStringLiteral("subTests")).toArray();
    for (const QJsonValue& entry : entries) {
        if (entry.toObject().value(QStringLiteral("index")).toInt() == index)
            return entry.toObject().value(QStringLiteral("data")).toObject().toVariantMap();
    }
    return {};
}

} // namespace

// Every test function and data row gets its own ongoing test and an unshown screen from init(). A
// test first prepares the record, then calls showScreen() and openSubtest(), acts through real
// clicks or page scripts, and compares up to four places: the page, the record in m_test, the
// buttons and the file on disk. The application object and the unpacked pages are shared, so
// whatever a test changes there it must put back.
class TestAdministration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answersSurviveLeavingAndReturning();
    void screenReopensAtTheSubtestLastOpen();
    void buttonsFollowTheSubtestStates();
    void pageModeFollowsTheTestStatus_data();
    void pageModeFollowsTheTestStatus();
    void menuPageOpensSubtests_data();
    void menuPageOpensSubtests();
    void pageWithoutTimerFunctionsNeverBlocks();
    void runningTimerWhenLeaving_data();
    void runningTimerWhenLeaving();
    void secondTimer_data();
    void secondTimer();
    void timerMenu_data();
    void timerMenu();
    void timerCorrectionWhileChecking();
    void keyPane();
    void interimResults();
    void autosaveWritesChangedAnswersOnly();
    void autosaveKeepsRunningTimersByStartTime();
    void failedSavesAreReportedAndAnswersKept();
    void externalLinks_data();
    void externalLinks();

private:
    // The widget belongs to m_screen, so the pointer is valid only between init() and cleanup().
    SPUTestPartsWidget* parts() const { return m_screen->testPartsWidget(); }
    QWebFrame* frame() const { return parts()->testView()->page()->mainFrame(); }
    // Runs synchronously: page handlers started by the script, and dialogs they open through the
    // bridge, are finished when this returns. An answerer for such a dialog therefore has to exist
    // before the call.
    QVariant js(const QString& script) const { return frame()->evaluateJavaScript(script); }
    // Reads the page's present answers, which may be newer than those in the record. A page
    // without the function gives an empty map.
    QVariantMap pageData() const { return js(QStringLiteral("getSubtestData();")).toMap(); }
    // `key` is the timer's name in the data, such as "copy" in subtest 7, not its position in the
    // page. An unknown key gives an empty map, which reads like a stopped timer at 0.
    QVariantMap pageTimer(const QString& key) const
    {
        return pageData().value(QStringLiteral("timers")).toMap().value(key).toMap();
    }
    bool pageTimerRunning() const { return js(QStringLiteral("isAnyTimerRunning();")).toBool(); }
    // The selector is pasted into a single-quoted script string, so it must not contain a single
    // quote. If nothing matches, the script fails inside the page and no click happens.
    void clickInPage(const QString& selector) const
    {
        js(QStringLiteral("document.querySelector('%1').click();").arg(selector));
    }
    SPUTest* newTest(int status);
    bool openSubtest(int id);
    void showScreen();
    QPushButton* tab(const QString& text) const;

    SPUEditTestWidget* m_screen = nullptr;
    SPUTest* m_test = nullptr;
};

// Runs once before all tests. The folder is emptied first so that tests left by an earlier run
// cannot mix with the new ones.
void TestAdministration::initTestCase()
{
    QDir(spuApp->testsPath()).removeRecursively();
    spuApp->setProbator(SPUProbator::signIn(QStringLiteral("Eva Malá"), QStringLiteral("heslo")));
    QVERIFY(spuApp->probator());
    // The subtest pages are opened from the unpacked folder, so no test may start before unpacking
    // ends. The check below makes a missing battery fail here and not later in each test.
    spuApp->testManager()->waitForUnpacking();
    QVERIFY(QFile::exists(spuApp->subtestsPath() + QStringLiteral("/main/00a-main.html")));
}

// Makes the test current before the screen is built. The screen stays hidden, so a test can still
// change the status or stored data before showScreen() loads them.
void TestAdministration::init()
{
    m_test = newTest(SPUTest::Ongoing);
    m_screen = new SPUEditTestWidget();
    m_screen->resize(1200, 900);
}

// Also runs after a failed check. The screen goes first because it works on the current test; then
// the test is taken out of the manager, so the next one starts clean.
void TestAdministration::cleanup()
{
    delete m_screen;
    m_screen = nullptr;
    if (m_test)
        spuApp->testManager()->removeTestOfGuid(m_test->guid());
    m_test = nullptr;
}

// setCurrentTest() names the test by its GUID, so the test is added to the manager first.
SPUTest* TestAdministration::newTest(int status)
{
    auto* test = new SPUTest(spuApp->probator(), nullptr);
    test->setName(QStringLiteral("Petr Dvořák"));
    test->setStatus(status);
    spuApp->testManager()->addTest(test);
    spuApp->testManager()->setCurrentTest(test->guid());
    return test;
}

// Waits until the window is really on the display, since the tests send mouse clicks and check the
// visibility of panes.
void TestAdministration::showScreen()
{
    m_screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_screen));
}

// Waits up to ten seconds for the page. The final comparison matters when the screen refuses to
// leave the old subtest: the old page is still ready, so readiness alone would pass.
bool TestAdministration::openSubtest(int id)
{
    m_screen->showSubtest(id);
    if (!QTest::qWaitFor([this] { return parts()->isPageReady(); }, 10000))
        return false;
    return m_test->selectedQuestionIndex() == id;
}

// Compares the start of the label, so text after the name does not matter. Gives null when no tab
// fits.
QPushButton* TestAdministration::tab(const QString& text) const
{
    for (QPushButton* button : parts()->tabBar()->findChildren<QPushButton*>()) {
        if (button->text().startsWith(text))
            return button;
    }
    return nullptr;
}

// Answers given in a page go into the record when the examiner goes back to
// the menu, and the page shows them again when the subtest is reopened.
void TestAdministration::answersSurviveLeavingAndReturning()
{
    showScreen();
    // Page 0 of the stack is the menu and page 1 the subtest workspace. A new test has no selected
    // subtest and so starts at the menu.
    QCOMPARE(m_screen->stackedWidget()->currentIndex(), 0);
    QVERIFY(openSubtest(2));
    QCOMPARE(m_screen->stackedWidget()->currentIndex(), 1);
    QTRY_VERIFY(m_screen->titleLabel()->text().contains(QStringLiteral("pseudoslov")));
    js(answerFirstItem(QStringLiteral("dítě četlo pomalu")));
    // At this point the note exists in the page; the click on the menu button below is what moves
    // it into the record.
    QCOMPARE(pageData().value(QStringLiteral("notes")).toString(), QStringLiteral("dítě četlo pomalu"));

    QTest::mouseClick(m_screen->menuButton(), Qt::LeftButton);
    QCOMPARE(m_screen->stackedWidget()->currentIndex(), 0);
    // -1 stands for no open subtest.
    QCOMPARE(m_test->selectedQuestionIndex(), -1);
    QVERIFY(!m_screen->menuView()->title().isEmpty());
    QCOMPARE(m_screen->titleLabel()->text(), m_screen->menuView()->title());
    const QVariantMap stored = m_test->subTest(2)->data().toMap();
    QCOMPARE(stored.value(QStringLiteral("notes")).toString(), QStringLiteral("dítě četlo pomalu"));
    // Answering one item and leaving the rest gives Partial, neither Empty nor Complete.
    QCOMPARE(m_test->subTest(2)->status(), int(SPUSubTest::Partial));
    for (SPUCirclePushButton* button : m_screen->subtestButtons())
        QVERIFY(!button->isChecked());

    // Another subtest in between, opened from its button.
    QTest::mouseClick(m_screen->subtestButtons().at(4), Qt::LeftButton);
    QTRY_VERIFY(parts()->isPageReady());
    // The button list counts from 0 and the subtests from 1, so at(4) opens subtest 5.
    QCOMPARE(m_test->selectedQuestionIndex(), 5);
    QVERIFY(m_screen->subtestButtons().at(4)->isChecked());
    // Empty notes show that the answers of subtest 2 did not carry over into the next page.
    QVERIFY(pageData().value(QStringLiteral("notes")).toString().isEmpty());

    QTest::mouseClick(m_screen->subtestButtons().at(1), Qt::LeftButton);
    QTRY_VERIFY(parts()->isPageReady());
    QCOMPARE(m_test->selectedQuestionIndex(), 2);
    // Reads the visible field itself, while the comparison of "answers" below covers the data the
    // page would hand back. Both must survive the reload.
    QCOMPARE(
        js(QStringLiteral("document.getElementById('notes').value")).toString(), QStringLiteral("dítě četlo pomalu"));
    QCOMPARE(pageData().value(QStringLiteral("answers")), stored.value(QStringLiteral("answers")));
    QVERIFY(m_screen->subtestButtons().at(1)->isChecked());
    QVERIFY(!m_screen->subtestButtons().at(4)->isChecked());

    // Clicking the open subtest's button changes nothing.
    QTest::mouseClick(m_screen->subtestButtons().at(1), Qt::LeftButton);
    // Checked without waiting, because a reload would make the page unready for a moment. A
    // checkable button also switches off on a second click, so the screen has to keep it checked.
    QVERIFY(parts()->isPageReady());
    QVERIFY(m_screen->subtestButtons().at(1)->isChecked());
    QCOMPARE(
        js(QStringLiteral("document.getElementById('notes').value")).toString(), QStringLiteral("dítě četlo pomalu"));
}

// The subtest last open is kept in the test: hiding and showing the screen,
// and reading the test again from disk, return to it with its answers.
void TestAdministration::screenReopensAtTheSubtestLastOpen()
{
    showScreen();
    QVERIFY(openSubtest(11));
    js(answerFirstItem(QStringLiteral("převyprávěl hlavní děj")));
    // Hiding the screen counts as leaving: the answers go into the record and the page is no
    // longer ready, without the menu button being used.
    m_screen->hide();
    QVERIFY(!parts()->isPageReady());
    QCOMPARE(m_test->subTest(11)->data().toMap().value(QStringLiteral("notes")).toString(),
        QStringLiteral("převyprávěl hlavní děj"));

    // What the next sign-in would read.
    std::unique_ptr<SPUTest> reread(
        SPUTest::fromFile(spuApp->testsPath() + QLatin1Char('/') + m_test->guid() + QStringLiteral("/test.json")));
    QVERIFY(reread);
    // This object was built from the file alone and shares nothing with m_test, so the values must
    // have reached the disk.
    QCOMPARE(reread->selectedQuestionIndex(), 11);
    QCOMPARE(reread->subTest(11)->data().toMap().value(QStringLiteral("notes")).toString(),
        QStringLiteral("převyprávěl hlavní děj"));

    // No subtest is asked for here; the screen has to pick number 11 from the test by itself.
    showScreen();
    QCOMPARE(m_screen->stackedWidget()->currentIndex(), 1);
    QTRY_VERIFY(parts()->isPageReady());
    QVERIFY(m_screen->subtestButtons().at(10)->isChecked());
    QCOMPARE(js(QStringLiteral("document.getElementById('notes').value")).toString(),
        QStringLiteral("převyprávěl hlavní děj"));
}

void TestAdministration::buttonsFollowTheSubtestStates()
{
    // Status and colour are picked by the same index % 3, so this array and `colours` must keep
    // the same order. Subtest 1 gives partial and yellow, 2 complete and green, 3 empty and
    // purple.
    const char* const statuses[] = { "empty", "partial", "complete" };
    for (int index = 1; index <= 15; ++index)
        m_test->subTest(index)->setData(
            QVariantMap{ { QStringLiteral("status"), QLatin1String(statuses[index % 3]) } });
    showScreen();
    const QString colours[] = { QStringLiteral("purple"), QStringLiteral("yellow"), QStringLiteral("green") };
    for (int index = 1; index <= 15; ++index) {
        const SPUCirclePushButton* button = m_screen->subtestButtons().at(index - 1);
        QCOMPARE(button->objectName(), QString::number(index));
        QCOMPARE(button->text(), QStringLiteral("%1.").arg(index));
        QVERIFY(button->isCheckable());
        const QString colour = colours[index % 3];
        // QPixmap has no comparison operator, so the pictures are compared as images.
        QCOMPARE(button->backGroundBitmap().toImage(),
            QPixmap(QStringLiteral(":/Images/Images/quest_%1.png").arg(colour)).toImage());
        if (m_test->subTest(index)->hasSound()) {
            QCOMPARE(button->speakerBitmap().toImage(),
                QPixmap(QStringLiteral(":/Images/Images/sound_%1.png").arg(colour)).toImage());
        } else {
            QVERIFY(button->speakerBitmap().isNull());
        }
    }
    // The buttons are named by subtest number, which leaves "0" for the menu.
    QCOMPARE(m_screen->menuButton()->objectName(), QStringLiteral("0"));
    QVERIFY(!m_screen->menuButton()->isCheckable());

    // Answering subtest 3 (with a sound) to the end turns it green.
    QVERIFY(openSubtest(3));
    // 3 % 3 is 0, so this subtest was stored as empty; opening its page must not change that.
    QCOMPARE(m_test->subTest(3)->status(), int(SPUSubTest::Empty));
    // Fills each item's field, with 1 where a number is expected, and clicks its first enabled
    // point or option. Setting a value from a script raises no input event, so oninput() is called
    // by hand; otherwise the page would not notice the text.
    js(QStringLiteral(R"((function () {
        var items = document.querySelectorAll('.spu-item');
        for (var i = 0; i < items.length; ++i) {
            var f = items[i].querySelector('.spu-field');
            if (f) { f.value = f.className.indexOf('spu-number') >= 0 ? '1' : 'ano'; f.oninput(); }
            var b = items[i].querySelector('.spu-pt:not([disabled]), .spu-option:not([disabled])');
            if (b) b.click();
        }
    })();)"));
    QCOMPARE(pageData().value(QStringLiteral("status")).toString(), QStringLiteral("complete"));
    // Takes the answers into the record while the page stays open, so the button must change
    // colour without leaving the subtest.
    m_screen->saveSubtestData();
    QCOMPARE(m_test->subTest(3)->status(), int(SPUSubTest::Complete));
    const SPUCirclePushButton* third = m_screen->subtestButtons().at(2);
    QCOMPARE(third->backGroundBitmap().toImage(), QPixmap(QStringLiteral(":/Images/Images/quest_green.png")).toImage());
    QCOMPARE(third->speakerBitmap().toImage(), QPixmap(QStringLiteral(":/Images/Images/sound_green.png")).toImage());
}

// Each row gives a test status, the suffix expected in the page's body class, and whether the
// first click brings up the closed-test message.
void TestAdministration::pageModeFollowsTheTestStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("closedBox");
    QTest::newRow("new") << int(SPUTest::New) << "admin" << false;
    QTest::newRow("ongoing") << int(SPUTest::Ongoing) << "admin" << false;
    QTest::newRow("to check") << int(SPUTest::ToCheck) << "check" << false;
    QTest::newRow("closed") << int(SPUTest::Finished) << "readonly" << true;
    QTest::newRow("sent") << int(SPUTest::Archived) << "readonly" << true;
}

// Administration mode for new and ongoing tests, checking for a test to
// check, read-only for closed ones, whose page tells so on the first click.
void TestAdministration::pageModeFollowsTheTestStatus()
{
    QFETCH(int, status);
    QFETCH(QString, mode);
    QFETCH(bool, closedBox);
    // Stored before the page loads, so the note has to appear in every mode, also where it cannot
    // be edited.
    m_test->subTest(4)->setData(QVariantMap{ { QStringLiteral("status"), QStringLiteral("partial") },
        { QStringLiteral("notes"), QStringLiteral("uložená poznámka") } });
    m_test->setStatus(status);
    showScreen();
    QVERIFY(openSubtest(4));
    QVERIFY(js(QStringLiteral("document.body.className")).toString().contains(QStringLiteral("mode-") + mode));
    QCOMPARE(
        js(QStringLiteral("document.getElementById('notes').value")).toString(), QStringLiteral("uložená poznámka"));
    // The flag tells that the next click on the view will show the message.
    QCOMPARE(parts()->testView()->clickNotification(), closedBox);

    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("OK"));
    QTest::mouseClick(parts()->testView(), Qt::LeftButton, {}, QPoint(200, 200));
    if (closedBox) {
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(answerer.text(), QStringLiteral("Uzavřený test"));
        QCOMPARE(answerer.title(), QString());
        // The flag is cleared by the first click, so the examiner is told once and not at each
        // click.
        QVERIFY(!parts()->testView()->clickNotification());
    } else {
        // Gives a dialog that should not exist the chance to open before its absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(!answerer.answered());
    }
}

// Tests both ends of the valid range, 1 and 15, the numbers just outside it, and a negative one.
void TestAdministration::menuPageOpensSubtests_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("opens");
    QTest::newRow("first") << 1 << true;
    QTest::newRow("last") << 15 << true;
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("sixteen") << 16 << false;
    QTest::newRow("negative") << -3 << false;
}

// The menu page's entries call the bridge; an id outside the battery opens
// nothing and changes nothing.
void TestAdministration::menuPageOpensSubtests()
{
    QFETCH(int, id);
    QFETCH(bool, opens);
    // This data acts as a witness: it must be the same at the end, even in the row that opens
    // subtest 1 itself.
    m_test->subTest(1)->setData(QVariantMap{ { QStringLiteral("status"), QStringLiteral("partial") } });
    showScreen();
    QWebFrame* menu = m_screen->menuView()->page()->mainFrame();
    // Waits for the last entry, since the bridge call below needs a loaded menu page.
    QTRY_VERIFY(!menu->findFirstElement(QStringLiteral("#subtest-15")).isNull());
    QTRY_VERIFY(!m_screen->menuView()->title().isEmpty());
    QTRY_COMPARE(m_screen->titleLabel()->text(), m_screen->menuView()->title());
    const QVariant before = m_test->subTest(1)->data();

    menu->evaluateJavaScript(QStringLiteral("spuBridge.showSubtest(%1);").arg(id));
    if (opens) {
        QTRY_VERIFY(parts()->isPageReady());
        QCOMPARE(m_test->selectedQuestionIndex(), id);
        QCOMPARE(m_screen->stackedWidget()->currentIndex(), 1);
        QVERIFY(m_screen->subtestButtons().at(id - 1)->isChecked());
    } else {
        QCoreApplication::processEvents();
        // A refused id leaves no trace: no selected subtest, the menu still in front, no subtest
        // in the workspace and no checked button.
        QCOMPARE(m_test->selectedQuestionIndex(), -1);
        QCOMPARE(m_screen->stackedWidget()->currentIndex(), 0);
        QVERIFY(!parts()->subTest());
        for (const SPUCirclePushButton* button : m_screen->subtestButtons())
            QVERIFY(!button->isChecked());
    }
    QCOMPARE(m_test->subTest(1)->data(), before);

    // A real click on an entry of the page.
    menu->evaluateJavaScript(QStringLiteral("document.getElementById('subtest-6').click();"));
    // In the rows that opened a subtest the menu page is hidden by now. The click still works
    // because it is made by a script inside that page.
    QTRY_VERIFY(parts()->isPageReady());
    QCOMPARE(m_test->selectedQuestionIndex(), 6);
}

// A test page without the timer functions (and without subtest data) is
// left at once, asks nothing and keeps the stored data.
void TestAdministration::pageWithoutTimerFunctionsNeverBlocks()
{
    const QString page = spuApp->subtestsPath() + QStringLiteral("/main/06a-main.html");
    const QString saved = page + QStringLiteral(".orig");
    QVERIFY(QFile::rename(page, saved));
    // Puts the real page back even when a check fails and returns early; the other tests use the
    // same folder. The replacement is removed first because QFile::rename() does not overwrite.
    const auto restore = qScopeGuard([&] {
        QFile::remove(page);
        QFile::rename(saved, page);
    });
    QFile plain(page);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("<html><head><title>Bez skriptu</title></head><body><p>Prostá stránka.</p></body></html>");
    // Closing writes the buffered text out, so the view cannot load an unfinished page.
    plain.close();
    const QVariantMap data{ { QStringLiteral("status"), QStringLiteral("partial") },
        { QStringLiteral("notes"), QStringLiteral("dřívější") } };
    m_test->subTest(6)->setData(data);

    showScreen();
    // Stands ready to answer "Zpět" to a question that should not come. If one did, answered()
    // would turn true and subtest 6 would not be left.
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("Zpět"));
    QVERIFY(openSubtest(6));
    QTRY_COMPARE(m_screen->titleLabel()->text(), QStringLiteral("Bez skriptu"));
    // The page defines none of the functions these calls rely on, so they must return without
    // effect.
    parts()->startTimer(0);
    parts()->stopTimers();
    // True means that the subtest may be left.
    QVERIFY(m_screen->askAboutTimers());
    QVERIFY(openSubtest(7));
    QCoreApplication::processEvents();
    QVERIFY(!answerer.answered());
    // The page returns no data. The stored map must stay as it was and not be replaced by an empty
    // one.
    QCOMPARE(m_test->subTest(6)->data().toMap(), data);
}

// An empty answer stands for the Escape key, which must have the same result as "Zpět": staying,
// with the timer running.
void TestAdministration::runningTimerWhenLeaving_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<bool>("keepsRunning");
    QTest::newRow("stop") << "Zastavit" << true << false;
    QTest::newRow("let run") << "Nechat běžet" << true << true;
    QTest::newRow("back") << "Zpět" << false << true;
    QTest::newRow("escape") << "" << false << true;
}

// Leaving a subtest with a running timer asks first; a timer left running
// keeps its start time in the record.
void TestAdministration::runningTimerWhenLeaving()
{
    QFETCH(QString, answer);
    QFETCH(bool, leaves);
    QFETCH(bool, keepsRunning);
    showScreen();
    QVERIFY(openSubtest(1));
    clickInPage(QStringLiteral("#timer-0 .spu-timer-start"));
    QVERIFY(pageTimerRunning());

    // Prepared before the click, because the question holds up mouseClick() until it is answered.
    ModalAnswerer answerer;
    if (answer.isEmpty())
        answerer.pressEscape();
    else
        answerer.clickButton(answer);
    QTest::mouseClick(m_screen->menuButton(), Qt::LeftButton);
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.title(), QStringLiteral("Časomíra stále běží"));
    QCOMPARE(answerer.text(),
        QStringLiteral("Běžící časomíra pokračuje v měření i po odchodu z testu, ale nedbá na uplynutí případného "
                       "limitu. Chcete ji nyní zastavit?"));
    QCOMPARE(answerer.icon(), int(QMessageBox::Question));
    QCOMPARE(answerer.buttonRole(QStringLiteral("Zastavit")), int(QMessageBox::YesRole));
    QCOMPARE(answerer.buttonRole(QStringLiteral("Nechat běžet")), int(QMessageBox::NoRole));
    // As the single button with the reject role, this is the one QMessageBox uses for Escape,
    // which is why the "escape" row matches "back".
    QCOMPARE(answerer.buttonRole(QStringLiteral("Zpět")), int(QMessageBox::RejectRole));

    if (leaves) {
        QCOMPARE(m_screen->stackedWidget()->currentIndex(), 0);
        QCOMPARE(m_test->selectedQuestionIndex(), -1);
        const QVariantMap timer = m_test->subTest(1)
                                      ->data()
                                      .toMap()
                                      .value(QStringLiteral("timers"))
                                      .toMap()
                                      .value(QStringLiteral("time"))
                                      .toMap();
        // A stored start time marks a running timer. For "let run" keepsRunning is true, so
        // isEmpty() must be false; for "stop" it must be true.
        QCOMPARE(timer.value(QStringLiteral("startTime")).toString().isEmpty(), !keepsRunning);
    } else {
        QCOMPARE(m_screen->stackedWidget()->currentIndex(), 1);
        QCOMPARE(m_test->selectedQuestionIndex(), 1);
        QVERIFY(m_screen->subtestButtons().at(0)->isChecked());
        QVERIFY(pageTimerRunning());
        // Staying also holds when another subtest was chosen.
        ModalAnswerer again;
        again.clickButton(QStringLiteral("Zpět"));
        // at(8) asks for subtest 9. The click itself checks that button, so after "Zpět" the
        // screen has to uncheck it and keep button 1 checked.
        QTest::mouseClick(m_screen->subtestButtons().at(8), Qt::LeftButton);
        QVERIFY(again.answered());
        QCOMPARE(m_test->selectedQuestionIndex(), 1);
        QVERIFY(m_screen->subtestButtons().at(0)->isChecked());
        QVERIFY(!m_screen->subtestButtons().at(8)->isChecked());
        QVERIFY(pageTimerRunning());
    }
}

// The rows differ in which timer runs after the question: refusing keeps the first, agreeing stops
// it and starts the second. No row expects both.
void TestAdministration::secondTimer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("firstRuns");
    QTest::addColumn<bool>("secondRuns");
    QTest::newRow("back") << "Zpět" << true << false;
    QTest::newRow("escape") << "" << true << false;
    QTest::newRow("stop the other") << "Zastavit druhou časomíru" << false << true;
}

// Only one timer runs at a time.
void TestAdministration::secondTimer()
{
    QFETCH(QString, answer);
    QFETCH(bool, firstRuns);
    QFETCH(bool, secondRuns);
    showScreen();
    QVERIFY(openSubtest(7));
    ModalAnswerer none;
    // With no other timer running, the first one starts without a question.
    clickInPage(QStringLiteral("#timer-0 .spu-timer-start"));
    QCoreApplication::processEvents();
    QVERIFY(!none.answered());
    // Subtest 7 holds two timers, "copy" at position 0 and "transcription" at position 1. A start
    // time that is not empty shows which of them runs.
    QVERIFY(!pageTimer(QStringLiteral("copy")).value(QStringLiteral("startTime")).toString().isEmpty());

    ModalAnswerer answerer;
    if (answer.isEmpty())
        answerer.pressEscape();
    else
        answerer.clickButton(answer);
    clickInPage(QStringLiteral("#timer-1 .spu-timer-start"));
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.title(), QStringLiteral("Časomíra"));
    QCOMPARE(answerer.text(), QStringLiteral("Časomíra stále běží. Chcete běžící časomíru zastavit?"));
    QCOMPARE(answerer.icon(), int(QMessageBox::Question));
    QCOMPARE(answerer.buttonTexts().size(), 2);
    QCOMPARE(answerer.buttonRole(QStringLiteral("Zpět")), int(QMessageBox::RejectRole));
    QCOMPARE(answerer.buttonRole(QStringLiteral("Zastavit druhou časomíru")), int(QMessageBox::AcceptRole));
    // Reads the state back from the page. In the "stop the other" row "copy" must have lost its
    // start time and "transcription" gained one.
    QCOMPARE(!pageTimer(QStringLiteral("copy")).value(QStringLiteral("startTime")).toString().isEmpty(), firstRuns);
    QCOMPARE(!pageTimer(QStringLiteral("transcription")).value(QStringLiteral("startTime")).toString().isEmpty(),
        secondRuns);
}

// The limit of this timer is 120, so 40 can be resumed and 120 can only be reset. Closing the menu
// leaves the value alone. After a resume the value is read at once, so it is still 40.
void TestAdministration::timerMenu_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<int>("valueAfter");
    QTest::newRow("below limit, resume") << 40 << QStringList{ "Pokračovat", "Vynulovat" } << "Pokračovat" << true
                                         << 40;
    QTest::newRow("below limit, reset") << 40 << QStringList{ "Pokračovat", "Vynulovat" } << "Vynulovat" << false << 0;
    QTest::newRow("at limit") << 120 << QStringList{ "Vynulovat" } << "Vynulovat" << false << 0;
    QTest::newRow("menu closed") << 120 << QStringList{ "Vynulovat" } << "" << false << 120;
}

// During an administration a click on a timer offers to resume it (unless
// it reached its limit) or to reset it.
void TestAdministration::timerMenu()
{
    QFETCH(int, value);
    QFETCH(QStringList, offered);
    QFETCH(QString, choice);
    QFETCH(bool, runs);
    QFETCH(int, valueAfter);
    // An empty start time stores the timer as stopped, so loading the page does not set it going.
    m_test->subTest(13)->setData(QVariantMap{ { QStringLiteral("status"), QStringLiteral("partial") },
        { QStringLiteral("timers"),
            QVariantMap{ { QStringLiteral("time"),
                QVariantMap{ { QStringLiteral("value"), value }, { QStringLiteral("startTime"), QString() } } } } } });
    showScreen();
    QVERIFY(openSubtest(13));
    QCOMPARE(pageTimer(QStringLiteral("time")).value(QStringLiteral("value")).toInt(), value);

    PopupAnswerer popup(choice);
    clickInPage(QStringLiteral("#timer-0 .spu-timer-display"));
    QVERIFY(popup.answered);
    QCOMPARE(popup.title, QStringLiteral("Časomíra"));
    QCOMPARE(popup.actions, offered);
    // Each action carries the position of the clicked timer, here 0 for #timer-0, so the screen
    // knows which timer the choice is for.
    for (int index : popup.indexes)
        QCOMPARE(index, 0);
    QCOMPARE(pageTimerRunning(), runs);
    QCOMPARE(pageTimer(QStringLiteral("time")).value(QStringLiteral("value")).toInt(), valueAfter);
}

// While checking, a click on a timer opens the correction dialog; the value
// entered goes to the page, and accepting an hour-long value unchanged
// keeps it whole.
void TestAdministration::timerCorrectionWhileChecking()
{
    m_test->setStatus(SPUTest::ToCheck);
    // 3725 seconds are 1:02:05. The dialog shows just "02:05", so taking the value from the
    // visible field alone would turn it into 125.
    m_test->subTest(1)->setData(QVariantMap{ { QStringLiteral("status"), QStringLiteral("partial") },
        { QStringLiteral("timers"),
            QVariantMap{ { QStringLiteral("time"),
                QVariantMap{ { QStringLiteral("value"), 3725 }, { QStringLiteral("startTime"), QString() } } } } } });
    showScreen();
    QVERIFY(openSubtest(1));

    ModalAnswerer unchanged;
    QString shown;
    // The handler runs while the dialog is open. `shown` is captured by reference and can be read
    // once the click below has returned.
    unchanged.handle([&shown](QWidget* dialog) {
        shown = dialog->findChild<QTimeEdit*>("timeEdit")->text();
        static_cast<QDialog*>(dialog)->accept();
    });
    clickInPage(QStringLiteral("#timer-0 .spu-timer-display"));
    QVERIFY(unchanged.answered());
    QCOMPARE(unchanged.title(), QStringLiteral("Časomíra"));
    QVERIFY(!(unchanged.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(shown, QStringLiteral("02:05"));
    // Accepting without an edit must keep the hidden hour.
    QCOMPARE(pageTimer(QStringLiteral("time")).value(QStringLiteral("value")).toInt(), 3725);

    ModalAnswerer corrected;
    corrected.handle([](QWidget* dialog) {
        dialog->findChild<QTimeEdit*>("timeEdit")->setTime(QTime(0, 1, 30));
        static_cast<QDialog*>(dialog)->accept();
    });
    clickInPage(QStringLiteral("#timer-0 .spu-timer-display"));
    QVERIFY(corrected.answered());
    // One minute and thirty seconds reach the page as 90; the hour of the old value is gone
    // because the time was really edited.
    QCOMPARE(pageTimer(QStringLiteral("time")).value(QStringLiteral("value")).toInt(), 90);

    ModalAnswerer cancelled;
    cancelled.handle([](QWidget* dialog) {
        dialog->findChild<QTimeEdit*>("timeEdit")->setTime(QTime(0, 5, 0));
        static_cast<QDialog*>(dialog)->reject();
    });
    clickInPage(QStringLiteral("#timer-0 .spu-timer-display"));
    QVERIFY(cancelled.answered());
    // The field held five minutes when the dialog was rejected, yet the page keeps the 90 from
    // before.
    QCOMPARE(pageTimer(QStringLiteral("time")).value(QStringLiteral("value")).toInt(), 90);
    QVERIFY(!pageTimerRunning());
}

// The key tab follows the key page's existence; the page's key links open
// the key pane.
void TestAdministration::keyPane()
{
    showScreen();
    QVERIFY(openSubtest(4));
    // Confirms the starting condition: subtest 4 has no key page. Should one be added to the
    // battery, this line fails and explains why the next check no longer fits.
    QVERIFY(!QFile::exists(spuApp->subtestsPath() + QStringLiteral("/key/04-key.html")));
    QVERIFY(!tab(QStringLiteral("Klíč"))->isEnabled());

    QVERIFY(openSubtest(10));
    QPushButton* keyTab = tab(QStringLiteral("Klíč"));
    QVERIFY(keyTab->isEnabled());
    QVERIFY(!parts()->keyPane()->isVisible());
    // The link sits in item 2 and must bring the key page to the fragment "q2", not just open the
    // pane.
    clickInPage(QStringLiteral("#item-2 .spu-keylink"));
    QVERIFY(parts()->keyPane()->isVisible());
    QVERIFY(keyTab->isChecked());
    QWebView* keyView = parts()->keyPane()->findChild<QWebView*>("webView");
    // The pane is visible at once, but its page loads afterwards, so the address is polled.
    QTRY_COMPARE(keyView->url().fragment(), QStringLiteral("q2"));

    // Opening the instructions closes the key pane and unchecks its tab. A second click on the
    // same tab closes the pane again.
    QTest::mouseClick(tab(QStringLiteral("Instrukce")), Qt::LeftButton);
    QVERIFY(parts()->instructionsPane()->isVisible());
    QVERIFY(!parts()->keyPane()->isVisible());
    QVERIFY(!keyTab->isChecked());
    QTest::mouseClick(tab(QStringLiteral("Instrukce")), Qt::LeftButton);
    QVERIFY(!parts()->instructionsPane()->isVisible());
}

// The interim results come from the protocol page with the answers given
// so far.
void TestAdministration::interimResults()
{
    showScreen();
    QVERIFY(openSubtest(2));
    js(answerFirstItem(QStringLiteral("mezivýsledek")));
    // Opening the results saves the open page first; otherwise the protocol would be computed from
    // older answers.
    QTest::mouseClick(tab(QStringLiteral("Mezivýsledky")), Qt::LeftButton);
    QVERIFY(parts()->resultsPane()->isVisible());
    QVERIFY(tab(QStringLiteral("Mezivýsledky"))->isChecked());
    // The page's answers went into the record first.
    QCOMPARE(
        m_test->subTest(2)->data().toMap().value(QStringLiteral("notes")).toString(), QStringLiteral("mezivýsledek"));
    QWebFrame* results = parts()->resultsPane()->findChild<QWebView*>("webView")->page()->mainFrame();
    // A script fills the content after the page has loaded, so both checks are repeated until the
    // text is there and no longer says that results are unavailable.
    QTRY_VERIFY(!results->findFirstElement(QStringLiteral("#content")).toPlainText().isEmpty());
    QTRY_VERIFY(!results->findFirstElement(QStringLiteral("#content"))
                     .toPlainText()
                     .contains(QStringLiteral("nejsou k dispozici")));

    QTest::mouseClick(tab(QStringLiteral("Mezivýsledky")), Qt::LeftButton);
    QVERIFY(!parts()->resultsPane()->isVisible());

    // Without the protocol page the tab is checked but no pane opens.
    const QString protocol = dataFolderPath() + QStringLiteral("/protocol.html");
    QVERIFY(QFile::rename(protocol, protocol + QStringLiteral(".orig")));
    // Created after the rename has succeeded, and run on every way out, so that later tests find
    // the protocol page again.
    const auto restore = qScopeGuard([&] { QFile::rename(protocol + QStringLiteral(".orig"), protocol); });
    QTest::mouseClick(tab(QStringLiteral("Mezivýsledky")), Qt::LeftButton);
    QVERIFY(tab(QStringLiteral("Mezivýsledky"))->isChecked());
    QVERIFY(!parts()->resultsPane()->isVisible());
}

// While a page is open, changed answers reach "test.json" within a few
// seconds and after a bridge call; an unchanged page writes nothing.
void TestAdministration::autosaveWritesChangedAnswersOnly()
{
    showScreen();
    QVERIFY(openSubtest(8));
    // Created after the subtest was opened, so that saves made while opening are not counted.
    QSignalSpy saved(parts(), &SPUTestPartsWidget::answersSaved);
    QVERIFY(subtestOnDisk(m_test->guid(), 8).isEmpty());
    // Opening the subtest already wrote the test file with the new selection, although there are
    // no answers for it yet.
    QCOMPARE(readTestFile(m_test->guid()).value(QStringLiteral("selectedQuestionIndex")).toInt(), 8);

    js(answerFirstItem(QStringLiteral("rozložil správně")));
    // Polls the file and not the record, for up to three intervals, because the write comes from a
    // timer that may have just fired before the answer was given.
    QTRY_COMPARE_WITH_TIMEOUT(subtestOnDisk(m_test->guid(), 8).value(QStringLiteral("notes")).toString(),
        QStringLiteral("rozložil správně"), 3 * SPUTestPartsWidget::autosaveInterval);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(m_test->subTest(8)->status(), int(SPUSubTest::Partial));
    QVERIFY(m_screen->subtestButtons().at(7)->backGroundBitmap().toImage()
        == QPixmap(QStringLiteral(":/Images/Images/quest_yellow.png")).toImage());

    // Nothing changed: reading the page again writes nothing.
    QVERIFY(parts()->autosave());
    QVERIFY(parts()->autosave());
    QCOMPARE(saved.count(), 1);

    // A bridge call (here the page's key link) writes at once.
    js(QStringLiteral(
        "document.getElementById('notes').value = 'po volání'; document.getElementById('notes').oninput();"));
    clickInPage(QStringLiteral("#item-1 .spu-keylink"));
    QVERIFY(parts()->keyPane()->isVisible());
    // Checked without waiting: the save belongs to the bridge call and does not depend on the
    // interval.
    QCOMPARE(saved.count(), 2);
    QCOMPARE(subtestOnDisk(m_test->guid(), 8).value(QStringLiteral("notes")).toString(), QStringLiteral("po volání"));

    // A closed test's page is never written.
    m_screen->hide();
    m_test->setStatus(SPUTest::Finished);
    spuApp->testManager()->saveTest(m_test);
    showScreen();
    QTRY_VERIFY(parts()->isPageReady());
    saved.clear();
    js(answerFirstItem(QStringLiteral("nelze")));
    // False here tells that the page is not one to be saved, unlike the true for unchanged answers
    // above.
    QVERIFY(!parts()->autosave());
    QCOMPARE(saved.count(), 0);
}

// A running timer does not make every interval write, and it is written
// with its start time.
void TestAdministration::autosaveKeepsRunningTimersByStartTime()
{
    showScreen();
    // A page whose data holds nothing derived from the running time.
    QVERIFY(openSubtest(10));
    QSignalSpy saved(parts(), &SPUTestPartsWidget::answersSaved);
    clickInPage(QStringLiteral("#timer-0 .spu-timer-start"));
    // Starting a timer goes through the bridge, so its start time is on disk before the first
    // interval ends.
    QCOMPARE(saved.count(), 1);
    const QVariantMap onDisk = subtestOnDisk(m_test->guid(), 10)
                                   .value(QStringLiteral("timers"))
                                   .toMap()
                                   .value(QStringLiteral("reading"))
                                   .toMap();
    const QDateTime start = QDateTime::fromString(onDisk.value(QStringLiteral("startTime")).toString(), Qt::ISODate);
    QVERIFY(start.isValid());
    // The stored time has whole seconds and the steps between take a moment, hence the tolerance
    // of two seconds.
    QVERIFY(qAbs(start.secsTo(QDateTime::currentDateTime())) <= 2);
    // The timer's value grows; the answers to write do not.
    const int value = pageTimer(QStringLiteral("reading")).value(QStringLiteral("value")).toInt();
    // Waits until the displayed value has really grown by two, so that the following autosave
    // meets a page whose timer has moved on.
    QTRY_VERIFY(pageTimer(QStringLiteral("reading")).value(QStringLiteral("value")).toInt() >= value + 2);
    QVERIFY(parts()->autosave());
    // Counting the growing value as a change would write the file at every interval. The start
    // time is enough to work out the value later.
    QCOMPARE(saved.count(), 1);
    // Stopping it is a change.
    clickInPage(QStringLiteral("#timer-0 .spu-timer-stop"));
    QVERIFY(parts()->autosave());
    QCOMPARE(saved.count(), 2);
    // The empty start time on disk marks the timer as stopped, so it will not go on running when
    // the subtest is reopened.
    QVERIFY(subtestOnDisk(m_test->guid(), 10)
                .value(QStringLiteral("timers"))
                .toMap()
                .value(QStringLiteral("reading"))
                .toMap()
                .value(QStringLiteral("startTime"))
                .toString()
                .isEmpty());
}

// A write that fails is reported once, the answers stay in the record, and
// the next interval after the disk is usable again writes them.
void TestAdministration::failedSavesAreReportedAndAnswersKept()
{
    showScreen();
    QVERIFY(openSubtest(9));
    // A folder where the file must go: the write fails also for root.
    const QString file = spuApp->testsPath() + QLatin1Char('/') + m_test->guid() + QStringLiteral("/test.json");
    QVERIFY(QFile::remove(file));
    // The inner folder keeps the blocking one from being empty, so it cannot simply be replaced by
    // a file of that name either.
    QVERIFY(QDir().mkpath(file + QStringLiteral("/blocked")));

    ModalAnswerer answerer;
    // The same answerer has to close the second report further down, and its count shows how many
    // there were.
    answerer.setRepeating(true);
    answerer.clickButton(QStringLiteral("OK"));
    js(answerFirstItem(QStringLiteral("diktát dopsán")));
    QTRY_VERIFY_WITH_TIMEOUT(answerer.answered(), 3 * SPUTestPartsWidget::autosaveInterval);
    QVERIFY(answerer.text().startsWith(QStringLiteral("Odpovědi se nepodařilo uložit na disk.")));
    QVERIFY(answerer.text().contains(QStringLiteral("zůstávají v programu")));
    // The answers are in the record although the write failed, so nothing is lost while the
    // program runs.
    QCOMPARE(
        m_test->subTest(9)->data().toMap().value(QStringLiteral("notes")).toString(), QStringLiteral("diktát dopsán"));
    // Reported once, not at every further attempt.
    QVERIFY(!parts()->autosave());
    // Each attempt still returns false; just the message is held back.
    QVERIFY(!parts()->autosave());
    QCoreApplication::processEvents();
    QCOMPARE(answerer.answerCount(), 1);

    // Leaving the subtest reports again: the examiner acts now.
    QVERIFY(openSubtest(10));
    QTRY_COMPARE(answerer.answerCount(), 2);
    QCOMPARE(
        m_test->subTest(9)->data().toMap().value(QStringLiteral("notes")).toString(), QStringLiteral("diktát dopsán"));

    QVERIFY(QDir(file).removeRecursively());
    // Nobody touches the page after the folder is gone. The next interval has to write the waiting
    // answers of subtest 9 by itself, although subtest 10 is open now.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).isFile(), 3 * SPUTestPartsWidget::autosaveInterval);
    QCOMPARE(
        subtestOnDisk(m_test->guid(), 9).value(QStringLiteral("notes")).toString(), QStringLiteral("diktát dopsán"));
    // The successful write brings no further message.
    QCOMPARE(answerer.answerCount(), 2);
}

// Web and mail links must be handed on; the third row has a scheme that must not leave the
// program.
void TestAdministration::externalLinks_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opened");
    QTest::newRow("web") << "https://www.velmora.example/pomoc" << true;
    QTest::newRow("mail") << "mailto:podpora@velmora.example" << true;
    QTest::newRow("other scheme") << "smb://server/share/run.exe" << false;
}

// A web or mail link in the test page goes to the desktop and the page
// stays; other schemes are not handed on.
void TestAdministration::externalLinks()
{
    QFETCH(QString, href);
    QFETCH(bool, opened);
    UrlRecorder recorder;
    const QString scheme = QUrl(href).scheme();
    // Sends addresses of this scheme to the recorder, so no browser or mail program starts. The
    // refused scheme is registered too; otherwise a link wrongly handed on would go unnoticed.
    QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    // The recorder is a local object. This guard is declared after it and so runs before it is
    // destroyed, leaving no handler that points to it.
    const auto unset = qScopeGuard([&] { QDesktopServices::unsetUrlHandler(scheme); });
    showScreen();
    QVERIFY(openSubtest(5));
    const QUrl page = parts()->testView()->url();
    // Adds a link to the open page. The address is written as a JSON array with one string and the
    // two brackets are cut off, which leaves a quoted and escaped script string: ["mailto:x"]
    // becomes "mailto:x".
    js(QStringLiteral("(function (h) { var a = document.createElement('a'); a.id = 'outside'; a.href = h; "
                      "a.appendChild(document.createTextNode('odkaz')); document.body.appendChild(a); })(%1);")
            .arg(
                QString::fromUtf8(QJsonDocument(QJsonArray{ href }).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
    clickInPage(QStringLiteral("#outside"));
    QCoreApplication::processEvents();
    // Exactly one address is expected for an allowed scheme and an empty list for the other.
    QCOMPARE(recorder.urls, opened ? QList<QUrl>{ QUrl(href) } : QList<QUrl>{});
    // Following the link inside the view would replace the test page and the answers in it.
    QCOMPARE(parts()->testView()->url(), page);
    QVERIFY(parts()->isPageReady());
}

// The class with Q_OBJECT is declared in this .cpp file, so the generated moc code has to be
// included at its end, after the class definition.
KORVAN_TEST_MAIN(TestAdministration)
#include "tst_administration.moc"
