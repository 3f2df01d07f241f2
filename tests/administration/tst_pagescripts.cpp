// The script calls the program makes into content pages, built by
// SPUPageScript and run in the program's own views and panes on the pages
// of the data archive (unpacked as at sign-in), in the real web engine.
// Also: what the views let a page load, and what they log.

#include "KorvanTestMain.h"
#include "LocalHttpServer.h"
#include "PageAnswers.h"
#include "SPUApplication.h"
#include "SPUExpandingWebViewWidget.h"
#include "SPUNetworkAccessManager.h"
#include "SPUPageScript.h"
#include "SPUProbator.h"
#include "SPUProtocolWidget.h"
#include "SPUSubTest.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUUtilities.h"
#include "SPUWebPage.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>

#include <memory>

namespace {

// A text an examiner might type that would end a string or a script element
// if it were pasted into script text.
QString hostileText()
{
    // Each injected statement gives window.__ran a different number, so a value found later tells
    // which quoting was broken: 1 for the script element, 2 for the single quote, 3 for the double
    // quote, 4 for the template. "\\n" after the path is a backslash and an n, followed by a real
    // line break. U+2028 and U+2029 are here because older JavaScript takes them as line ends
    // inside a string.
    return QStringLiteral("Jan \"Honza\" O'Brien \\ C:\\cesta\\n\nnový řádek\r\n") + QChar(0x2028)
        + QStringLiteral("oddíl") + QChar(0x2029) + QStringLiteral(" </script><script>window.__ran = 1;</script>")
        + QStringLiteral(" '); window.__ran = 2; (' \"); window.__ran = 3; (\" <!-- ${window.__ran = 4} `x`");
}

// The distinctive parts of the hostile text, as they must appear in a
// page's text once shown.
QStringList hostileParts()
{
    // The parts are cut so that none contains a line break or a separator. Text fields and
    // toPlainText() may change those characters, and a search for the whole text would then fail
    // although nothing was lost.
    return { QStringLiteral("Jan \"Honza\" O'Brien \\ C:\\cesta\\n"), QStringLiteral("nový řádek"),
        QStringLiteral("</script><script>window.__ran = 1;</script>"), QStringLiteral("'); window.__ran = 2; ('"),
        QStringLiteral("\"); window.__ran = 3; (\""), QStringLiteral("<!-- ${window.__ran = 4} `x`") };
}

// A view as the program makes them, with a page of the battery.
struct PageView
{
    // The page is attached before anything is loaded, so its console counter covers the whole life
    // of the content. The view is not shown, so the page gets its viewport size directly instead
    // of from a layout.
    PageView()
    {
        page = SPUWebPage::attachTo(&view);
        view.resize(1000, 700);
        page->setViewportSize(view.size());
    }
    // The spy must exist before load() is called, or an early signal would be missed. False means
    // either that ten seconds passed without loadFinished or that the signal carried false.
    bool load(const QString& path)
    {
        QSignalSpy loaded(&view, &QWebView::loadFinished);
        view.load(QUrl::fromLocalFile(path));
        return loaded.wait(10000) && loaded.first().first().toBool();
    }
    // Gives the value of the last statement. An undefined result or a script error comes back as
    // an invalid QVariant, which the checks of window.__ran rely on: invalid means that no
    // injected statement ran.
    QVariant run(const QString& script) { return page->mainFrame()->evaluateJavaScript(script); }
    // An answer that is not an object turns into an empty map, so a value looked up in it is empty
    // or zero.
    QVariantMap data() { return run(SPUPageScript::getSubtestData()).toMap(); }
    QString text() { return page->mainFrame()->toPlainText(); }
    QWebView view;
    SPUWebPage* page = nullptr;
};

// Unlike PageView::load(), this must cope with a signal emitted inside load(). QSignalSpy::wait()
// waits for the next signal, so calling it after the signal has already come would run into the
// timeout; the test of isEmpty() comes first for that reason.
bool loadPane(SPUExpandingWebViewWidget& pane, const QUrl& url)
{
    QSignalSpy loaded(pane.webView(), &QWebView::loadFinished);
    pane.load(url);
    // A blank page may be done before load() returns.
    return (!loaded.isEmpty() || loaded.wait(10000)) && loaded.first().first().toBool();
}

// Used to look at the page and to act as the user would. The script calls under test go through
// the pane's own evaluateScript() instead.
QVariant inPane(SPUExpandingWebViewWidget& pane, const QString& script)
{
    return pane.webView()->page()->mainFrame()->evaluateJavaScript(script);
}

// Creates missing folders and replaces an existing file. An empty result means that the file could
// not be opened or was written only in part, so callers check isEmpty(). The file is closed on
// return, which puts the whole content in place before a view loads it.
QString writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// A Qt message handler is a plain function and can carry no state, so what it collects and the
// handler it replaced are kept in these variables.
QStringList capturedLog;
QtMessageHandler previousHandler = nullptr;
// Passes each message on after storing it, so the test output still shows everything that was
// logged during the capture.
void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    capturedLog << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Stands in for the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this slot by its name through the meta-object, so the name has to
    // match the "open" given to setUrlHandler().
    void open(const QUrl& url) { urls << url; }
};

// Qt Test runs the private slots in the order of their declaration, initTestCase() first, and
// takes the rows for a test from the slot with the same name and "_data". The tests share one
// unpacked data folder; the probe pages they write into it are removed again at their end.
class tst_PageScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void literalsSurviveTheEngine_data();
    void literalsSurviveTheEngine();
    void jsonArgumentsSurviveTheEngine();
    void exactTexts_data();
    void exactTexts();
    void numbers_data();
    void numbers();

    void subtestDataRoundTrips_data();
    void subtestDataRoundTrips();
    void checkingAndReadOnlyModes();
    void timerCalls();
    void instructionsPlayerStops();
    void keyPaneScrollsToQuestion();
    void interimResultsCarryHostileTextUnharmed();
    void protocolCalls();

    void paneAndProtocolPageForms();
    void paneLinksAndBlankPage();
    void remoteRequestsAreRefused();
    void allowedAddresses_data();
    void allowedAddresses();
    void consoleMessagesLeaveOutPageText();
    void utf8IsTheDefaultEncoding();

private:
    QString subtests() const { return spuApp->subtestsPath(); }
    // Set in initTestCase(). remoteRequestsAreRefused() writes secret.html here and leaves it, and
    // allowedAddresses() checks that this file exists, so the two have to keep their order.
    QString m_outside;
};

// A failed check here makes Qt Test skip the tests, which could not find their pages anyway.
// Unpacking comes first because the next checks look for files it produces.
void tst_PageScripts::initTestCase()
{
    QVERIFY(spuApp->testManager()->unpackData());
    QVERIFY(QFile::exists(dataFolderPath() + QStringLiteral("/protocol.html")));
    QVERIFY(QFile::exists(subtests() + QStringLiteral("/main/01a-main.html")));
    m_outside = QDir::tempPath() + QStringLiteral("/outside-the-data-folder");
    QVERIFY(QDir().mkpath(m_outside));
    // If the temporary folder lay inside the data folder, the refusals expected for files
    // "outside" would prove nothing.
    QVERIFY(!m_outside.startsWith(dataFolderPath()));
}

// ------------------------------------------------------------ the builder

void tst_PageScripts::literalsSurviveTheEngine_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Eva Dvořáková");
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes") << QStringLiteral("it's \"quoted\" `tick`");
    QTest::newRow("backslashes") << QStringLiteral("C:\\new\\table \\u0041 \\x41 \\");
    QTest::newRow("line breaks and tabs") << QStringLiteral("a\nb\r\nc\td\u000b\u000c");
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x2029) + QStringLiteral("c");
    QTest::newRow("control characters") << QString::fromUtf16(u"\u0001\u001f\u007f\u0000end", 9);
    // An HTML parser ends a script element at the first closing tag, even inside a quoted string,
    // so quoting for JavaScript alone is not enough for this row.
    QTest::newRow("end of script element") << QStringLiteral("</script><script>window.__ran=1</script><!--");
    // The book sign takes two UTF-16 units. Both have to arrive, in order, for the comparison to
    // hold.
    QTest::newRow("outside the BMP") << QString::fromUtf8("čtení 📖 ✓");
    QTest::newRow("hostile") << hostileText();
}

// What stringLiteral() builds is read back by the engine as the same text,
// both as script and inside a script element of HTML.
void tst_PageScripts::literalsSurviveTheEngine()
{
    QFETCH(QString, text);
    PageView view;
    // setHtml() loads the markup at once, and no outside resources are involved, so the script can
    // run without waiting for a signal.
    view.view.setHtml(QStringLiteral("<html><body></body></html>"));
    // A string literal on its own is a complete script, and its value is the result of the
    // evaluation.
    QCOMPARE(view.run(SPUPageScript::stringLiteral(text)).toString(), text);
    QVERIFY(!view.run(QStringLiteral("window.__ran")).isValid());

    view.view.setHtml(QStringLiteral("<html><body><script>window.__value = %1;</script><p id=\"after\">after</p>"
                                     "</body></html>")
                          .arg(SPUPageScript::stringLiteral(text)));
    QCOMPARE(view.run(QStringLiteral("window.__value")).toString(), text);
    // Shows that the parser went on normally after the script element. Without escaping, the row
    // that ends in "<!--" would open a comment there and this paragraph would vanish into it.
    QCOMPARE(
        view.run(QStringLiteral("document.getElementById('after').textContent")).toString(), QStringLiteral("after"));
    QVERIFY(!view.run(QStringLiteral("window.__ran")).isValid());
}

void tst_PageScripts::jsonArgumentsSurviveTheEngine()
{
    QJsonObject nested;
    nested.insert(QStringLiteral("note"), hostileText());
    nested.insert(
        QStringLiteral("list"), QJsonArray{ 1, 2.5, QStringLiteral("</script>"), QStringLiteral("a&b>c"), true });
    QJsonObject object;
    object.insert(QStringLiteral("name"), hostileText());
    object.insert(QStringLiteral("nested"), nested);
    // Keys are written into the script just as values are, so they need the same escaping.
    object.insert(QStringLiteral("</script>"), QStringLiteral("key too"));
    const QString json = SPUPageScript::jsonArgument(object);
    // Without these three characters the JSON can form neither a tag nor an entity. Quotes and
    // backslashes are already escaped by JSON itself.
    for (const char* unsafe : { "<", ">", "&" })
        QVERIFY(!json.contains(QLatin1String(unsafe)));
    // JSON allows both separators unescaped inside a string while older JavaScript does not, so
    // valid JSON is not yet a valid script argument.
    QVERIFY(!json.contains(QChar(0x2028)) && !json.contains(QChar(0x2029)));

    PageView view;
    view.view.setHtml(QStringLiteral("<html><body><script>window.__value = %1;</script></body></html>").arg(json));
    const QJsonObject back = QJsonObject::fromVariantMap(view.run(QStringLiteral("window.__value")).toMap());
    QCOMPARE(back, object);
    // The parentheses are needed: a brace at the start of a statement opens a block, not an
    // object.
    QCOMPARE(QJsonObject::fromVariantMap(view.run(QStringLiteral("(%1)").arg(json)).toMap()), object);
    QVERIFY(!view.run(QStringLiteral("window.__ran")).isValid());
}

// The calls as the pages know them, character for character.
void tst_PageScripts::exactTexts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // QJsonObject keeps its keys sorted, so the expected texts have "points" before "status"
    // although "status" is inserted first.
    QJsonObject data;
    data.insert(QStringLiteral("status"), QStringLiteral("partial"));
    data.insert(QStringLiteral("points"), 3);
    QTest::newRow("getSubtestData") << SPUPageScript::getSubtestData() << "getSubtestData();";
    QTest::newRow("setSubtestData") << SPUPageScript::setSubtestData(data)
                                    << "setSubtestData({\"points\":3,\"status\":\"partial\"})";
    QTest::newRow("setChecking") << SPUPageScript::setChecking() << "setChecking(true);";
    // Read-only mode is checking mode plus a second call. The order is part of the expected text.
    QTest::newRow("read-only") << SPUPageScript::setCheckingReadOnly() << "setChecking(true); setReadOnly(true);";
    QTest::newRow("isAnyTimerRunning") << SPUPageScript::isAnyTimerRunning() << "isAnyTimerRunning();";
    QTest::newRow("stopAllTimers") << SPUPageScript::stopAllTimers() << "stopAllTimers();";
    QTest::newRow("startTimer") << SPUPageScript::startTimer(3) << "startTimer(3)";
    QTest::newRow("resetTimer") << SPUPageScript::resetTimer(0) << "resetTimer(0)";
    QTest::newRow("unpauseTimer") << SPUPageScript::unpauseTimer(12) << "unpauseTimer(12)";
    QTest::newRow("setValueOfTimer") << SPUPageScript::setValueOfTimer(1, 83) << "setValueOfTimer(1, 83)";
    QTest::newRow("stopCurrentPlayer") << SPUPageScript::stopCurrentPlayer() << "stopCurrentPlayer();";
    QTest::newRow("key anchor") << SPUPageScript::scrollToQuestion(7) << "window.location='#q7';";
    // Line breaks are dropped, not turned into spaces, and "<" is written as \x3C: "<p>a", a
    // break, "b</p>" and a last break become \x3Cp>ab\x3C/p>. A raw line break would cut the
    // quoted string short and make the call a syntax error.
    QTest::newRow("setContent") << SPUPageScript::setContent(QStringLiteral("<p>a\r\nb</p>\n"))
                                << "setContent('\\x3Cp>ab\\x3C/p>')";
    QTest::newRow("fillWithTest") << SPUPageScript::fillWithTest(data)
                                  << "fillWithTest({\"points\":3,\"status\":\"partial\"})";
    // Differs from the row before by the closing semicolon alone. Both forms are pinned because
    // two builder methods exist for them.
    QTest::newRow("fillWithTest;") << SPUPageScript::fillWithTestStatement(data)
                                   << "fillWithTest({\"points\":3,\"status\":\"partial\"});";
    QTest::newRow("getHTMLResultOfSubtest")
        << SPUPageScript::getHTMLResultOfSubtest(15) << "getHTMLResultOfSubtest(15)";
    QTest::newRow("zoom") << SPUPageScript::zoomProtocol() << "document.body.style.zoom = '140%';";
    // One builder call makes two page calls, so setting the version also sets the date of the
    // protocol.
    QTest::newRow("setVersion") << SPUPageScript::setVersion(QStringLiteral("1.8.3 (Windows)"))
                                << "setVersion('1.8.3 (Windows)'); setProtocolDate();";
    QTest::newRow("annonymize") << SPUPageScript::annonymize() << "annonymize();";
}

void tst_PageScripts::exactTexts()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(script, expected);
}

void tst_PageScripts::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 75.0 << "75";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -3.0 << "-3";
    QTest::newRow("hours of seconds") << 3599.0 << "3599";
    QTest::newRow("fraction") << 1.5 << "1.5";
    // Printed as it is, the value would become "nan", which is no JavaScript name and would make
    // the whole call fail. The builder puts 0 in its place.
    QTest::newRow("not a number") << qQNaN() << "0";
}

void tst_PageScripts::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(SPUPageScript::number(value), text);
    // The same formatting has to reach the timer call: 1.5 gives setValueOfTimer(2, 1.5), and a
    // whole 75.0 gives 75 without a decimal point.
    QCOMPARE(SPUPageScript::setValueOfTimer(2, value), QStringLiteral("setValueOfTimer(2, %1)").arg(text));
}

// ------------------------------------------------------------- test pages

void tst_PageScripts::subtestDataRoundTrips_data()
{
    QTest::addColumn<QString>("path");
    // The pattern takes names that begin with 00 to 19. The loop then leaves out those beginning
    // with 00, so they get no row.
    const QStringList files = QDir(spuApp->subtestsPath() + QStringLiteral("/main"))
                                  .entryList({ QStringLiteral("[01][0-9]*-main.html") }, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (!file.startsWith(QLatin1String("00")))
            QTest::newRow(qPrintable(file)) << spuApp->subtestsPath() + QStringLiteral("/main/") + file;
    }
    // Guards against a folder that is empty or only partly unpacked, where few or no rows would
    // otherwise pass unnoticed. The number includes the files beginning with 00 that were skipped
    // above.
    QVERIFY(files.size() >= 25);
}

// What a page hands over comes back the same on a fresh page, through the
// program's own calls, with an examiner's note full of script syntax.
void tst_PageScripts::subtestDataRoundTrips()
{
    QFETCH(QString, path);
    PageView filled;
    QVERIFY(filled.load(path));
    filled.run(answerFirstItemCheckingScript(true));
    // Setting value from a script fires no input event, so the page's handler is called by hand;
    // otherwise the page would not be told about the note.
    filled.run(
        QStringLiteral("document.getElementById('notes').value = %1; document.getElementById('notes').oninput();")
            .arg(SPUPageScript::stringLiteral(hostileText())));
    const QVariantMap data = filled.data();
    // One answer begins the subtest; a subtest of a single item (11) is then
    // already complete.
    const QString status = data.value(QStringLiteral("status")).toString();
    QVERIFY2(status == QLatin1String("partial") || status == QLatin1String("complete"), qPrintable(status));
    // The note field keeps line breaks as a text field does ("\r\n" and the
    // separators become "\n"); everything else arrives as typed.
    const QString note = data.value(QStringLiteral("notes")).toString();
    for (const QString& part : hostileParts())
        QVERIFY2(note.contains(part), qPrintable(part));

    PageView restored;
    QVERIFY(restored.load(path));
    // The second page has to start empty. If it took over anything from the first one, the
    // comparison after setSubtestData() could succeed without that call doing any work.
    QCOMPARE(restored.data().value(QStringLiteral("status")).toString(), QStringLiteral("empty"));
    restored.run(SPUPageScript::setSubtestData(QJsonObject::fromVariantMap(data)));
    // Compares everything the page hands over, not just the note and the status, so a field that
    // is saved but not restored fails here.
    QCOMPARE(restored.data(), data);
    QCOMPARE(restored.run(QStringLiteral("document.getElementById('notes').value")).toString(), note);
    QVERIFY(!restored.run(QStringLiteral("window.__ran")).isValid());
    // Script errors are counted as console messages too, so zero also means that none of the calls
    // failed quietly.
    QCOMPARE(restored.page->consoleMessageCount(), 0);
}

void tst_PageScripts::checkingAndReadOnlyModes()
{
    PageView page;
    QVERIFY(page.load(subtests() + QStringLiteral("/main/05-main.html")));
    // Counts the point buttons that can be clicked. The second expression counts all usable
    // controls of the test, so the two together tell the modes apart: before checking, no points
    // but some controls; when checking, points as well; when read-only, nothing.
    const QString enabledPoints = QStringLiteral("document.querySelectorAll('.spu-pt:not([disabled])').length");
    const QString enabledControls = QStringLiteral(
        "document.querySelectorAll('.spu-test button:not([disabled]), .spu-test input:not([disabled]), "
        ".spu-test textarea:not([disabled])').length");
    QCOMPARE(page.run(enabledPoints).toInt(), 0);
    QVERIFY(page.run(enabledControls).toInt() > 0);

    QCOMPARE(SPUPageScript::setChecking(), QStringLiteral("setChecking(true);"));
    page.run(SPUPageScript::setChecking());
    QVERIFY(page.run(enabledPoints).toInt() > 0);
    // Gives the second item two points, a value that the click in read-only mode below must not
    // change.
    page.run(QStringLiteral("document.querySelector('#item-2 .spu-pt-2').click();"));
    QCOMPARE(page.data().value(QStringLiteral("points")).toInt(), 2);

    QCOMPARE(SPUPageScript::setCheckingReadOnly(), QStringLiteral("setChecking(true); setReadOnly(true);"));
    page.run(SPUPageScript::setCheckingReadOnly());
    QCOMPARE(page.run(enabledControls).toInt(), 0);
    // A click on a disabled button has no effect. If read-only mode let it through, the points
    // would fall from 2 to 0.
    page.run(QStringLiteral("document.querySelector('#item-2 .spu-pt-0').click();"));
    QCOMPARE(page.data().value(QStringLiteral("points")).toInt(), 2);
    QCOMPARE(page.page->consoleMessageCount(), 0);
}

void tst_PageScripts::timerCalls()
{
    PageView page;
    QVERIFY(page.load(subtests() + QStringLiteral("/main/14-main.html")));
    const auto running = [&page] { return page.run(SPUPageScript::isAnyTimerRunning()).toBool(); };
    // Digs the value out of the same data that is saved with a subtest. The page names its timers:
    // number 0 is "colors" and number 1 is "letters".
    const auto value = [&page](const char* key) {
        return page.data()
            .value(QStringLiteral("timers"))
            .toMap()
            .value(QLatin1String(key))
            .toMap()
            .value(QStringLiteral("value"))
            .toInt();
    };
    QVERIFY(!running());
    page.run(SPUPageScript::startTimer(1));
    QVERIFY(running());
    page.run(SPUPageScript::setValueOfTimer(1, 75));
    // The timer is running and may have moved on since it was set, so the value can be above 75
    // and is not compared exactly.
    QVERIFY(value("letters") >= 75);
    page.run(SPUPageScript::stopAllTimers());
    QVERIFY(!running());
    // Read after the timers are stopped, so it no longer changes. Unpausing has to go on from this
    // value, whereas resetTimer() stops the timer and returns it to zero.
    const int kept = value("letters");
    page.run(SPUPageScript::unpauseTimer(1));
    QVERIFY(running());
    QVERIFY(value("letters") >= kept);
    page.run(SPUPageScript::resetTimer(1));
    QVERIFY(!running());
    QCOMPARE(value("letters"), 0);
    // This timer stands still, so its value can be compared exactly, and the page shows 42 seconds
    // as 0:42.
    page.run(SPUPageScript::setValueOfTimer(0, 42));
    QCOMPARE(value("colors"), 42);
    QVERIFY(page.text().contains(QLatin1String("0:42")));
    QCOMPARE(page.page->consoleMessageCount(), 0);

    // A page without the timer functions answers nothing: not running.
    PageView plain;
    QVERIFY(plain.load(subtests() + QStringLiteral("/admin/01-admin.html")));
    // Calling an unknown function is a script error, which gives an invalid QVariant. That
    // converts to false, so code that asks for toBool() needs no special case for such pages.
    QVERIFY(!plain.run(SPUPageScript::isAnyTimerRunning()).isValid());
    QVERIFY(!plain.run(SPUPageScript::isAnyTimerRunning()).toBool());
}

void tst_PageScripts::instructionsPlayerStops()
{
    SPUExpandingWebViewWidget pane;
    pane.resize(800, 300);
    pane.show();
    QVERIFY(loadPane(pane, QUrl::fromLocalFile(subtests() + QStringLiteral("/admin/09b-admin.html"))));
    inPane(pane, QStringLiteral("document.querySelector('.spu-play').click();"));
    QCOMPARE(inPane(pane, QStringLiteral("currentPlayerState()")).toString(), QStringLiteral("playing"));
    pane.evaluateScript(SPUPageScript::stopCurrentPlayer());
    QCOMPARE(inPane(pane, QStringLiteral("currentPlayerState()")).toString(), QStringLiteral("stopped"));
    // Checks the audio element as well as the state the page reports, since the page could say
    // "stopped" while the sound went on.
    QCOMPARE(inPane(pane, QStringLiteral("document.querySelector('audio').paused")).toBool(), true);
}

void tst_PageScripts::keyPaneScrollsToQuestion()
{
    SPUExpandingWebViewWidget pane;
    // The pane is kept low so that the last question lies below the visible part and jumping to it
    // has to scroll.
    pane.resize(800, 150);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(loadPane(pane, QUrl::fromLocalFile(subtests() + QStringLiteral("/key/06-key.html"))));
    // The count of ids beginning with "q" serves as the number of the last question. That holds as
    // long as the questions are numbered from q1 without gaps and no other id begins with that
    // letter.
    const int items = inPane(pane, QStringLiteral("document.querySelectorAll('[id^=q]').length")).toInt();
    QVERIFY(items > 3);
    QCOMPARE(SPUPageScript::scrollToQuestion(items), QStringLiteral("window.location='#q%1';").arg(items));
    pane.evaluateScript(SPUPageScript::scrollToQuestion(items));
    QCOMPARE(inPane(pane, QStringLiteral("window.location.hash")).toString(), QStringLiteral("#q%1").arg(items));
    // The scrolling may follow after the call has returned, so the position is polled and not read
    // once.
    QTRY_VERIFY(inPane(pane, QStringLiteral("window.pageYOffset")).toInt() > 0);
    const int far = inPane(pane, QStringLiteral("window.pageYOffset")).toInt();
    pane.evaluateScript(SPUPageScript::scrollToQuestion(1));
    QTRY_VERIFY(inPane(pane, QStringLiteral("window.pageYOffset")).toInt() < far);
    // Setting window.location to a fragment moves within the page; the file shown must stay the
    // same.
    QCOMPARE(pane.webView()->url().fileName(), QStringLiteral("06-key.html"));
}

// The whole road of the interim results: the test as protocol JSON into the
// hidden protocol page, the subtest's HTML out of it, into the results pane.
// A proband's name, the test's note and a subtest note full of script syntax
// arrive as text and nothing of them runs.
void tst_PageScripts::interimResultsCarryHostileTextUnharmed()
{
    // Declared before the test, which holds a plain pointer to it, so it is destroyed after the
    // test.
    std::unique_ptr<SPUProbator> probator(SPUProbator::signIn(QStringLiteral("Eva Dvořáková"), QStringLiteral("x")));
    QVERIFY(probator);
    SPUTest test(probator.get(), nullptr);
    test.setName(hostileText());
    test.setNote(hostileText());

    PageView subtest;
    QVERIFY(subtest.load(subtests() + QStringLiteral("/main/01a-main.html")));
    subtest.run(answerFirstItemCheckingScript(true));
    subtest.run(
        QStringLiteral("document.getElementById('notes').value = %1; document.getElementById('notes').oninput();")
            .arg(SPUPageScript::stringLiteral(hostileText())));
    // The page's answer goes into the subtest just as the engine returned it, and the status is
    // then derived from it.
    test.subTest(1)->setData(subtest.run(SPUPageScript::getSubtestData()));
    QCOMPARE(test.subTest(1)->status(), int(SPUSubTest::Partial));

    PageView protocol;
    QVERIFY(protocol.load(dataFolderPath() + QStringLiteral("/protocol.html")));
    // toProtocolJson() hands over a new document that the caller has to delete.
    const std::unique_ptr<QJsonDocument> document(test.toProtocolJson());
    const QJsonObject json = document->object();
    // The protocol page has to be filled before it is asked for the HTML of a subtest, because it
    // builds that HTML from what it was given.
    protocol.run(SPUPageScript::fillWithTest(json));
    const QString html = protocol.run(SPUPageScript::getHTMLResultOfSubtest(1)).toString();
    QVERIFY(html.contains(QLatin1String(">1. ")));
    QVERIFY(!protocol.run(QStringLiteral("window.__ran")).isValid());

    SPUExpandingWebViewWidget pane;
    pane.resize(800, 300);
    pane.show();
    QVERIFY(loadPane(pane, QUrl::fromLocalFile(subtests() + QStringLiteral("/results/01-results.html"))));
    // Counted before the content goes in and compared at the end. A script element that arrived as
    // markup but did not run would leave window.__ran unset, yet it would raise this number.
    const int scripts = inPane(pane, QStringLiteral("document.querySelectorAll('script').length")).toInt();
    pane.evaluateScript(SPUPageScript::setContent(html));
    const QString shown = pane.webView()->page()->mainFrame()->toPlainText();
    QVERIFY(shown.contains(QLatin1String("1. ")));
    for (const QString& part : hostileParts())
        QVERIFY2(shown.contains(part), qPrintable(part));
    QVERIFY(!inPane(pane, QStringLiteral("window.__ran")).isValid());
    QCOMPARE(inPane(pane, QStringLiteral("document.querySelectorAll('script').length")).toInt(), scripts);

    // The same HTML handed over the way the page contract allows without
    // escaping would have broken the call: the builder is what makes it safe.
    QVERIFY(SPUPageScript::setContent(html).startsWith(QLatin1String("setContent('")));
    QVERIFY(!SPUPageScript::setContent(html).contains(QLatin1Char('\n')));
}

void tst_PageScripts::protocolCalls()
{
    std::unique_ptr<SPUProbator> probator(SPUProbator::signIn(QStringLiteral("Eva Dvořáková"), QStringLiteral("x")));
    SPUTest test(probator.get(), nullptr);
    test.setName(hostileText());
    test.setNote(QStringLiteral("Doporučeno školou."));
    PageView protocol;
    QVERIFY(protocol.load(dataFolderPath() + QStringLiteral("/protocol.html")));
    const std::unique_ptr<QJsonDocument> document(test.toProtocolJson());
    protocol.run(SPUPageScript::fillWithTestStatement(document->object()));
    protocol.run(SPUPageScript::zoomProtocol());
    protocol.run(SPUPageScript::setVersion(QStringLiteral("1.8.3 (Windows)")));
    QCOMPARE(protocol.run(QStringLiteral("document.body.style.zoom")).toString(), QStringLiteral("140%"));
    const QString text = protocol.text();
    for (const QString& part : hostileParts())
        QVERIFY2(text.contains(part), qPrintable(part));
    // setVersion() is given the number and the platform only; the program name in front of them
    // comes from the page.
    QVERIFY(text.contains(QStringLiteral("Korvan 1.8.3 (Windows)")));
    QVERIFY(text.contains(QStringLiteral("Doporučeno školou.")));
    QVERIFY(!protocol.run(QStringLiteral("window.__ran")).isValid());

    protocol.run(SPUPageScript::annonymize());
    // Searches the markup and not the visible text, so a name left in an attribute or a hidden
    // element would be found too. The word searched for contains no quotes or other characters
    // that HTML would write differently.
    const QString anonymous = protocol.page->mainFrame()->toHtml();
    QVERIFY(!anonymous.contains(QStringLiteral("Honza")));
    QVERIFY(!anonymous.contains(QStringLiteral("Doporučeno školou.")));
    QCOMPARE(protocol.page->consoleMessageCount(), 0);
}

// ------------------------------------------------------------ the views

void tst_PageScripts::paneAndProtocolPageForms()
{
    SPUExpandingWebViewWidget pane;
    auto* grid = pane.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 0);
    QCOMPARE(grid->contentsMargins(), QMargins());
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), pane.webView());
    QCOMPARE(pane.webView()->objectName(), QStringLiteral("webView"));
    auto* line = qobject_cast<QFrame*>(grid->itemAtPosition(1, 0)->widget());
    QVERIFY(line);
    QCOMPARE(line->objectName(), QStringLiteral("line"));
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QCOMPARE(line->frameShadow(), QFrame::Sunken);
    // Qt keeps separate colours for active, inactive and disabled windows. The line has to look
    // the same in all three.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        QCOMPARE(line->palette().color(group, QPalette::Dark), QColor(119, 38, 163));
    // The shared manager decides which addresses may load, so a view with a manager of its own
    // would escape those rules.
    QCOMPARE(pane.webView()->page()->networkAccessManager(), SPUNetworkAccessManager::shared());
    // With this policy WebKit follows links to local files itself and reports the others, which
    // can then go to the desktop's browser.
    QCOMPARE(pane.webView()->page()->linkDelegationPolicy(), QWebPage::DelegateExternalLinks);
    QCOMPARE(pane.webView()->page()->settings()->defaultTextEncoding(), QStringLiteral("utf-8"));

    SPUProtocolWidget protocol;
    auto* layout = protocol.findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    QVERIFY(layout);
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->contentsMargins(), QMargins());
    QWebView* view = protocol.webView();
    QCOMPARE(view->objectName(), QStringLiteral("webView"));
    QCOMPARE(layout->itemAt(0)->widget(), view);
    QCOMPARE(view->url(), QUrl(QStringLiteral("about:blank")));
    QCOMPARE(view->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(view->page()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    QCOMPARE(view->page()->networkAccessManager(), SPUNetworkAccessManager::shared());
}

void tst_PageScripts::paneLinksAndBlankPage()
{
    const QString folder = subtests() + QStringLiteral("/admin");
    // The probe lies beside the admin pages so that its relative link finds 01-admin.html.
    const QString page = writeFile(folder + QStringLiteral("/links-probe.html"),
        "<html><body><a id=\"web\" href=\"https://www.velmora.example/korvan/\">web</a>"
        "<a id=\"local\" href=\"01-admin.html\">local</a></body></html>");
    QVERIFY(!page.isEmpty());

    UrlCatcher opener;
    QList<QUrl>& opened = opener.urls;
    // Catches https addresses given to the desktop, so no browser starts during the test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener, "open");

    SPUExpandingWebViewWidget pane;
    pane.resize(800, 300);
    pane.show();
    QCOMPARE(pane.webView()->url(), QUrl(QStringLiteral("about:blank")));
    QCOMPARE(pane.webView()->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(loadPane(pane, QUrl::fromLocalFile(page)));
    inPane(pane, QStringLiteral("document.getElementById('web').click();"));
    QTRY_COMPARE(opened, QList<QUrl>{ QUrl(QStringLiteral("https://www.velmora.example/korvan/")) });
    QCOMPARE(pane.webView()->url().fileName(), QStringLiteral("links-probe.html"));

    // A new spy is needed because the one in loadPane() is gone. The click on the local link must
    // load a page in the pane itself and leave the list of opened addresses at one entry.
    QSignalSpy loaded(pane.webView(), &QWebView::loadFinished);
    inPane(pane, QStringLiteral("document.getElementById('local').click();"));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(pane.webView()->url().fileName(), QStringLiteral("01-admin.html"));
    QCOMPARE(opened.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    // An empty address shows a blank page; calls into it do nothing.
    QVERIFY(loadPane(pane, QUrl()));
    QCOMPARE(pane.webView()->url(), QUrl(QStringLiteral("about:blank")));
    // The blank page does not define this function. The resulting script error stays inside the
    // engine, so callers need not ask whether a page is loaded.
    pane.evaluateScript(SPUPageScript::stopCurrentPlayer());
    pane.evaluateScript(SPUPageScript::scrollToQuestion(3));
    QCOMPARE(pane.webView()->page()->mainFrame()->toPlainText(), QString());
    QFile::remove(page);
}

void tst_PageScripts::remoteRequestsAreRefused()
{
    // A real server is listening, so a request that got through would be answered and recorded.
    // Its empty list later shows that the refusal came before any connection was made.
    LocalHttpServer server;
    QVERIFY(server.listen());
    const QString outside = writeFile(m_outside + QStringLiteral("/secret.html"), "<p id=\"s\">outside</p>");
    QVERIFY(!outside.isEmpty());
    // The page tries three ways out: an image, a frame with a file outside the data folder and a
    // script request. The three texts are filled in by a single arg() call, so a percent sign in
    // one address cannot be taken for the next place marker.
    const QString page = writeFile(subtests() + QStringLiteral("/main/remote-probe.html"),
        QStringLiteral("<html><body>"
                       "<img id=\"img\" src=\"%1\">"
                       "<iframe id=\"frame\" src=\"%2\"></iframe>"
                       "<script>"
                       "window.__xhr = 'pending';"
                       "var x = new XMLHttpRequest();"
                       "x.onload = function () { window.__xhr = 'loaded'; };"
                       "x.onerror = function () { window.__xhr = 'refused'; };"
                       "x.open('GET', '%3'); x.send();"
                       "</script></body></html>")
            .arg(server.url(QStringLiteral("/image.png")).toString(), QUrl::fromLocalFile(outside).toString(),
                server.url(QStringLiteral("/data")).toString())
            .toUtf8());
    QVERIFY(!page.isEmpty());

    QSignalSpy refused(SPUNetworkAccessManager::shared(), &SPUNetworkAccessManager::requestRefused);
    PageView view;
    QVERIFY(view.load(page));
    // The value starts as "pending" and turns into "loaded" or "refused" when the request ends, so
    // waiting for "refused" tells a refusal from a request that has not finished.
    QTRY_COMPARE(view.run(QStringLiteral("window.__xhr")).toString(), QStringLiteral("refused"));
    QVERIFY(refused.size() >= 3);
    QVERIFY(server.requests().isEmpty());
    QCOMPARE(view.run(QStringLiteral("document.getElementById('img').naturalWidth")).toInt(), 0);
    // The frame element itself is created, so there is one child frame; what counts is that the
    // outside file's paragraph is not in it.
    const QList<QWebFrame*> frames = view.page->mainFrame()->childFrames();
    QCOMPARE(frames.size(), 1);
    QVERIFY(frames.first()->findFirstElement(QStringLiteral("p#s")).isNull());
    QFile::remove(page);
}

void tst_PageScripts::allowedAddresses_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("allowed");
    const QString data = dataFolderPath();
    const QString menu = spuApp->subtestsPath() + QStringLiteral("/main/00a-main.html");
    QTest::newRow("page of the data folder") << QUrl::fromLocalFile(menu) << true;
    QTest::newRow("protocol page") << QUrl::fromLocalFile(data + QStringLiteral("/protocol.html")) << true;
    QTest::newRow("resource") << QUrl(QStringLiteral("qrc:/Images/Images/icn_rec.png")) << true;
    QTest::newRow("file outside") << QUrl::fromLocalFile(m_outside + QStringLiteral("/secret.html")) << false;
    QTest::newRow("out through ..") << QUrl::fromLocalFile(
        spuApp->subtestsPath() + QStringLiteral("/../../outside/secret.html"))
                                    << false;
    // Lying in the data folder is not enough: the file also has to exist.
    QTest::newRow("missing file") << QUrl::fromLocalFile(data + QStringLiteral("/no-such-page.html")) << false;
    // A file address that names a host points to another machine, so it is refused although its
    // scheme is the permitted one.
    QTest::newRow("file on another host") << QUrl(QStringLiteral("file://server/share/page.html")) << false;
    QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1/")) << false;
    QTest::newRow("https") << QUrl(QStringLiteral("https://www.velmora.example/")) << false;
    QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.org/x")) << false;
    QTest::newRow("data") << QUrl(QStringLiteral("data:text/html,<p>x</p>")) << false;
    QTest::newRow("no scheme") << QUrl(QStringLiteral("page.html")) << false;
}

void tst_PageScripts::allowedAddresses()
{
    QFETCH(QUrl, url);
    QFETCH(bool, allowed);
    QCOMPARE(SPUNetworkAccessManager::shared()->isAllowed(url), allowed);

    // A link that leads out of the data folder by a symbolic link is refused.
    const QString link = spuApp->subtestsPath() + QStringLiteral("/escape-link");
    // Runs for each row, so the link is made anew every time. One left by an aborted run has to go
    // first, because QFile::link() fails if the name is taken.
    QFile::remove(link);
    QVERIFY(QFile::link(m_outside, link));
    // Makes sure the file can be reached through the link. Otherwise the refusal that follows
    // could be put down to a missing file and would say nothing about links.
    QVERIFY(QFile::exists(link + QStringLiteral("/secret.html")));
    QVERIFY(!SPUNetworkAccessManager::shared()->isAllowed(QUrl::fromLocalFile(link + QStringLiteral("/secret.html"))));
    QFile::remove(link);
}

void tst_PageScripts::consoleMessagesLeaveOutPageText()
{
    const QString page = writeFile(subtests() + QStringLiteral("/main/console-probe.html"),
        "<html><body><script>console.log('Jan Novak, born 2005-11-20');"
        "undefinedFunction('Jan Novak');</script></body></html>");
    capturedLog.clear();
    // The handler is in place just while the page loads. It is put back before the first check,
    // since a failing check leaves the function at once and would otherwise leave the handler
    // installed; the result of load() is kept in a variable for that reason.
    previousHandler = qInstallMessageHandler(captureMessage);
    PageView view;
    const bool ok = view.load(page);
    qInstallMessageHandler(previousHandler);
    QVERIFY(ok);
    // One message comes from console.log() and one from the call of the unknown function, in that
    // order, which the two line checks below depend on.
    QCOMPARE(view.page->consoleMessageCount(), 2);
    const QStringList pageLines = capturedLog.filter(QStringLiteral("Page script"));
    QCOMPARE(pageLines.size(), 2);
    QVERIFY2(pageLines.at(0).contains(QLatin1String("Page script message at")), qPrintable(pageLines.at(0)));
    QVERIFY2(pageLines.at(1).contains(QRegularExpression(QStringLiteral("Page script [A-Za-z]+Error at"))),
        qPrintable(pageLines.at(1)));
    // Goes through everything captured, not just the lines about page scripts, so page text that
    // reached the log by another way would be found too.
    for (const QString& line : capturedLog)
        QVERIFY2(!line.contains(QLatin1String("Novak")) && !line.contains(QLatin1String("2005")), qPrintable(line));
    QFile::remove(page);
}

void tst_PageScripts::utf8IsTheDefaultEncoding()
{
    // The page declares no encoding, so its bytes are read by the view's default. Under a one-byte
    // encoding each accented letter would show up as two wrong characters.
    const QString page = writeFile(
        subtests() + QStringLiteral("/main/encoding-probe.html"), QStringLiteral("<p>Klíč, Čtení, Řeč</p>").toUtf8());
    PageView view;
    QVERIFY(view.load(page));
    QCOMPARE(view.text().trimmed(), QStringLiteral("Klíč, Čtení, Řeč"));
    QFile::remove(page);
}

// UrlCatcher and tst_PageScripts are declared in a source file, so their meta-object code has to
// be included here; without it the program would not link.
KORVAN_TEST_MAIN(tst_PageScripts)
#include "tst_pagescripts.moc"
