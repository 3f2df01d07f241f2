// The page bridge "spuBridge": how script values from a page become the
// arguments of its signals, and that a page reaches only the signals its
// view connected. Pages come from the data archive, unpacked as at sign-in,
// and run in the real web engine.

#include "KorvanTestMain.h"
#include "SPUApplication.h"
#include "SPUJavaScriptOperations.h"
#include "SPUTestManager.h"
#include "SPUWebPage.h"

#include <QPointer>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebView>

namespace {

// A view showing one page of the battery with the bridge offered the way
// the program offers it, connected to this view's own receivers only.
struct BridgedView
{
    // Decides which signals get a receiver: Menu listens to showSubtest, Test to showTimer,
    // startTimer and showKey.
    enum Kind { Menu, Test };

    BridgedView(Kind kind)
        : kind(kind)
    {
        // Comes before the first use of view.page(), because the viewport size and the frame
        // connection below belong to the page the view has at that moment.
        SPUWebPage::attachTo(&view);
        view.resize(1000, 700);
        // No test shows the view, so the page gets its layout size directly. The element positions
        // compared later depend on that layout.
        view.page()->setViewportSize(view.size());
        // The engine emits this whenever it resets a frame's script environment, before the page's
        // own scripts run. Objects added earlier are lost then, so the bridge is added and
        // connected again each time. The connection has to exist before the first load.
        QObject::connect(view.page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, &owner, [this] {
            bridge = SPUJavaScriptOperations::addToFrame(view.page()->mainFrame(), &owner);
            ++bridgesOffered;
            // The constructor's parameter hides the member of the same name and is not captured,
            // so the member has to be reached through this.
            if (this->kind == Menu) {
                QObject::connect(bridge, qOverload<int>(&SPUJavaScriptOperations::showSubtest), &owner,
                    [this](int id) { subtests << id; });
            } else {
                QObject::connect(bridge, &SPUJavaScriptOperations::showTimer, &owner,
                    [this](QPoint pos, int index, double value, QString type, double target) {
                        // Tests read this list by position: 0 is the point, 1 the index, 2 the
                        // value, 3 the type and 4 the target.
                        timers << QVariantList{ pos, index, value, type, target };
                    });
                QObject::connect(
                    bridge, &SPUJavaScriptOperations::startTimer, &owner, [this](int index) { starts << index; });
                QObject::connect(
                    bridge, qOverload<int>(&SPUJavaScriptOperations::showKey), &owner, [this](int id) { keys << id; });
            }
        });
    }

    // The path is appended as it is, so it must begin with a slash. The result is false both when
    // no answer comes within ten seconds and when the engine reports a failed load. The spy is
    // made before the load starts so that it cannot miss the signal.
    bool load(const QString& relativePath)
    {
        QSignalSpy loaded(&view, &QWebView::loadFinished);
        view.load(QUrl::fromLocalFile(spuApp->subtestsPath() + relativePath));
        return loaded.wait(10000) && loaded.first().first().toBool();
    }

    // Runs the script synchronously. Signals raised by it have filled the lists below when it
    // returns, so tests compare them without waiting.
    QVariant js(const QString& script) { return view.page()->mainFrame()->evaluateJavaScript(script); }
    // Adds up all four lists, so a result of 0 means that no connected signal arrived, whatever
    // its kind.
    int received() const { return subtests.size() + timers.size() + starts.size() + keys.size(); }

    Kind kind;
    // Parent of the bridges and context of the connections. Members are destroyed in reverse
    // order, so the view goes first and the owner, with its bridges, after it.
    QObject owner;
    QWebView view;
    // Refers to the bridge offered last and turns null by itself when that object is deleted.
    QPointer<SPUJavaScriptOperations> bridge;
    int bridgesOffered = 0;
    QList<int> subtests;
    QList<QVariantList> timers;
    QList<int> starts;
    QList<int> keys;
};

} // namespace

class tst_PageBridge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void timerPosition_data();
    void timerPosition();
    void indexes_data();
    void indexes();

    void menuPageOpensSubtests();
    void testPageReportsTimersAndKeys();
    void signalsReachOnlyTheConnectingView();
    void everyLoadGetsAFreshBridge();
};

// When a check fails here, the test framework skips the other tests, so missing pages show up as
// one failure.
void tst_PageBridge::initTestCase()
{
    QVERIFY(spuApp->testManager()->unpackData());
    QVERIFY(QFile::exists(spuApp->subtestsPath() + QStringLiteral("/main/00a-main.html")));
}

void tst_PageBridge::timerPosition_data()
{
    // The rectangle is script source pasted into the call, which lets a row pass undefined or NaN.
    // The expected point is x plus half the width and y plus the height: 100 + 30 = 130 and 40 +
    // 20 = 60 in the first row.
    QTest::addColumn<QString>("rect");
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("whole numbers") << "{x: 100, y: 40, width: 60, height: 20}" << QPoint(130, 60);
    QTest::newRow("odd width: half a pixel dropped") << "{x: 10, y: 5, width: 7, height: 3}" << QPoint(13, 8);
    // The sums are 13.45 and 21.2. Truncating each member before adding would give 12 and 20
    // instead.
    QTest::newRow("fractions truncated after adding")
        << "{x: 10.7, y: 20.6, width: 5.5, height: 0.6}" << QPoint(13, 21);
    // The sums are -20.5 and -5.25; rounding down would give -21 and -6.
    QTest::newRow("negative: truncated towards zero")
        << "{x: -30.5, y: -10.25, width: 20, height: 5}" << QPoint(-20, -5);
    QTest::newRow("numbers as text") << "{x: '8', y: '9', width: '4', height: '1'}" << QPoint(10, 10);
    QTest::newRow("missing members count as zero") << "{x: 50}" << QPoint(50, 0);
    QTest::newRow("no object") << "undefined" << QPoint(0, 0);
    // C++ leaves the conversion of NaN or infinity to int undefined, so such input has to be
    // caught before it; a coordinate that has no usable number becomes 0.
    QTest::newRow("not numbers") << "{x: 'a', y: NaN, width: Infinity, height: null}" << QPoint(0, 0);
    // Each coordinate is judged for itself: x is too large and becomes 0, y keeps its 5.
    QTest::newRow("beyond int range") << "{x: 1e12, y: 5, width: 0, height: 0}" << QPoint(0, 5);
}

// The position goes through the engine's own conversion of a script object,
// as when a page calls the bridge.
void tst_PageBridge::timerPosition()
{
    QFETCH(QString, rect);
    QFETCH(QPoint, pos);
    BridgedView page(BridgedView::Test);
    QVERIFY(page.load(QStringLiteral("/main/04a-main.html")));
    // The script passes index, value, target, type and rectangle, while the signal delivers
    // position, index, value, type and target. The distinct values 15.9 and 180 would reveal a
    // swap.
    page.js(QStringLiteral("spuBridge.timer(2, 15.9, 180, 'limit', %1)").arg(rect));
    QCOMPARE(page.timers.size(), 1);
    QCOMPARE(page.timers.first().at(0).toPoint(), pos);
    QCOMPARE(page.timers.first().at(1).toInt(), 2);
    QCOMPARE(page.timers.first().at(2).toDouble(), 15.9);
    QCOMPARE(page.timers.first().at(3).toString(), QStringLiteral("limit"));
    QCOMPARE(page.timers.first().at(4).toDouble(), 180.0);
}

void tst_PageBridge::indexes_data()
{
    // Script source again, so a row can hold quoted text as well as a bare number.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("id");
    QTest::newRow("number") << "7" << 7;
    QTest::newRow("fraction truncated") << "3.9" << 3;
    QTest::newRow("negative fraction") << "-1.5" << -1;
    QTest::newRow("text") << "'12'" << 12;
    QTest::newRow("outside the battery stays outside") << "16" << 16;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("not a number") << "'abc'" << 0;
    QTest::newRow("undefined") << "undefined" << 0;
    // A number too large for int arrives as 0, which lies outside 1-15, and not as a wrapped or
    // clamped id.
    QTest::newRow("huge") << "1e20" << 0;
}

// Ids outside 1-15 arrive as such (never wrapped into the battery's range),
// so the screen that opens subtests can refuse them.
void tst_PageBridge::indexes()
{
    QFETCH(QString, argument);
    QFETCH(int, id);
    BridgedView menu(BridgedView::Menu);
    QVERIFY(menu.load(QStringLiteral("/main/00a-main.html")));
    // The script yields 'ok' when the call went through and the error's message when it threw, so
    // a failing comparison shows the reason. Comparing the whole list afterwards also proves that
    // exactly one signal came.
    QCOMPARE(menu.js(QStringLiteral("try { spuBridge.showSubtest(%1); 'ok' } catch (e) { e.message }").arg(argument))
                 .toString(),
        QStringLiteral("ok"));
    QCOMPARE(menu.subtests, QList<int>{ id });

    BridgedView test(BridgedView::Test);
    QVERIFY(test.load(QStringLiteral("/main/06b-main.html")));
    // Both places marked %1 receive the argument, so one script checks the conversion for two
    // calls. The first argument of timerStart arrives as the index of startTimer.
    test.js(QStringLiteral("spuBridge.showKey(%1); spuBridge.timerStart(%1, 0, 0, 'x', {})").arg(argument));
    QCOMPARE(test.keys, QList<int>{ id });
    QCOMPARE(test.starts, QList<int>{ id });
}

void tst_PageBridge::menuPageOpensSubtests()
{
    BridgedView menu(BridgedView::Menu);
    QVERIFY(menu.load(QStringLiteral("/main/00b-main.html")));
    // The first, a middle and the last id of the range. The click runs the page's own handler, so
    // the way from the element to the bridge is covered too.
    for (int id : { 1, 9, 15 })
        menu.js(QStringLiteral("document.getElementById('subtest-%1').click();").arg(id));
    QCOMPARE(menu.subtests, (QList<int>{ 1, 9, 15 }));
    // The page stays: the program decides what opens.
    QCOMPARE(menu.view.url().fileName(), QStringLiteral("00b-main.html"));
}

void tst_PageBridge::testPageReportsTimersAndKeys()
{
    BridgedView page(BridgedView::Test);
    QVERIFY(page.load(QStringLiteral("/main/04a-main.html")));
    page.js(QStringLiteral("document.querySelector('#timer-0 .spu-timer-start').click();"));
    QCOMPARE(page.starts, QList<int>{ 0 });
    // Sets a known value on the timer just started. No event loop runs between this call and the
    // click, so a tick cannot change the 12 in between.
    page.js(QStringLiteral("setValueOfTimer(0, 12)"));
    page.js(QStringLiteral("document.querySelector('#timer-0 .spu-timer-display').click();"));
    // One entry in all, so the click on the start button reported a start but no timer position.
    QCOMPARE(page.timers.size(), 1);
    const QVariantList timer = page.timers.first();
    QCOMPARE(timer.at(1).toInt(), 0);
    QCOMPARE(timer.at(2).toDouble(), 12.0);
    // Type and target come from the page itself here, whereas timerPosition() passes them in its
    // script.
    QCOMPARE(timer.at(3).toString(), QStringLiteral("limit"));
    QCOMPARE(timer.at(4).toDouble(), 180.0);

    // The position is the bottom centre of the element the page reported.
    const QVariantMap rect
        = page.js(QStringLiteral("(function () { var r = document.querySelector('#timer-0 .spu-timer-display')"
                                 ".getBoundingClientRect(); return {x: r.left, y: r.top, width: r.width, "
                                 "height: r.height}; })()"))
              .toMap();
    // Repeats the bridge's arithmetic, adding first and truncating after: a left edge of 10.5 and
    // a width of 81 give 51.
    const QPoint expected(
        int(rect.value(QStringLiteral("x")).toDouble() + rect.value(QStringLiteral("width")).toDouble() * 0.5),
        int(rect.value(QStringLiteral("y")).toDouble() + rect.value(QStringLiteral("height")).toDouble()));
    QCOMPARE(timer.at(0).toPoint(), expected);
    // A hidden element has an empty rectangle, and the comparison above would then hold with 0 on
    // both sides.
    QVERIFY(expected.x() > 0 && expected.y() > 0);

    BridgedView keyed(BridgedView::Test);
    QVERIFY(keyed.load(QStringLiteral("/main/06b-main.html")));
    keyed.js(QStringLiteral("document.querySelector('#item-3 .spu-keylink').click();"));
    QCOMPARE(keyed.keys, QList<int>{ 3 });
}

// Both views are alive at once, each with its own bridge, so a signal that strayed into the other
// view would show in its count.
void tst_PageBridge::signalsReachOnlyTheConnectingView()
{
    BridgedView menu(BridgedView::Menu);
    BridgedView test(BridgedView::Test);
    QVERIFY(menu.load(QStringLiteral("/main/00a-main.html")));
    QVERIFY(test.load(QStringLiteral("/main/04a-main.html")));

    // The menu view connects only showSubtest: the other calls have no effect.
    menu.js(QStringLiteral("spuBridge.showKey(2); spuBridge.timerStart(0, 0, 0, 'x', {}); "
                           "spuBridge.timer(0, 0, 0, 'x', {x: 1, y: 1, width: 1, height: 1});"));
    QCOMPARE(menu.received(), 0);
    QCOMPARE(test.received(), 0);

    // The test view connects the other three, not showSubtest.
    test.js(QStringLiteral("spuBridge.showSubtest(4)"));
    QCOMPARE(test.received(), 0);
    QCOMPARE(menu.received(), 0);

    // With calls that do have receivers, both bridges prove to be working, so the zeros above do
    // not come from a dead bridge. The counts of 1 show that nothing else came along.
    test.js(QStringLiteral("spuBridge.showKey(5)"));
    menu.js(QStringLiteral("spuBridge.showSubtest(6)"));
    QCOMPARE(test.keys, QList<int>{ 5 });
    QCOMPARE(test.received(), 1);
    QCOMPARE(menu.subtests, QList<int>{ 6 });
    QCOMPARE(menu.received(), 1);
    QVERIFY(menu.bridge != test.bridge);
}

void tst_PageBridge::everyLoadGetsAFreshBridge()
{
    BridgedView menu(BridgedView::Menu);
    QVERIFY(menu.load(QStringLiteral("/main/00a-main.html")));
    // A guarded pointer does not keep the bridge alive. It also rules out a false match if the new
    // bridge were created at the address of the deleted one, since it is null by then.
    const QPointer<SPUJavaScriptOperations> first = menu.bridge;
    QVERIFY(first);
    QCOMPARE(first->parent(), &menu.owner);
    // Compared below just for growth, so the test does not depend on how often one load resets the
    // script environment.
    const int offered = menu.bridgesOffered;

    QVERIFY(menu.load(QStringLiteral("/main/00b-main.html")));
    QVERIFY(menu.bridgesOffered > offered);
    QVERIFY(menu.bridge && menu.bridge != first);
    // The bridge of the page that went is released, not kept for the run.
    QTRY_VERIFY(first.isNull());
    // The owner lives through both loads, so a bridge left over from the first page would still be
    // among its children. This is checked after the wait, because the release may come later than
    // the load.
    QCOMPARE(menu.owner.findChildren<SPUJavaScriptOperations*>().size(), 1);

    // The page's scripts see the bridge before they run.
    menu.js(QStringLiteral("document.getElementById('subtest-2').click();"));
    QCOMPARE(menu.subtests, QList<int>{ 2 });
}

KORVAN_TEST_MAIN(tst_PageBridge)
#include "tst_pagebridge.moc"
