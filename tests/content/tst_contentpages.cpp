// The sample battery's pages in the real web engine: the script calls the
// program makes into test, instructions, key, interim-results, menu and
// protocol pages, and the bridge calls the pages make back.

#include "KorvanTestMain.h"
#include "PageAnswers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <memory>

namespace {

// The paths come from macros set at build time. subtestsDir is built from archiveDir, which works
// because the constants of one source file are initialised in the order they are written; keep
// that order.
const QString archiveDir = QStringLiteral(KORVAN_SOURCE_DIR "/content/archive");
const QString subtestsDir = archiveDir + QStringLiteral("/Subtests");
// The staged archive: the same tree plus the sounds made at build time.
const QString stageDir = QStringLiteral(KORVAN_BINARY_DIR "/content/stage");

// Pads with a zero to the width the page files use: 7 gives "07", 15 stays "15".
QString twoDigits(int id)
{
    return QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0'));
}

// The page file the program opens: the variant form, else the plain one.
QString pagePath(const QString& folder, int id, const QString& variant, const QString& kind)
{
    // For folder "main", id 6 and variant "a" this is main/06a-main.html. Subtest 7 has one page
    // for both variants, so 07a-main.html is not found and the plain 07-main.html is tried next.
    const QString withVariant
        = QStringLiteral("%1/%2/%3%4-%5.html").arg(subtestsDir, folder, twoDigits(id), variant, kind);
    if (QFile::exists(withVariant))
        return withVariant;
    const QString plain = QStringLiteral("%1/%2/%3-%4.html").arg(subtestsDir, folder, twoDigits(id), kind);
    // An empty string means that neither form exists. The tests use it to tell a subtest without a
    // key from one with a key, so the name of a missing file must not be returned.
    return QFile::exists(plain) ? plain : QString();
}

// JSON text also reads as a JavaScript object literal, so the result can be pasted straight into a
// script as an argument. An invalid QVariant, such as dateClosed in realisticProtocol(), comes out
// as null.
QString compactJson(const QVariantMap& map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// A time turned to a fixed offset is written with that offset at its end, such as +01:00; a plain
// local time would carry none. Qt::ISODate drops the milliseconds, so a page may count up to one
// second more than asked for, which the ranges in the timer tests allow.
QString isoSecondsAgo(int seconds)
{
    return QDateTime::currentDateTime()
        .addSecs(-seconds)
        .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
        .toString(Qt::ISODate);
}

} // namespace

// Stands in for the program's bridge object and records what pages call.
class FakeBridge : public QObject
{
    Q_OBJECT

public:
    // Each entry is the method's name followed by its arguments in order. For the two timer
    // methods that makes at(1) the index, at(2) the value, at(3) the target, at(4) the type and
    // at(5) the rectangle.
    QList<QVariantList> calls;

    // Keeps the order of the calls, so comparing with a list checks order and number at once; a
    // call too many fails as well as a missing one.
    QStringList names() const
    {
        QStringList result;
        for (const QVariantList& call : calls)
            result << call.first().toString();
        return result;
    }

    // The arguments are QVariant so that whatever the page passes is taken as it comes, be it a
    // number, a string or an object, which arrives as a map. The tests convert them. Nothing is
    // sent back, so a page that asks the program for something gets an answer only when the test
    // runs a script for it.
    Q_INVOKABLE void timer(QVariant index, QVariant value, QVariant target, QVariant type, QVariant rect)
    {
        calls << QVariantList{ QStringLiteral("timer"), index, value, target, type, rect };
    }
    Q_INVOKABLE void timerStart(QVariant index, QVariant value, QVariant target, QVariant type, QVariant rect)
    {
        calls << QVariantList{ QStringLiteral("timerStart"), index, value, target, type, rect };
    }
    Q_INVOKABLE void showSubtest(QVariant index) { calls << QVariantList{ QStringLiteral("showSubtest"), index }; }
    Q_INVOKABLE void showKey(QVariant index) { calls << QVariantList{ QStringLiteral("showKey"), index }; }
};

// A web page that keeps the script errors it reports.
class RecordingPage : public QWebPage
{
    Q_OBJECT

public:
    using QWebPage::QWebPage;
    // Stays empty as long as the page's scripts neither fail nor write to the console, which is
    // what many tests check at their end.
    QStringList messages;

protected:
    // The engine hands uncaught script errors to this method as well as console output. The base
    // method is not called, so the text is kept only here, in the form source:line: message.
    void javaScriptConsoleMessage(const QString& message, int line, const QString& source) override
    {
        messages << QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message);
    }
};

// One page loaded into a view, with or without the bridge.
class LoadedPage
{
public:
    // Blocks until the page has loaded, for at most ten seconds, and leaves the outcome in `ok`. A
    // constructor cannot end a test function, so the test functions check `ok` with QVERIFY before
    // they use the page.
    LoadedPage(const QString& path, bool withBridge, QSize size = QSize(1000, 700))
    {
        page = new RecordingPage(&view);
        view.setPage(page);
        view.resize(size);
        // The view is never shown, so the page is told its size itself.
        page->setViewportSize(size);
        // The object is added each time the window object is cleared, because a page load starts
        // with a fresh one. Connecting before load() puts spuBridge there before the page's own
        // scripts run; a script that looks for it at the start would otherwise not find it.
        if (withBridge) {
            QObject::connect(page->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, &bridge,
                [this] { page->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("spuBridge"), &bridge); });
        }
        // The spy exists before load() so that it cannot miss the signal. The signal's one
        // argument is the success flag: `ok` is true only when the signal came in time and that
        // flag was true.
        QSignalSpy loaded(&view, &QWebView::loadFinished);
        view.load(QUrl::fromLocalFile(path));
        ok = loaded.wait(10000) && loaded.first().first().toBool();
    }

    // Gives the value of the script's last expression as a QVariant: a number, a string, a list
    // or, for an object, a map.
    QVariant js(const QString& script) { return page->mainFrame()->evaluateJavaScript(script); }
    // Asks the page on every call, so with a running timer two calls can differ. Keep a copy where
    // several checks must see the same state.
    QVariantMap data() { return js(QStringLiteral("getSubtestData();")).toMap(); }
    // The "timers" member `key` of the page's data.
    QVariantMap timer(const QString& key) { return data().value(QStringLiteral("timers")).toMap().value(key).toMap(); }
    void setData(const QVariantMap& map) { js(QStringLiteral("setSubtestData(%1)").arg(compactJson(map))); }
    QString text() { return page->mainFrame()->toPlainText(); }

    // The view is the parent of the page and deletes it. `bridge` is declared after `view` and is
    // therefore destroyed first; as the receiver in the connection above it takes that connection
    // with it.
    QWebView view;
    RecordingPage* page = nullptr;
    FakeBridge bridge;
    bool ok = false;
};

// The texts of the elements matching `selector` that the engine shows
// otherwise than they are written: white space it folds away (a pause
// written as two spaces) makes the item shown differ from the item meant.
static QString foldedText(LoadedPage& page, const QString& selector)
{
    // textContent is the text as written and innerText the text as laid out, both with the outer
    // white space cut off. When two words are written with two spaces between them, the first
    // keeps both and the second may show one; the text is then reported. An empty result means
    // that nothing was lost. The selector is pasted between single quotes and must hold none
    // itself.
    return page
        .js(QStringLiteral("var lost = []; var nodes = document.querySelectorAll('%1');"
                           "for (var i = 0; i < nodes.length; ++i) {"
                           "  var meant = nodes[i].textContent.replace(/^\\s+|\\s+$/g, '');"
                           "  if (nodes[i].innerText.replace(/^\\s+|\\s+$/g, '') !== meant) lost.push(meant); }"
                           "lost.join(' / ');")
                .arg(selector))
        .toString();
}

// Answers every item of a test page the way an examiner would in checking
// mode: the highest points, the right option, a text or a count.
static const char* const fillEverything = R"(
    (function () {
        setChecking(true);
        var i, fields = document.querySelectorAll('.spu-item .spu-field');
        for (i = 0; i < fields.length; ++i) {
            fields[i].value = fields[i].className.indexOf('spu-number') >= 0 ? '1' : 'odpověď';
            fields[i].oninput();
        }
        var groups = document.querySelectorAll('.spu-points');
        for (i = 0; i < groups.length; ++i)
            groups[i].querySelector('button').click();
        var options = document.querySelectorAll('.spu-options');
        for (i = 0; i < options.length; ++i)
            (options[i].querySelector('.correct') || options[i].querySelector('button')).click();
        document.getElementById('notes').value = 'Poznámka: dítě spolupracovalo.';
        document.getElementById('notes').oninput();
    })();)";

// Administers a page as during the session: what the child says or chooses
// is recorded and live items are scored; counts from the record sheet and
// points given when checking are left for later.
static const char* const administerOnly = R"(
    (function () {
        var i, fields = document.querySelectorAll('.spu-item .spu-field:not(.spu-number)');
        for (i = 0; i < fields.length; ++i) {
            fields[i].value = 'odpověď';
            fields[i].oninput();
        }
        var groups = document.querySelectorAll('.spu-points');
        for (i = 0; i < groups.length; ++i) {
            var b = groups[i].querySelector('button:not([disabled])');
            if (b)
                b.click();
        }
        var options = document.querySelectorAll('.spu-options');
        for (i = 0; i < options.length; ++i)
            options[i].querySelector('button').click();
    })();)";

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data fills the
// table for the slot of the same name, and each row is one run. The tests share no pages: each one
// that needs a page loads its own. The helpers above stand outside the slots section, so they are
// not taken for tests.
class tst_ContentPages : public QObject
{
    Q_OBJECT

private:
    // Every test page of the archive, as (file, subtest id).
    static QList<QPair<QString, int>> testPages()
    {
        QList<QPair<QString, int>> pages;
        // The pattern takes names that begin with 00 to 19, so the menu pages 00a and 00b match
        // too; they are dropped below because their id is 0. Sorting by name keeps the rows in the
        // same order from run to run.
        const QStringList files = QDir(subtestsDir + QStringLiteral("/main"))
                                      .entryList({ QStringLiteral("[01][0-9]*-main.html") }, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            const int id = file.left(2).toInt();
            if (id >= 1)
                pages << qMakePair(subtestsDir + QStringLiteral("/main/") + file, id);
        }
        return pages;
    }

    static void addTestPageRows()
    {
        // The file name becomes the tag of the row, such as 07-main.html, so a failure names its
        // page and one page can be run by itself. A test that uses these rows must fetch columns
        // of exactly these names and types.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("id");
        for (const auto& page : testPages())
            QTest::newRow(qPrintable(QFileInfo(page.first).fileName())) << page.first << page.second;
    }

    static QVariantMap realisticProtocol();

private slots:
    void everySubtestHasItsPages_data();
    void everySubtestHasItsPages();
    void pagesLoadCleanlyAndStayLocal_data();
    void pagesLoadCleanlyAndStayLocal();

    void statusFollowsAnswersAndDataRoundTrips_data();
    void statusFollowsAnswersAndDataRoundTrips();
    void stopRuleEndsOnlyItsPart_data();
    void stopRuleEndsOnlyItsPart();
    void administeredSubtestIsCompleteBeforeChecking_data();
    void administeredSubtestIsCompleteBeforeChecking();
    void timeLimitEndsTimedItems_data();
    void timeLimitEndsTimedItems();
    void typedNumbersScoreInTheirUsualForms_data();
    void typedNumbersScoreInTheirUsualForms();
    void examinerCorrectsAnAutomaticScore();
    void rhythmPausesStayVisible_data();
    void rhythmPausesStayVisible();
    void stimuliAreShownAsWritten_data();
    void stimuliAreShownAsWritten();
    void badOrForeignDataLeavesThePageSound();

    void timerButtonsCallTheBridge();
    void timerCallsFromTheProgram();
    void runningTimerRestoredFromItsStartTime_data();
    void runningTimerRestoredFromItsStartTime();
    void storedTimerIsCappedAtItsLimit_data();
    void storedTimerIsCappedAtItsLimit();
    void onlyOneTimerRuns_data();
    void onlyOneTimerRuns();
    void timerStopsAtItsLimit();
    void timersWorkWithoutTheBridge();

    void checkingAndReadOnlyModes();
    void keyPagesHaveAnAnchorPerItem_data();
    void keyPagesHaveAnAnchorPerItem();
    void keyLinkCallsShowKey();

    void instructionsPlayerStops();
    void menuPagesOpenSubtests_data();
    void menuPagesOpenSubtests();

    void protocolRendersTheTest();
    void protocolResultSectionsSurviveTheScriptString();
    void protocolToleratesMissingAndBadData();
    void protocolAnonymises();
    void protocolPrintsToPdf();
    void protocolTimesAndMeasuresFromTheStoredTimer();
    void protocolOfAFullTestHasEveryBand();
};

// --------------------------------------------------------------- structure

void tst_ContentPages::everySubtestHasItsPages_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("variant");
    // Fifteen subtests in two variants give 30 rows, tagged 01a to 15b.
    for (int id = 1; id <= 15; ++id) {
        for (const char* variant : { "a", "b" })
            QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(twoDigits(id), QLatin1String(variant))))
                << id << QString::fromLatin1(variant);
    }
}

void tst_ContentPages::everySubtestHasItsPages()
{
    QFETCH(int, id);
    QFETCH(QString, variant);
    // The menu page has no plain form and must be there for each variant. The subtest pages below
    // go through pagePath(), so one plain page can serve both rows of a subtest.
    QVERIFY(QFile::exists(subtestsDir + QStringLiteral("/main/00%1-main.html").arg(variant)));
    QVERIFY(QFile::exists(archiveDir + QStringLiteral("/protocol.html")));
    QVERIFY2(!pagePath(QStringLiteral("main"), id, variant, QStringLiteral("main")).isEmpty(), "test page");
    QVERIFY2(!pagePath(QStringLiteral("admin"), id, variant, QStringLiteral("admin")).isEmpty(), "instructions");
    // There is one results page for both variants, so its name is formed without the variant
    // letter.
    QVERIFY2(QFile::exists(subtestsDir + QStringLiteral("/results/%1-results.html").arg(twoDigits(id))), "results");

    // Subtests 4, 13 and 14 come without a key, so the key tab is disabled there.
    const bool keyExpected = id != 4 && id != 13 && id != 14;
    // Compared both ways: a key that turns up for subtest 4, 13 or 14 fails just as a key missing
    // elsewhere does.
    QCOMPARE(!pagePath(QStringLiteral("key"), id, variant, QStringLiteral("key")).isEmpty(), keyExpected);

    // Instructions of 3, 5, 8, 9 and 12 play a sound made at build time.
    QFile admin(pagePath(QStringLiteral("admin"), id, variant, QStringLiteral("admin")));
    QVERIFY(admin.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(admin.readAll());
    // Captures the path as the page writes it, from sounds/ to .mp3. It is relative to the admin
    // folder, so it can be joined to the staged folder below.
    const QRegularExpressionMatch sound
        = QRegularExpression(QStringLiteral("data-src=\"(sounds/[^\"]+\\.mp3)\"")).match(html);
    const bool soundExpected = QList<int>{ 3, 5, 8, 9, 12 }.contains(id);
    QCOMPARE(sound.hasMatch(), soundExpected);
    if (soundExpected) {
        const QFileInfo mp3(stageDir + QStringLiteral("/Subtests/admin/") + sound.captured(1));
        // The size bound catches a build that left an empty or cut-off file, which exists() alone
        // would accept.
        QVERIFY2(mp3.exists() && mp3.size() > 10000, qPrintable(mp3.filePath()));
    }
}

void tst_ContentPages::pagesLoadCleanlyAndStayLocal_data()
{
    QTest::addColumn<QString>("path");
    QDirIterator it(archiveDir, { QStringLiteral("*.html") }, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    // QDirIterator gives the files in no fixed order, so they are sorted before they become rows.
    files.sort();
    // A wrong archive path would give no rows and so nothing that could fail; this count turns it
    // into an error. It is a lower bound, so pages can be added without a change here.
    QVERIFY(files.size() > 60);
    for (const QString& file : files)
        QTest::newRow(qPrintable(QDir(archiveDir).relativeFilePath(file))) << file;
}

void tst_ContentPages::pagesLoadCleanlyAndStayLocal()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains(QLatin1String("<meta charset=\"utf-8\">")));
    // Matches a src or href value that starts with http: or https: and two slashes, or with the
    // two slashes alone. Relative paths and anchors pass. The pattern is not tied to the start of
    // the attribute's name, so it sees data-src as well.
    QVERIFY2(!html.contains(QRegularExpression(QStringLiteral("(src|href)=\"(https?:)?//"))), "external resource");

    LoadedPage page(path, true);
    QVERIFY(page.ok);
    // Nothing has been clicked yet, so a message here comes from loading alone. The messages are
    // joined into the failure text to save a second run.
    QVERIFY2(page.page->messages.isEmpty(), qPrintable(page.page->messages.join(QLatin1Char('\n'))));
    if (path.contains(QLatin1String("/main/")))
        QVERIFY(!page.view.title().trimmed().isEmpty());
}

// --------------------------------------------------------------- test pages

void tst_ContentPages::statusFollowsAnswersAndDataRoundTrips_data()
{
    addTestPageRows();
}

void tst_ContentPages::statusFollowsAnswersAndDataRoundTrips()
{
    QFETCH(QString, path);
    QFETCH(int, id);

    // Three copies of the page are used: an untouched one, one answered in full, and a new one
    // that is given the stored data. The timers read from the first also tell the later loops how
    // many the page has and what they are called.
    LoadedPage fresh(path, true);
    QVERIFY(fresh.ok);
    QVariantMap data = fresh.data();
    QCOMPARE(data.value(QStringLiteral("status")).toString(), QStringLiteral("empty"));
    QCOMPARE(data.value(QStringLiteral("subtest")).toInt(), id);
    const QVariantMap timers = data.value(QStringLiteral("timers")).toMap();
    for (const QVariant& timer : timers) {
        // A timer not yet started has the value 0 and an empty start time. Throughout these tests
        // a start time that is not empty marks a running timer.
        QCOMPARE(timer.toMap().value(QStringLiteral("value")).toDouble(), 0.0);
        QCOMPARE(timer.toMap().value(QStringLiteral("startTime")).toString(), QString());
    }

    // Subtest 11 is administered by writing down the retelling alone; its
    // thought units are scored when checking.
    fresh.js(answerFirstItemCheckingScript(false));
    QCOMPARE(fresh.data().value(QStringLiteral("status")).toString(),
        id == 11 ? QStringLiteral("complete") : QStringLiteral("partial"));

    LoadedPage filled(path, true);
    QVERIFY(filled.ok);
    filled.js(QString::fromUtf8(fillEverything));
    for (int i = 0; i < timers.size(); ++i)
        filled.js(QStringLiteral("setValueOfTimer(%1, %2)").arg(i).arg(30 + i));
    data = filled.data();
    QCOMPARE(data.value(QStringLiteral("status")).toString(), QStringLiteral("complete"));
    QCOMPARE(data.value(QStringLiteral("notes")).toString(), QStringLiteral("Poznámka: dítě spolupracovalo."));
    // Points are asked for only where the page itself reports a maximum above zero.
    if (data.value(QStringLiteral("maxPoints")).toInt() > 0)
        QVERIFY(data.value(QStringLiteral("points")).toInt() > 0);
    for (int i = 0; i < timers.size(); ++i) {
        // keys() is sorted by name while the values 30, 31 and so on were set by index, so the key
        // at place i need not belong to timer i. The check therefore asks for at least 30, the
        // lowest value set.
        const QString key = timers.keys().at(i);
        QVERIFY(data.value(QStringLiteral("timers")).toMap().value(key).toMap().value(QStringLiteral("value")).toInt()
            >= 30);
    }

    // What the program stores comes back whole on a fresh page.
    LoadedPage restored(path, true);
    QVERIFY(restored.ok);
    restored.setData(data);
    // The whole map is compared, so a member that the page drops, adds or changes on the way fails
    // here, even when the status still looks right.
    QCOMPARE(restored.data(), data);
    QVERIFY(restored.page->messages.isEmpty());
    QVERIFY(filled.page->messages.isEmpty());
}

void tst_ContentPages::stopRuleEndsOnlyItsPart_data()
{
    // `right`, `wrong` and `typed` are JavaScript array literals kept as text, since they are
    // pasted into a script. Their numbers are item numbers of the page, not places within the
    // part: the errors in part B of 03 are items 6, 7 and 8.
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("typed");
    // Whether the page shows its hint that the rule is met. That is apart from ending the part,
    // which the test does with a click in every row, also where the rule is not met.
    QTest::addColumn<bool>("ruleMet");
    // Items of the part left without an answer. The two rows for 03 agree on a part of five: three
    // answers leave 2, two leave 3. In part A of 12, four answers leave 6 and three leave 7, so
    // that part has ten.
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QString>("status");
    // Phoneme tasks: three errors in a row end part B; parts C and D go on.
    QTest::newRow("03, part B") << "03" << 2 << "[]"
                                << "[6, 7, 8]"
                                << "[]" << true << 2 << "partial";
    QTest::newRow("03, two errors are not enough") << "03" << 2 << "[]"
                                                   << "[6, 7]"
                                                   << "[]" << false << 3 << "partial";
    QTest::newRow("08a, part A") << "08a" << 1 << "[]"
                                 << "[1, 2, 3]"
                                 << "[]" << true << 5 << "partial";
    // Digit rows: both rows of one length wrong end the part.
    QTest::newRow("12, part A") << "12" << 1 << "[1, 2]"
                                << "[3, 4]"
                                << "[]" << true << 6 << "partial";
    QTest::newRow("12, wrong rows of two lengths") << "12" << 1 << "[1]"
                                                   << "[2, 3]"
                                                   << "[]" << false << 7 << "partial";
    // Sentence cards: judged by the examiner while the child works, the
    // stop ends the one part, and with it the subtest.
    QTest::newRow("06a, the whole subtest") << "06a" << 1 << "[]"
                                            << "[]"
                                            << "[1, 2, 3]" << false << 7 << "complete";
}

void tst_ContentPages::stopRuleEndsOnlyItsPart()
{
    QFETCH(QString, page);
    QFETCH(int, section);
    QFETCH(QString, right);
    QFETCH(QString, wrong);
    QFETCH(QString, typed);
    QFETCH(bool, ruleMet);
    QFETCH(int, skipped);
    QFETCH(QString, status);

    LoadedPage test(subtestsDir + QStringLiteral("/main/%1-main.html").arg(page), true);
    QVERIFY(test.ok);
    // arg() with three strings fills all places in one pass: %1 is `wrong`, %2 `typed` and %3
    // `right`. The right items are clicked first, so that the errors follow them as in a real
    // session. An empty array runs no step, which lets one script serve all rows.
    test.js(QStringLiteral("%3.forEach(function (q) { document.querySelector('#item-' + q + ' .spu-pt-1').click(); });"
                           "%1.forEach(function (q) { document.querySelector('#item-' + q + ' .spu-pt-0').click(); });"
                           "%2.forEach(function (q) { var f = document.querySelector('#item-' + q + ' .spu-field');"
                           "f.value = 'věta'; f.oninput(); });")
                .arg(wrong, typed, right));
    // Holds a JavaScript expression, not a value. The lines below append a member or a call to it
    // and send the whole to the page they ask, so it serves the restored page as well.
    const QString sectionNode = QStringLiteral("document.getElementById('section-%1')").arg(section);
    QCOMPARE(
        test.js(sectionNode + QStringLiteral(".querySelector('.spu-rule-met').textContent !== ''")).toBool(), ruleMet);

    // The tick of the examiner ends the part. Had the page ended it by itself, this click would
    // untick the box again and the checks below would fail.
    test.js(sectionNode + QStringLiteral(".querySelector('.spu-discontinue input').click();"));
    QVariantMap data = test.data();
    QCOMPARE(data.value(QStringLiteral("status")).toString(), status);
    QCOMPARE(data.value(QStringLiteral("notAdministered")).toInt(), skipped);
    QCOMPARE(data.value(QStringLiteral("discontinued")).toBool(), true);
    const QString title = test.js(sectionNode + QStringLiteral(".querySelector('h2').textContent")).toString();
    // Ended parts are named by their headings, so the heading is read from the page and not
    // repeated here. The list must hold this one part and no other.
    QCOMPARE(data.value(QStringLiteral("discontinuedParts")).toStringList(), QStringList{ title });
    // The rule-met hint goes once the part is ended.
    QCOMPARE(
        test.js(sectionNode + QStringLiteral(".querySelector('.spu-rule-met').textContent")).toString(), QString());

    // Only items of the ended part are left out, and they are not errors.
    const QVariantMap answers = data.value(QStringLiteral("answers")).toMap();
    int skippedHere = 0;
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        // The keys are "q" and the item number: mid(1) of "q7" is "7", which leads to the element
        // item-7. contains() then tells whether that item lies in the ended part.
        const bool inSection
            = test.js(sectionNode
                      + QStringLiteral(".contains(document.getElementById('item-%1'))").arg(it.key().mid(1)))
                  .toBool();
        const QString reason = it.value().toMap().value(QStringLiteral("skipped")).toString();
        QVERIFY2(reason.isEmpty() || (inSection && reason == QLatin1String("stopped")), qPrintable(it.key()));
        skippedHere += reason.isEmpty() ? 0 : 1;
    }
    // The number the page reports and the number counted from the answers must agree.
    QCOMPARE(skippedHere, skipped);
    // The number of wrong items is read off the literal: "[6, 7, 8]" has two commas and so three
    // items, "[1]" has none and so one. "[]" has no comma either and is handled apart, or it would
    // count as one.
    QCOMPARE(data.value(QStringLiteral("errorItems")).toList().size(),
        wrong.count(QLatin1Char(',')) + (wrong == "[]" ? 0 : 1));
    const QString nextSection = QStringLiteral("document.getElementById('section-%1')").arg(section + 1);
    // Asked only where the page has a section after this one. It must still offer live point
    // buttons, and its own box must be unticked.
    if (test.js(QStringLiteral("!!") + nextSection).toBool()) {
        QVERIFY(test.js(nextSection + QStringLiteral(".querySelector('.spu-pt:not([disabled])') !== null")).toBool());
        QVERIFY(!test.js(nextSection + QStringLiteral(".querySelector('.spu-discontinue input').checked")).toBool());
    }

    // Stored and opened again, the part stays ended; unticked, it goes on.
    LoadedPage restored(subtestsDir + QStringLiteral("/main/%1-main.html").arg(page), true);
    QVERIFY(restored.ok);
    restored.setData(data);
    QCOMPARE(restored.data(), data);
    // The box came back ticked with the data, so this click unticks it. The skipped items are open
    // again, and even 06a, which was complete while its part was ended, goes back to partial.
    restored.js(sectionNode + QStringLiteral(".querySelector('.spu-discontinue input').click();"));
    data = restored.data();
    QCOMPARE(data.value(QStringLiteral("notAdministered")).toInt(), 0);
    QCOMPARE(data.value(QStringLiteral("discontinued")).toBool(), false);
    QCOMPARE(data.value(QStringLiteral("status")).toString(), QStringLiteral("partial"));
}

void tst_ContentPages::administeredSubtestIsCompleteBeforeChecking_data()
{
    QTest::addColumn<QString>("page");
    // Pages where some of the scoring is left for checking, so that `status` and `scoringComplete`
    // differ after the administration.
    for (const char* page : { "04a", "05", "06a", "07", "09a", "11", "14" })
        QTest::newRow(page) << QString::fromLatin1(page);
}

void tst_ContentPages::administeredSubtestIsCompleteBeforeChecking()
{
    QFETCH(QString, page);
    LoadedPage test(subtestsDir + QStringLiteral("/main/%1-main.html").arg(page), true);
    QVERIFY(test.ok);
    // Runs outside checking mode. The timers then get 40, 41 and so on, so that no time is missing
    // and only the scoring stays open.
    test.js(QString::fromUtf8(administerOnly));
    const int timers = test.js(QStringLiteral("document.querySelectorAll('.spu-timer').length")).toInt();
    for (int i = 0; i < timers; ++i)
        test.js(QStringLiteral("setValueOfTimer(%1, %2)").arg(i).arg(40 + i));
    QVariantMap data = test.data();
    QCOMPARE(data.value(QStringLiteral("status")).toString(), QStringLiteral("complete"));
    // The two members answer different questions: `status` says whether the work with the child is
    // done, `scoringComplete` whether the points are final enough for a band.
    QCOMPARE(data.value(QStringLiteral("scoringComplete")).toBool(), false);

    // The protocol says what is missing and gives no band yet.
    const int id = data.value(QStringLiteral("subtest")).toInt();
    QVariantMap protocol = realisticProtocol();
    // The sample's own subtests are replaced as a whole, so the sheet knows this subtest alone.
    QVariantMap all{ { QString::number(id), data } };
    protocol.insert(QStringLiteral("subtestData"), all);
    LoadedPage sheet(archiveDir + QStringLiteral("/protocol.html"), false);
    QVERIFY(sheet.ok);
    sheet.js(QStringLiteral("fillWithTest(%1);").arg(compactJson(protocol)));
    // The first row of the summary is its heading, so the row index equals the subtest id. Cell 3
    // has the time, cell 4 the band and cell 5 the state.
    const QString cells = QStringLiteral("document.querySelectorAll('.summary tr')[%1].cells").arg(id);
    QCOMPARE(sheet.js(cells + QStringLiteral("[4].textContent")).toString(), QStringLiteral("–"));
    QCOMPARE(sheet.js(cells + QStringLiteral("[5].textContent")).toString(),
        QStringLiteral("administrováno, hodnocení nedokončeno"));

    // Checked and scored, it gets its band.
    test.js(QString::fromUtf8(fillEverything));
    data = test.data();
    QCOMPARE(data.value(QStringLiteral("scoringComplete")).toBool(), true);
    all.insert(QString::number(id), data);
    protocol.insert(QStringLiteral("subtestData"), all);
    // The same sheet is filled a second time. The new data must replace what stood there, the dash
    // in the band cell included.
    sheet.js(QStringLiteral("fillWithTest(%1);").arg(compactJson(protocol)));
    QVERIFY(sheet.js(cells + QStringLiteral("[4].textContent")).toString().contains(QLatin1String("z = ")));
    QCOMPARE(sheet.js(cells + QStringLiteral("[5].textContent")).toString(), QStringLiteral("dokončeno"));
}

// Gives the right answer to each listed item: the option marked correct, or
// the answer the page shows as correct.
static QString answerRight(const QString& items)
{
    // `items` is an array literal such as "[1, 2]". In an item with options the correct one is
    // clicked. Otherwise the hint is cut down to the answer by taking off its prefix, and the rest
    // is typed in. The rows therefore need no answers of their own and follow the page when its
    // items change.
    return QStringLiteral(
        "%1.forEach(function (q) { var item = document.getElementById('item-' + q);"
        "var option = item.querySelector('.spu-option.correct'); if (option) { option.click(); return; }"
        "var field = item.querySelector('.spu-field');"
        "field.value = item.querySelector('.spu-hint').textContent.replace('správně: ', '');"
        "field.oninput(); });")
        .arg(items);
}

void tst_ContentPages::timeLimitEndsTimedItems_data()
{
    // Each right answer brings one point, so `points` equals the number of items listed. In the
    // first row the five answered and the seven not attempted make the twelve items of 13. With 1
    // and 7 answered ten are left, so gaps before the last answer count as well.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("answered");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("notAttempted");
    QTest::addColumn<int>("points");
    QTest::newRow("13, limit reached") << "13"
                                       << "[1, 2, 3, 4, 5]" << 120 << "complete" << 7 << 5;
    QTest::newRow("13, time left") << "13"
                                   << "[1, 2, 3, 4, 5]" << 60 << "partial" << 0 << 5;
    QTest::newRow("13, stored past the limit") << "13"
                                               << "[1, 7]" << 4000 << "complete" << 10 << 2;
    // For 15a and 15b the two numbers add up to fourteen: 7 + 7 here and 6 + 8 in the next row.
    QTest::newRow("15a, limit reached") << "15a"
                                        << "[1, 2, 3, 4, 5, 6, 7]" << 300 << "complete" << 7 << 7;
    QTest::newRow("15b, limit reached") << "15b"
                                        << "[1, 2, 3, 4, 11, 12]" << 300 << "complete" << 8 << 6;
    // Part A has no limit: what was not answered there is still missing.
    QTest::newRow("15a, part A unanswered") << "15a"
                                            << "[5, 6, 7]" << 300 << "partial" << 7 << 3;
}

void tst_ContentPages::timeLimitEndsTimedItems()
{
    QFETCH(QString, page);
    QFETCH(QString, answered);
    QFETCH(int, seconds);
    QFETCH(QString, status);
    QFETCH(int, notAttempted);
    QFETCH(int, points);

    LoadedPage test(subtestsDir + QStringLiteral("/main/%1-main.html").arg(page), true);
    QVERIFY(test.ok);
    test.js(answerRight(answered));
    // As the program stores a timer finalised after its limit.
    QVariantMap data = test.data();
    // Puts in a single timer with a value and no start time in place of what the page gave.
    // setData() then makes the page judge the limit by the stored value, so the test need not wait
    // for a clock.
    data.insert(QStringLiteral("timers"),
        QVariantMap{ { QStringLiteral("time"),
            QVariantMap{ { QStringLiteral("value"), seconds }, { QStringLiteral("startTime"), QString() } } } });
    test.setData(data);

    data = test.data();
    QCOMPARE(data.value(QStringLiteral("status")).toString(), status);
    QCOMPARE(data.value(QStringLiteral("notAttempted")).toInt(), notAttempted);
    QCOMPARE(data.value(QStringLiteral("points")).toInt(), points);
    // The listed items were answered correctly, and items the child did not get to are no errors,
    // so the list is empty in every row.
    QCOMPARE(data.value(QStringLiteral("errorItems")).toList().size(), 0);
    QCOMPARE(test.js(QStringLiteral("document.querySelectorAll('.spu-item.skipped').length")).toInt(), notAttempted);
    if (notAttempted > 0) {
        // Once everything is settled, scored and scorable items agree. In the partial row items 1
        // to 4 of part A are still open, so the page has to report four scored items fewer.
        QCOMPARE(data.value(QStringLiteral("scoredItems")).toInt() + (status == QLatin1String("partial") ? 4 : 0),
            data.value(QStringLiteral("scorableItems")).toInt());
        LoadedPage sheet(archiveDir + QStringLiteral("/protocol.html"), false);
        QVERIFY(sheet.ok);
        QVariantMap protocol = realisticProtocol();
        const int id = data.value(QStringLiteral("subtest")).toInt();
        protocol.insert(QStringLiteral("subtestData"), QVariantMap{ { QString::number(id), data } });
        sheet.js(QStringLiteral("fillWithTest(%1);").arg(compactJson(protocol)));
        // Asks for the section as the results page gets it. The number looked for stands between a
        // closing and an opening bracket, so 1 is not found inside 10.
        const QString section = sheet.js(QStringLiteral("getHTMLResultOfSubtest(%1)").arg(id)).toString();
        QVERIFY2(section.contains(
                     QStringLiteral("Nestihnuté položky (časový limit)</td><td class=\"v\">%1<").arg(notAttempted)),
            qPrintable(section));
    }
}

void tst_ContentPages::typedNumbersScoreInTheirUsualForms_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("q");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("points");
    // A unit, outer spaces and a price ending may stand around the number, while "2 40" and "240
    // nebo 250" are not one number and score 0. Item 14 asks for a clock time: a point, a colon, a
    // comma or words may part hours and minutes, so "9.15" scores. "9.50" is another time, and
    // "915" has nothing that parts the two.
    const struct
    {
        const char* page;
        int q;
        const char* answer;
        int points;
    } rows[] = { { "15a", 12, "240", 1 }, { "15a", 12, "240 Kč", 1 }, { "15a", 12, "240 korun", 1 },
        { "15a", 12, "  240  ", 1 }, { "15a", 12, "240,-", 1 }, { "15a", 12, "250", 0 },
        { "15a", 12, "240 nebo 250", 0 }, { "15a", 12, "2 40", 0 }, { "15a", 14, "9.15", 1 }, { "15a", 14, "9:15", 1 },
        { "15a", 14, "9,15", 1 }, { "15a", 14, "9.15 h", 1 }, { "15a", 14, "9 h 15 min", 1 },
        { "15a", 14, "9 hodin 15 minut", 1 }, { "15a", 14, "9.50", 0 }, { "15a", 14, "915", 0 }, { "15a", 5, "15", 1 },
        { "15a", 5, "15,0", 1 }, { "15a", 5, "patnáct", 0 }, { "15a", 10, "400 ", 1 }, { "15b", 12, "100 Kč", 1 },
        { "15b", 14, "18,35", 1 }, { "15b", 14, "18 hodin 35 minut", 1 }, { "15b", 13, "6 dětí", 1 },
        { "15b", 13, "6 a 7", 0 } };
    // The tag holds page, item and answer, so that each row can be told apart in a failure. The
    // answers contain Czech letters in UTF-8, hence fromUtf8() for them and fromLatin1() for the
    // plain page names.
    for (const auto& row : rows)
        QTest::newRow(qPrintable(
            QStringLiteral("%1 q%2 '%3'").arg(QLatin1String(row.page)).arg(row.q).arg(QString::fromUtf8(row.answer))))
            << QString::fromLatin1(row.page) << row.q << QString::fromUtf8(row.answer) << row.points;
}

void tst_ContentPages::typedNumbersScoreInTheirUsualForms()
{
    QFETCH(QString, page);
    QFETCH(int, q);
    QFETCH(QString, answer);
    QFETCH(int, points);
    LoadedPage test(subtestsDir + QStringLiteral("/main/%1-main.html").arg(page), true);
    QVERIFY(test.ok);
    // Makes a quoted and escaped JavaScript string by way of a one-element array, since the
    // document class takes only arrays and objects. ["240 Kč"] loses its first character to mid(1)
    // and its last to chopped(1), which leaves "240 Kč" with its quotes. The answer is filled in
    // last, so nothing in it is taken for a place marker.
    test.js(QStringLiteral("var f = document.querySelector('#item-%1 .spu-field'); f.value = %2; f.oninput();")
                .arg(q)
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{ answer }).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1)));
    const QVariantMap item
        = test.data().value(QStringLiteral("answers")).toMap().value(QStringLiteral("q%1").arg(q)).toMap();
    // The typed text is kept as it stands, outer spaces included; reading a number out of it
    // affects only the points.
    QCOMPARE(item.value(QStringLiteral("text")).toString(), answer);
    QCOMPARE(item.value(QStringLiteral("points")).toInt(), points);
}

void tst_ContentPages::examinerCorrectsAnAutomaticScore()
{
    const QString path = subtestsDir + QStringLiteral("/main/15a-main.html");
    LoadedPage test(path, true);
    QVERIFY(test.ok);
    test.js(
        QStringLiteral("var f = document.querySelector('#item-12 .spu-field'); f.value = '240 korun'; f.oninput();"));
    const QString correction = QStringLiteral("document.querySelector('#item-12 .spu-correction')");
    // During the administration there is nothing to correct.
    QCOMPARE(
        test.js(QStringLiteral("getComputedStyle(%1).display").arg(correction)).toString(), QStringLiteral("none"));
    // Item 12 is the only one answered, so the total of the page equals the points of this item
    // all through the test.
    QCOMPARE(test.data().value(QStringLiteral("points")).toInt(), 1);

    test.js(QStringLiteral("setChecking(true);"));
    QVERIFY(
        test.js(QStringLiteral("getComputedStyle(%1).display").arg(correction)).toString() != QLatin1String("none"));
    test.js(correction + QStringLiteral(".querySelector('.spu-pt-0').click();"));
    // The correction stands beside the answer: the text stays, `corrected` holds the examiner's
    // points, and `points` follows it in the item and in the total.
    QVariantMap data = test.data();
    QVariantMap item = data.value(QStringLiteral("answers")).toMap().value(QStringLiteral("q12")).toMap();
    QCOMPARE(item.value(QStringLiteral("text")).toString(), QStringLiteral("240 korun"));
    QCOMPARE(item.value(QStringLiteral("points")).toInt(), 0);
    QCOMPARE(item.value(QStringLiteral("corrected")).toInt(), 0);
    QCOMPARE(data.value(QStringLiteral("points")).toInt(), 0);
    QVERIFY(test.js(QStringLiteral("document.querySelector('#item-12 .spu-automark').textContent"))
                .toString()
                .contains(QLatin1String("opraveno")));

    LoadedPage restored(path, true);
    QVERIFY(restored.ok);
    // The correction has to survive storing. The next click then shows that the restored page can
    // still give the automatic score back.
    restored.setData(data);
    restored.js(QStringLiteral("setChecking(true);"));
    QCOMPARE(restored.data(), data);
    // Clicking the chosen correction again gives the automatic score back.
    restored.js(correction + QStringLiteral(".querySelector('.spu-pt-0').click();"));
    item = restored.data().value(QStringLiteral("answers")).toMap().value(QStringLiteral("q12")).toMap();
    QCOMPARE(item.value(QStringLiteral("points")).toInt(), 1);
    QVERIFY(!item.contains(QStringLiteral("corrected")));
}

void tst_ContentPages::rhythmPausesStayVisible_data()
{
    // The number of pieces the shown text falls into at its '|' marks: no mark gives 1, one mark
    // gives 2.
    QTest::addColumn<int>("q");
    QTest::addColumn<int>("groups");
    QTest::newRow("q11, no pause") << 11 << 1;
    QTest::newRow("q14") << 14 << 2;
    QTest::newRow("q16") << 16 << 2;
    QTest::newRow("q17") << 17 << 2;
    QTest::newRow("q18") << 18 << 2;
}

void tst_ContentPages::rhythmPausesStayVisible()
{
    QFETCH(int, q);
    QFETCH(int, groups);
    LoadedPage test(subtestsDir + QStringLiteral("/main/12-main.html"), true);
    QVERIFY(test.ok);
    // What the engine shows, after its white-space rules.
    const QString shown
        = test.js(QStringLiteral("document.querySelector('#item-%1 .spu-stim').innerText").arg(q)).toString();
    const QStringList parts = shown.split(QLatin1Char('|'));
    QCOMPARE(parts.size(), groups);
    // A blank piece would mean a mark at the very start or end, or two marks with nothing between
    // them.
    for (const QString& part : parts)
        QVERIFY2(part.trimmed().size() >= 1, qPrintable(shown));

    // The protocol lists the item as written.
    test.js(QStringLiteral("document.querySelector('#item-%1 .spu-pt-0').click();").arg(q));
    QVariantMap protocol = realisticProtocol();
    protocol.insert(QStringLiteral("subtestData"), QVariantMap{ { QStringLiteral("12"), test.data() } });
    LoadedPage sheet(archiveDir + QStringLiteral("/protocol.html"), false);
    QVERIFY(sheet.ok);
    sheet.js(QStringLiteral("fillWithTest(%1);").arg(compactJson(protocol)));
    // The item was given 0 points just before, so section 12 has an answer to list. innerText is
    // read here too, because the sheet must not fold the spaces of the stimulus either.
    const QString listed = sheet.js(QStringLiteral("document.getElementById('res-12').innerText")).toString();
    QVERIFY2(listed.contains(shown.trimmed()), qPrintable(listed));
}

void tst_ContentPages::stimuliAreShownAsWritten_data()
{
    addTestPageRows();
}

void tst_ContentPages::stimuliAreShownAsWritten()
{
    QFETCH(QString, path);
    LoadedPage test(path, true);
    QVERIFY(test.ok);
    const QString folded = foldedText(test, QStringLiteral(".spu-stim, .spu-option"));
    QVERIFY2(folded.isEmpty(), qPrintable(folded));
    // The key lists the same items.
    QFETCH(int, id);
    // The third character of the file name is the variant letter in "15b-main.html" and a hyphen
    // in "07-main.html". Whatever is not "b" is treated as "a", and pagePath() falls back to the
    // plain key page where there is no lettered one.
    const QString variant
        = QFileInfo(path).fileName().mid(2, 1) == QLatin1String("b") ? QStringLiteral("b") : QStringLiteral("a");
    const QString keyPath = pagePath(QStringLiteral("key"), id, variant, QStringLiteral("key"));
    // A subtest without a key is passed over, not failed; everySubtestHasItsPages() checks which
    // ones may lack it.
    if (!keyPath.isEmpty()) {
        LoadedPage key(keyPath, false);
        QVERIFY(key.ok);
        const QString keyFolded = foldedText(key, QStringLiteral(".spu-key-answer"));
        QVERIFY2(keyFolded.isEmpty(), qPrintable(keyFolded));
    }

    // With KORVAN_PAGE_SHOTS set to a folder, the page is drawn there as it
    // looks when checking after an administration, to look at.
    const QString shots = qEnvironmentVariable("KORVAN_PAGE_SHOTS");
    if (!shots.isEmpty()) {
        test.js(QString::fromUtf8(administerOnly));
        test.js(QStringLiteral("setChecking(true);"));
        // The size of the whole page is measured first and the viewport is then set to it, so that
        // render() draws everything and not just the first 1000 by 700 pixels. painter.end() comes
        // before save(), so that all drawing is finished when the image is written.
        const QSize size = test.page->mainFrame()->contentsSize();
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        test.page->setViewportSize(size);
        test.page->mainFrame()->render(&painter);
        painter.end();
        QVERIFY(image.save(QDir(shots).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".png"))));
    }
}

void tst_ContentPages::badOrForeignDataLeavesThePageSound()
{
    LoadedPage page(subtestsDir + QStringLiteral("/main/01a-main.html"), true);
    QVERIFY(page.ok);
    // The literals go in raw and not through setData(), since some of them are no objects at all.
    // The fifth mixes points out of range, an item the page does not have and an answer that is a
    // string. All six must leave the page as if nothing had been set. Script errors are checked
    // once, after the loop.
    for (const char* bad : { "null", "'text'", "[1, 2]", "{answers: 5, timers: 'x', notes: 7}",
             "{answers: {q1: {points: 7}, q2: {points: -1}, q99: {points: 1}, q3: 'x'}}",
             "{timers: {time: {value: 'abc', startTime: 'not a date'}}}" }) {
        page.js(QStringLiteral("setSubtestData(%1)").arg(QLatin1String(bad)));
        QCOMPARE(page.data().value(QStringLiteral("status")).toString(), QStringLiteral("empty"));
        QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), false);
    }
    // A start time in the future is no running timer; the value stays.
    page.js(QStringLiteral("setSubtestData({timers: {time: {value: 5, startTime: '2999-01-01T00:00:00+00:00'}}})"));
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), false);
    // Five seconds must be kept although the start time beside them is refused: the two members
    // are judged separately.
    QCOMPARE(page.timer(QStringLiteral("time")).value(QStringLiteral("value")).toInt(), 5);
    QVERIFY2(page.page->messages.isEmpty(), qPrintable(page.page->messages.join(QLatin1Char('\n'))));

    // Clears the five seconds just set, so that the foreign data below meets an empty page.
    page.setData({});

    // Data of the other variant does not fit these items; it is handed back
    // unchanged until the examiner discards it.
    QVariantMap foreign{ { QStringLiteral("subtest"), 1 }, { QStringLiteral("variant"), QStringLiteral("b") },
        { QStringLiteral("status"), QStringLiteral("complete") },
        { QStringLiteral("answers"),
            QVariantMap{ { QStringLiteral("q1"), QVariantMap{ { QStringLiteral("points"), 1 } } } } } };
    page.setData(foreign);
    // The map comes back member for member, with no timers, notes or points added. A program that
    // stores what it reads from the page therefore does not damage data opened under the wrong
    // variant.
    QCOMPARE(page.data(), foreign);
    // While the foreign data is held the items cannot be answered; the discard button then gives
    // an empty page.
    QVERIFY(page.js(QStringLiteral("document.querySelector('#item-1 .spu-pt-1').disabled")).toBool());
    page.js(QStringLiteral("document.querySelector('.spu-discard').click();"));
    QCOMPARE(page.data().value(QStringLiteral("status")).toString(), QStringLiteral("empty"));
}

// ------------------------------------------------------------------ timers

void tst_ContentPages::timerButtonsCallTheBridge()
{
    LoadedPage page(subtestsDir + QStringLiteral("/main/04a-main.html"), true);
    QVERIFY(page.ok);
    page.js(QStringLiteral("document.querySelector('#timer-0 .spu-timer-start').click();"));
    // Stands for a call from the program, so that the click on the display has 12 to report and
    // not 0.
    page.js(QStringLiteral("setValueOfTimer(0, 12)"));
    page.js(QStringLiteral("document.querySelector('#timer-0 .spu-timer-display').click();"));
    QCOMPARE(page.bridge.names(), (QStringList{ QStringLiteral("timerStart"), QStringLiteral("timer") }));

    // The program decides whether the timer starts: the click alone starts nothing.
    const QVariantList start = page.bridge.calls.at(0);
    // The index, the value so far, the target of 180 s and the kind of target, in the order
    // FakeBridge records them.
    QCOMPARE(start.at(1).toInt(), 0);
    QCOMPARE(start.at(2).toDouble(), 0.0);
    QCOMPARE(start.at(3).toDouble(), 180.0);
    QCOMPARE(start.at(4).toString(), QStringLiteral("limit"));
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), false);

    const QVariantList menu = page.bridge.calls.at(1);
    QCOMPARE(menu.at(2).toDouble(), 12.0);
    // Where the display stands on the page and how large it is. The bounds ask only for a box that
    // has really been laid out, since an element without a layout would give zeros; exact numbers
    // would hang on the fonts of the machine.
    const QVariantMap rect = menu.at(5).toMap();
    QVERIFY(rect.value(QStringLiteral("width")).toDouble() > 20);
    QVERIFY(rect.value(QStringLiteral("height")).toDouble() > 10);
    QVERIFY(rect.value(QStringLiteral("x")).toDouble() > 0);
    QVERIFY(rect.value(QStringLiteral("y")).toDouble() > 0);
}

void tst_ContentPages::timerCallsFromTheProgram()
{
    LoadedPage page(subtestsDir + QStringLiteral("/main/14-main.html"), true);
    QVERIFY(page.ok);
    // Reads the data anew on each call, so that each check sees the state after the script just
    // run. On this page index 0 is "colors" and index 1 is "letters".
    const auto timer = [&page](const char* key) {
        return page.data().value(QStringLiteral("timers")).toMap().value(QLatin1String(key)).toMap();
    };
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), false);

    page.js(QStringLiteral("startTimer(1)"));
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), true);
    const QDateTime started
        = QDateTime::fromString(timer("letters").value(QStringLiteral("startTime")).toString(), Qt::ISODate);
    QVERIFY(started.isValid());
    // Two seconds allow for the dropped milliseconds and for a slow machine.
    QVERIFY(qAbs(started.secsTo(QDateTime::currentDateTime())) <= 2);
    QCOMPARE(timer("colors").value(QStringLiteral("startTime")).toString(), QString());

    page.js(QStringLiteral("setValueOfTimer(1, 75)"));
    // A running timer that is given a value keeps running and counts on from there, so only a
    // lower bound can be checked.
    QVERIFY(timer("letters").value(QStringLiteral("value")).toInt() >= 75);
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), true);

    page.js(QStringLiteral("stopAllTimers();"));
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), false);
    // Stopping empties the start time but keeps the value reached, here 75 plus at most two
    // seconds.
    QCOMPARE(timer("letters").value(QStringLiteral("startTime")).toString(), QString());
    const int kept = timer("letters").value(QStringLiteral("value")).toInt();
    QVERIFY(kept >= 75 && kept <= 77);

    page.js(QStringLiteral("unpauseTimer(1)"));
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), true);
    // Resuming goes on from the kept value; a timer started again from 0 would fall below it.
    QVERIFY(timer("letters").value(QStringLiteral("value")).toInt() >= kept);

    page.js(QStringLiteral("resetTimer(1)"));
    // A reset does two things, both checked: it stops the running timer and sets its value to 0.
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), false);
    QCOMPARE(timer("letters").value(QStringLiteral("value")).toInt(), 0);

    page.js(QStringLiteral("setValueOfTimer(0, 42)"));
    QCOMPARE(timer("colors").value(QStringLiteral("value")).toInt(), 42);
    QVERIFY(page.text().contains(QLatin1String("0:42")));

    // Indexes that name no timer change nothing.
    page.js(QStringLiteral("startTimer(7); resetTimer(-1); setValueOfTimer(2, 5)"));
    // The page has timers 0 and 1, so 7, -1 and 2 lie just or far outside; the 42 seconds set
    // before must be untouched.
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), false);
    QCOMPARE(timer("colors").value(QStringLiteral("value")).toInt(), 42);
    QVERIFY(page.page->messages.isEmpty());
}

void tst_ContentPages::runningTimerRestoredFromItsStartTime_data()
{
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    // The range from 90 to 92 allows for the time spent on the way and for rounding. Past the
    // limit the value is exactly 180, because it no longer depends on the clock.
    QTest::newRow("90 s ago, within the limit") << 90 << true << 90 << 92;
    QTest::newRow("400 s ago, past the 180 s limit") << 400 << false << 180 << 180;
}

void tst_ContentPages::runningTimerRestoredFromItsStartTime()
{
    QFETCH(int, secondsAgo);
    QFETCH(bool, running);
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    LoadedPage page(subtestsDir + QStringLiteral("/main/04b-main.html"), true);
    QVERIFY(page.ok);
    // The stored 3 is not added to the time since the start: 90 s ago must give 90 to 92, and 93
    // would fail. The start time decides while there is one.
    page.setData({ { QStringLiteral("timers"),
        QVariantMap{ { QStringLiteral("time"),
            QVariantMap{
                { QStringLiteral("value"), 3 }, { QStringLiteral("startTime"), isoSecondsAgo(secondsAgo) } } } } } });
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), running);
    const QVariantMap timer = page.data().value(QStringLiteral("timers")).toMap().value(QStringLiteral("time")).toMap();
    const int value = timer.value(QStringLiteral("value")).toInt();
    QVERIFY2(value >= minValue && value <= maxValue, qPrintable(QString::number(value)));
    // The start time has to go when the limit has ended the timer, or the stored data would still
    // describe a running one.
    QCOMPARE(timer.value(QStringLiteral("startTime")).toString().isEmpty(), !running);
}

void tst_ContentPages::storedTimerIsCappedAtItsLimit_data()
{
    // `stored` goes in, `value` must come out, and `shown` is how the display writes it: 3600
    // gives 3:00 under the 180 s limit and 1:00:00 without a limit. `perMinute` divides by the
    // capped time, so 90 words give 90 / 3 = 30,0 or 90 / 2 = 45,0. `typedBack` is what is left of
    // a typed 5000.
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("perMinute");
    QTest::addColumn<int>("typedBack");
    // 90 words read without errors in a 3-minute limit: 30 words a minute,
    // however long the timer was left running.
    QTest::newRow("04a, an hour left running") << "04a" << 3600 << 180 << "3:00"
                                               << "30,0" << 180;
    QTest::newRow("04a, at the limit") << "04a" << 180 << 180 << "3:00"
                                       << "30,0" << 180;
    QTest::newRow("04b, within the limit") << "04b" << 120 << 120 << "2:00"
                                           << "45,0" << 180;
    QTest::newRow("13, past its 2-minute limit") << "13" << 500 << 120 << "2:00"
                                                 << "" << 120;
    QTest::newRow("01a, no limit") << "01a" << 3600 << 3600 << "1:00:00"
                                   << "0,0" << 5000;
}

void tst_ContentPages::storedTimerIsCappedAtItsLimit()
{
    QFETCH(QString, page);
    QFETCH(int, stored);
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(QString, perMinute);
    QFETCH(int, typedBack);
    LoadedPage test(subtestsDir + QStringLiteral("/main/%1-main.html").arg(page), true);
    QVERIFY(test.ok);
    // The name is taken from the page, so the rows need no column for it.
    const QString key = test.data().value(QStringLiteral("timers")).toMap().firstKey();
    // As the program stores a timer left running and finalised later.
    QVariantMap data{ { QStringLiteral("timers"),
        QVariantMap{ { key,
            QVariantMap{ { QStringLiteral("value"), stored }, { QStringLiteral("startTime"), QString() } } } } } };
    // Only the pages of subtest 4 get counts, 90 in q1 and 0 in q2. On 01a nothing is answered,
    // hence its rate of 0,0.
    if (page.startsWith(QLatin1String("04")))
        data.insert(QStringLiteral("answers"),
            QVariantMap{ { QStringLiteral("q1"), QVariantMap{ { QStringLiteral("value"), 90 } } },
                { QStringLiteral("q2"), QVariantMap{ { QStringLiteral("value"), 0 } } } });
    test.setData(data);

    data = test.data();
    QCOMPARE(test.timer(key).value(QStringLiteral("value")).toInt(), value);
    QCOMPARE(
        test.js(QStringLiteral("document.querySelector('#timer-0 .spu-timer-display').textContent")).toString(), shown);
    // The measure is found by the words of its label. Where no label has them the text stays
    // empty, which is what the row for 13 expects.
    QString measured;
    for (const QVariant& measure : data.value(QStringLiteral("measures")).toList()) {
        if (measure.toMap().value(QStringLiteral("label")).toString().contains(QLatin1String("za minutu")))
            measured = measure.toMap().value(QStringLiteral("value")).toString();
    }
    QCOMPARE(measured, perMinute);

    // A value typed in when checking is held to the limit too.
    test.js(QStringLiteral("setChecking(true); setValueOfTimer(0, 5000)"));
    QCOMPARE(test.timer(key).value(QStringLiteral("value")).toInt(), typedBack);
}

void tst_ContentPages::onlyOneTimerRuns_data()
{
    // `running` names the one timer left running at the end. The timer started or resumed last
    // wins; of two stored as running it is the one with the later start, so 20 s ago beats 50 s
    // ago.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("running");
    QTest::newRow("07, resume the second while the first runs") << "07"
                                                                << "startTimer(0); unpauseTimer(1);"
                                                                << "transcription";
    QTest::newRow("07, start the first while the second runs") << "07"
                                                               << "startTimer(1); startTimer(0);"
                                                               << "copy";
    // stopAllTimers() leaves "colors" paused before "letters" starts, so that unpauseTimer(0)
    // really has a timer to resume.
    QTest::newRow("14, resume the first while the second runs")
        << "14"
        << "startTimer(0); stopAllTimers(); startTimer(1); unpauseTimer(0);"
        << "colors";
    QTest::newRow("14, stored with both running")
        << "14"
        << QStringLiteral(
               "setSubtestData({timers: {colors: {value: 0, startTime: '%1'}, letters: {value: 0, startTime: '%2'}}})")
               .arg(isoSecondsAgo(50), isoSecondsAgo(20))
        << "letters";
}

void tst_ContentPages::onlyOneTimerRuns()
{
    QFETCH(QString, page);
    QFETCH(QString, script);
    QFETCH(QString, running);
    LoadedPage test(subtestsDir + QStringLiteral("/main/%1-main.html").arg(page), true);
    QVERIFY(test.ok);
    test.js(script);
    // Gathers the running timers by their start times in the data. The elements marked as running
    // are counted after that, because what is stored and what is shown must agree.
    QStringList runningNow;
    const QVariantMap timers = test.data().value(QStringLiteral("timers")).toMap();
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (!it.value().toMap().value(QStringLiteral("startTime")).toString().isEmpty())
            runningNow << it.key();
    }
    QCOMPARE(runningNow, QStringList{ running });
    QCOMPARE(test.js(QStringLiteral("document.querySelectorAll('.spu-timer.running').length")).toInt(), 1);
    QVERIFY(test.page->messages.isEmpty());
}

void tst_ContentPages::timerStopsAtItsLimit()
{
    LoadedPage page(subtestsDir + QStringLiteral("/main/13-main.html"), true);
    QVERIFY(page.ok);
    // Set one second short of the 120 s limit, so that the page reaches it almost at once.
    page.js(QStringLiteral("setValueOfTimer(0, 119); startTimer(0)"));
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), true);
    // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop turning while it waits, and the page's clock
    // needs that to tick. With a plain sleep here the timer could not stop itself.
    QTRY_VERIFY_WITH_TIMEOUT(!page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), 5000);
    QCOMPARE(page.timer(QStringLiteral("time")).value(QStringLiteral("value")).toInt(), 120);
    // At the limit the timer does not start again until it is reset.
    page.js(QStringLiteral("startTimer(0)"));
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), false);
    // The time is up: the rows not reached were not attempted, and the
    // subtest is done.
    const QVariantMap data = page.data();
    QCOMPARE(data.value(QStringLiteral("status")).toString(), QStringLiteral("complete"));
    // No item was answered, so all twelve count as not attempted, and the subtest is complete all
    // the same.
    QCOMPARE(data.value(QStringLiteral("notAttempted")).toInt(), 12);
}

void tst_ContentPages::timersWorkWithoutTheBridge()
{
    // Without spuBridge the start button starts the timer itself, unlike in
    // timerButtonsCallTheBridge(), so the page can be used on its own.
    LoadedPage page(subtestsDir + QStringLiteral("/main/07-main.html"), false);
    QVERIFY(page.ok);
    page.js(QStringLiteral("document.querySelector('#timer-0 .spu-timer-start').click();"));
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), true);
    // Starting the second timer stops the first: one timer runs at a time.
    page.js(QStringLiteral("document.querySelector('#timer-1 .spu-timer-start').click();"));
    const QVariantMap timers = page.data().value(QStringLiteral("timers")).toMap();
    QCOMPARE(timers.value(QStringLiteral("copy")).toMap().value(QStringLiteral("startTime")).toString(), QString());
    QVERIFY(
        !timers.value(QStringLiteral("transcription")).toMap().value(QStringLiteral("startTime")).toString().isEmpty());
    page.js(QStringLiteral("document.querySelector('#timer-1 .spu-timer-stop').click();"));
    QCOMPARE(page.js(QStringLiteral("isAnyTimerRunning();")).toBool(), false);
    // There is no program to tell about the click on the display; it must pass without a script
    // error, which the next check shows.
    page.js(QStringLiteral("document.querySelector('#timer-1 .spu-timer-display').click();"));
    QVERIFY(page.page->messages.isEmpty());
}

// ------------------------------------------------------------------- modes

void tst_ContentPages::checkingAndReadOnlyModes()
{
    LoadedPage page(subtestsDir + QStringLiteral("/main/05-main.html"), true);
    QVERIFY(page.ok);
    // Counts the point buttons that can be clicked. Subtest 5 has eight items with three buttons
    // each, so checking has to open 8 * 3 = 24 of them, and the administration none.
    const QString enabledPoints = QStringLiteral("document.querySelectorAll('.spu-pt:not([disabled])').length");
    const QString hintShown = QStringLiteral("getComputedStyle(document.querySelector('.spu-hint')).display");
    // Administration: the answer is written down, points come when checking.
    QCOMPARE(page.js(enabledPoints).toInt(), 0);
    QCOMPARE(page.js(hintShown).toString(), QStringLiteral("none"));
    QVERIFY(!page.js(QStringLiteral("document.querySelector('#item-1 .spu-field').disabled")).toBool());

    page.js(QStringLiteral("setChecking(true);"));
    QCOMPARE(page.js(enabledPoints).toInt(), 8 * 3);
    QCOMPARE(page.js(hintShown).toString(), QStringLiteral("block"));
    page.js(QStringLiteral("document.querySelector('#item-2 .spu-pt-2').click();"));
    QCOMPARE(page.data().value(QStringLiteral("points")).toInt(), 2);

    page.js(QStringLiteral("setChecking(true); setReadOnly(true);"));
    // Looks for anything that could still be changed within the test: buttons, inputs and text
    // areas alike. Read-only mode must leave none of them live, even while checking is on.
    QCOMPARE(page.js(QStringLiteral("document.querySelectorAll('.spu-test button:not([disabled]), .spu-test "
                                    "input:not([disabled]), .spu-test textarea:not([disabled])').length"))
                 .toInt(),
        0);
    // A click on a disabled button has no effect even from a script, so the 2 points stay.
    page.js(QStringLiteral("document.querySelector('#item-2 .spu-pt-0').click();"));
    QCOMPARE(page.data().value(QStringLiteral("points")).toInt(), 2);

    // Read-only timers ignore the program's calls and do not ask for the menu.
    LoadedPage timed(subtestsDir + QStringLiteral("/main/01a-main.html"), true);
    QVERIFY(timed.ok);
    // The value is set before setReadOnly(true), because later calls are ignored. The 50 must then
    // outlast both the 9 and the reset.
    timed.js(QStringLiteral("setValueOfTimer(0, 50); setChecking(true); setReadOnly(true);"));
    QCOMPARE(
        timed.js(QStringLiteral("getComputedStyle(document.querySelector('.spu-timer-start')).display")).toString(),
        QStringLiteral("none"));
    timed.js(QStringLiteral("startTimer(0); setValueOfTimer(0, 9); resetTimer(0);"));
    timed.js(QStringLiteral("document.querySelector('.spu-timer-display').click();"));
    QCOMPARE(timed.js(QStringLiteral("isAnyTimerRunning();")).toBool(), false);
    QCOMPARE(timed.timer(QStringLiteral("time")).value(QStringLiteral("value")).toInt(), 50);
    // Nothing at all may have reached the bridge. Values set by the program's own calls are not
    // reported back to it either.
    QVERIFY(timed.bridge.calls.isEmpty());
}

// -------------------------------------------------------------------- keys

void tst_ContentPages::keyPagesHaveAnAnchorPerItem_data()
{
    addTestPageRows();
}

void tst_ContentPages::keyPagesHaveAnAnchorPerItem()
{
    QFETCH(QString, path);
    QFETCH(int, id);
    const QString variant
        = QFileInfo(path).fileName().mid(2, 1) == QLatin1String("b") ? QStringLiteral("b") : QStringLiteral("a");
    const QString keyPath = pagePath(QStringLiteral("key"), id, variant, QStringLiteral("key"));
    if (keyPath.isEmpty())
        QSKIP("this subtest has no key");

    LoadedPage test(path, true);
    QVERIFY(test.ok);
    // The test page says how many items there are, so the key is held to its page and not to a
    // number written here.
    const int items = test.js(QStringLiteral("document.querySelectorAll('.spu-item').length")).toInt();
    QVERIFY(items > 0);

    // The view is only 120 pixels high, so that the key does not fit and has to scroll to reach
    // its last item.
    LoadedPage key(keyPath, false, QSize(800, 120));
    QVERIFY(key.ok);
    // Counts the elements whose id begins with q. Together with the loop below this means that the
    // anchors are q1 to the last item with nothing over.
    QCOMPARE(key.js(QStringLiteral("document.querySelectorAll('[id^=q]').length")).toInt(), items);
    for (int q = 1; q <= items; ++q)
        QVERIFY2(
            key.js(QStringLiteral("!!document.getElementById('q%1')").arg(q)).toBool(), qPrintable(QString::number(q)));

    // Goes to the last anchor through the page's address. The scrolling may come after the script
    // has returned, hence QTRY_VERIFY for the offset while the hash can be checked at once.
    key.js(QStringLiteral("window.location='#q%1';").arg(items));
    QCOMPARE(key.js(QStringLiteral("window.location.hash")).toString(), QStringLiteral("#q%1").arg(items));
    QTRY_VERIFY(key.js(QStringLiteral("window.pageYOffset")).toInt() > 0);
}

void tst_ContentPages::keyLinkCallsShowKey()
{
    LoadedPage page(subtestsDir + QStringLiteral("/main/06b-main.html"), true);
    QVERIFY(page.ok);
    page.js(QStringLiteral("document.querySelector('#item-3 .spu-keylink').click();"));
    QCOMPARE(page.bridge.names(), QStringList{ QStringLiteral("showKey") });
    // The link passes the item's number, counted from 1 and not from 0, which is the number in the
    // key's anchor q3 as well.
    QCOMPARE(page.bridge.calls.first().at(1).toInt(), 3);
}

// ------------------------------------------------ instructions and the menu

void tst_ContentPages::instructionsPlayerStops()
{
    // Taken from the staged tree, because the sounds are made at build time and put there.
    LoadedPage page(stageDir + QStringLiteral("/Subtests/admin/09b-admin.html"), false);
    QVERIFY(page.ok);
    QCOMPARE(page.js(QStringLiteral("currentPlayerState()")).toString(), QStringLiteral("stopped"));
    page.js(QStringLiteral("document.querySelector('.spu-play').click();"));
    QCOMPARE(page.js(QStringLiteral("currentPlayerState()")).toString(), QStringLiteral("playing"));
    page.js(QStringLiteral("stopCurrentPlayer();"));
    QCOMPARE(page.js(QStringLiteral("currentPlayerState()")).toString(), QStringLiteral("stopped"));
    // The audio element is asked as well, since the page's own state could read "stopped" while
    // the sound went on.
    QCOMPARE(page.js(QStringLiteral("document.querySelector('audio').paused")).toBool(), true);

    // Pages without a sound answer the call too.
    LoadedPage silent(subtestsDir + QStringLiteral("/admin/01-admin.html"), false);
    QVERIFY(silent.ok);
    silent.js(QStringLiteral("stopCurrentPlayer();"));
    QVERIFY(silent.page->messages.isEmpty());
}

void tst_ContentPages::menuPagesOpenSubtests_data()
{
    // `id` is the entry clicked, and `fallbackPage` the file that opens when no program listens.
    // Each menu is tried with a subtest that has a page for the variant and with one that has only
    // the plain page.
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("fallbackPage");
    QTest::newRow("basic, variant page") << "a" << 6 << "06a-main.html";
    QTest::newRow("basic, plain page") << "a" << 7 << "07-main.html";
    QTest::newRow("repeated, variant page") << "b" << 15 << "15b-main.html";
    QTest::newRow("repeated, plain page") << "b" << 11 << "11-main.html";
}

void tst_ContentPages::menuPagesOpenSubtests()
{
    QFETCH(QString, variant);
    QFETCH(int, id);
    QFETCH(QString, fallbackPage);
    const QString menu = subtestsDir + QStringLiteral("/main/00%1-main.html").arg(variant);

    LoadedPage page(menu, true);
    QVERIFY(page.ok);
    QCOMPARE(page.js(QStringLiteral("document.querySelectorAll('.spu-menu-entry').length")).toInt(), 15);
    page.js(QStringLiteral("document.getElementById('subtest-%1').click();").arg(id));
    QCOMPARE(page.bridge.names(), QStringList{ QStringLiteral("showSubtest") });
    QCOMPARE(page.bridge.calls.first().at(1).toInt(), id);

    // Without the program the entry opens the test page itself.
    LoadedPage alone(menu, false);
    QVERIFY(alone.ok);
    // A second spy, made after the menu itself has loaded, so that wait() answers to the load the
    // click starts and to no earlier one.
    QSignalSpy loaded(&alone.view, &QWebView::loadFinished);
    alone.js(QStringLiteral("document.getElementById('subtest-%1').click();").arg(id));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(alone.view.url().fileName(), fallbackPage);
}

// ----------------------------------------------------------------- protocol

// A protocol as the program builds it, with subtest data made by the pages
// themselves: three subtests fully answered, one partly, the rest missing.
QVariantMap tst_ContentPages::realisticProtocol()
{
    // Filled with the data of four pages that are loaded on every call, which takes time; keep the
    // result where a test needs it twice. The keys are subtest numbers as text: "1", "5", "9" and
    // "14".
    QVariantMap subtestData;
    for (const char* file : { "01a", "05", "09a" }) {
        LoadedPage page(subtestsDir + QStringLiteral("/main/%1-main.html").arg(QLatin1String(file)), true);
        page.js(QString::fromUtf8(fillEverything));
        // 83 seconds, which the sheet has to show as 1:23.
        page.js(QStringLiteral("setValueOfTimer(0, 83)"));
        // The note holds what breaks a careless script or HTML string: single quotes, a backslash,
        // an opening tag and a line break. It passes through C++ and then JavaScript, each of
        // which takes off one layer of escapes, so the four backslashes before "cesta" end up as
        // one.
        page.js(QStringLiteral("document.getElementById('notes').value = 'Řekl: \\'nevím\\', pak C:\\\\cesta <b>\\n"
                               "druhý řádek'; document.getElementById('notes').oninput();"));
        const QVariantMap data = page.data();
        subtestData.insert(data.value(QStringLiteral("subtest")).toString(), data);
    }
    LoadedPage partial(subtestsDir + QStringLiteral("/main/14-main.html"), true);
    partial.js(answerFirstItemCheckingScript(false));
    // Left running on purpose, so that the stored data has a start time and the sheet has to say
    // that the timer was not stopped.
    partial.js(QStringLiteral("startTimer(0)"));
    subtestData.insert(QStringLiteral("14"), partial.data());

    // The invalid QVariant for dateClosed becomes null and stands for a test not yet closed. From
    // the birth date to the day of creation is 8 years and 3 months, an age the protocol tests
    // look for as text, so a change to either date means a change there.
    return { { QStringLiteral("guid"), QStringLiteral("3F2A9C1E-7B4D-4E21-9A55-0C1D2E3F4A5B") },
        { QStringLiteral("dataVersion"), QStringLiteral("1.8.3") }, { QStringLiteral("dateClosed"), QVariant() },
        { QStringLiteral("dateCreated"), QStringLiteral("2014-03-05T09:07:31+01:00") },
        { QStringLiteral("note"), QStringLiteral("Doporučeno školou, nosí brýle.") },
        { QStringLiteral("proband"),
            QVariantMap{ { QStringLiteral("name"), QStringLiteral("Jan Novák") },
                { QStringLiteral("birthDate"), QStringLiteral("2005-11-20") },
                { QStringLiteral("sex"), QStringLiteral("male") },
                { QStringLiteral("spu"), QStringLiteral("unknown") } } },
        { QStringLiteral("probator"),
            QVariantMap{ { QStringLiteral("guid"), QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0") },
                { QStringLiteral("name"), QStringLiteral("Mgr. Eva Dvořáková") } } },
        { QStringLiteral("variant"), QStringLiteral("first") }, { QStringLiteral("trial"), false },
        { QStringLiteral("subtestData"), subtestData } };
}

void tst_ContentPages::protocolRendersTheTest()
{
    const QVariantMap protocol = realisticProtocol();
    LoadedPage page(archiveDir + QStringLiteral("/protocol.html"), false);
    QVERIFY(page.ok);
    page.js(QStringLiteral("fillWithTest(%1);").arg(compactJson(protocol)));
    page.js(QStringLiteral("document.body.style.zoom = '140%';"));
    page.js(QStringLiteral("setVersion('1.8.3 (Windows)'); setProtocolDate();"));
    QVERIFY2(page.page->messages.isEmpty(), qPrintable(page.page->messages.join(QLatin1Char('\n'))));

    const QString text = page.text();
    // Many of these are worked out and not copied: the age, the dates in Czech form, 1:23 from 83
    // seconds, and the note with its quotes, backslash and tag shown as plain text. The missing
    // text itself is the failure message.
    for (const char* expected :
        { "Jan Novák", "20. 11. 2005", "8 let 3 měsíce", "chlapec", "Mgr. Eva Dvořáková", "5. 3. 2014, 9.07",
            "test není uzavřen", "základní", "Doporučeno školou, nosí brýle.", "Korvan 1.8.3 (Windows)",
            "Protokol vytvořen", "1. Čtení slov", "15. Početní dovednosti", "Správně přečtená slova za minutu", "1:23",
            "časomíra nebyla zastavena", "Řekl: 'nevím', pak C:\\cesta <b>" })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QCOMPARE(page.js(QStringLiteral("document.querySelectorAll('.res').length")).toInt(), 15);
    // One heading row and a row for each of the fifteen subtests, also for those without data.
    QCOMPARE(page.js(QStringLiteral("document.querySelectorAll('.summary tr').length")).toInt(), 16);
    // Full marks everywhere in subtest 1: 20 of 20.
    QVERIFY(page.js(QStringLiteral("document.getElementById('res-1').textContent"))
                .toString()
                .contains(QLatin1String("20 z 20")));
    QVERIFY(page.js(QStringLiteral("document.getElementById('res-2').textContent"))
                .toString()
                .contains(QString::fromUtf8("nebyl administrován")));
}

void tst_ContentPages::protocolResultSectionsSurviveTheScriptString()
{
    LoadedPage protocol(archiveDir + QStringLiteral("/protocol.html"), false);
    QVERIFY(protocol.ok);
    protocol.js(QStringLiteral("fillWithTest(%1)").arg(compactJson(realisticProtocol())));
    // Goes through all fifteen, so sections of subtests without data are tried as well as full
    // ones.
    for (int id = 1; id <= 15; ++id) {
        const QString html = protocol.js(QStringLiteral("getHTMLResultOfSubtest(%1)").arg(id)).toString();
        QVERIFY(html.contains(QStringLiteral(">%1. ").arg(id)));
        // The section is put between single quotes in a script below, where a quote would end the
        // string and a backslash would start an escape. The note of subtest 1 has both, so the
        // page must write them another way, such as by character references.
        QVERIFY2(!html.contains(QLatin1Char('\'')) && !html.contains(QLatin1Char('\\')), qPrintable(html));

        // Handed on as the program does: line breaks removed, inside quotes.
        LoadedPage results(pagePath(QStringLiteral("results"), id, QString(), QStringLiteral("results")), false);
        QVERIFY(results.ok);
        QString flat = html;
        // A raw line break may not stand inside a quoted JavaScript string; the script below would
        // fail to parse.
        flat.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        results.js(QStringLiteral("setContent('%1')").arg(flat));
        // A section that breaks out of its quotes shows up here as a syntax error. One that
        // survives but was altered is caught by the look at the note below.
        QVERIFY2(results.page->messages.isEmpty(), qPrintable(results.page->messages.join(QLatin1Char('\n'))));
        QVERIFY(results.text().contains(QStringLiteral("%1. ").arg(id)));
        if (id == 1)
            QVERIFY(results.text().contains(QString::fromUtf8("Řekl: 'nevím', pak C:\\cesta <b>")));
    }
    // An id that names no subtest gives an empty string.
    QCOMPARE(protocol.js(QStringLiteral("getHTMLResultOfSubtest(16)")).toString(), QString());
}

void tst_ContentPages::protocolToleratesMissingAndBadData()
{
    LoadedPage page(archiveDir + QStringLiteral("/protocol.html"), false);
    QVERIFY(page.ok);
    // An empty object, null, and an object whose members have wrong types and name a subtest 20.
    // One page is filled with all three in turn, so a sheet left half built by one input would
    // also spoil the next.
    for (const char* json : { "{}", "null",
             "{\"proband\": \"x\", \"probator\": [], \"dateCreated\": 5, \"subtestData\": {\"3\": \"bad\", \"20\": {}, "
             "\"4\": {\"status\": \"complete\", \"points\": \"x\", \"timers\": {\"t\": 5}, \"parts\": 3}}}" }) {
        page.js(QStringLiteral("fillWithTest(%1);").arg(QLatin1String(json)));
        QCOMPARE(page.js(QStringLiteral("document.querySelectorAll('.res').length")).toInt(), 15);
        // Subtest 3 is missing in the first two inputs and a mere string in the third; it must
        // still give a section each time.
        QVERIFY(!page.js(QStringLiteral("getHTMLResultOfSubtest(3)")).toString().isEmpty());
    }
    page.js(QStringLiteral("annonymize(); setVersion('1.8.3 (Windows)'); setProtocolDate();"));
    QVERIFY2(page.page->messages.isEmpty(), qPrintable(page.page->messages.join(QLatin1Char('\n'))));
}

void tst_ContentPages::protocolAnonymises()
{
    LoadedPage page(archiveDir + QStringLiteral("/protocol.html"), false);
    QVERIFY(page.ok);
    page.js(QStringLiteral("fillWithTest(%1);").arg(compactJson(realisticProtocol())));
    page.js(QStringLiteral("annonymize();"));
    // Removed texts are looked for in the whole HTML, so that a name only hidden or left in an
    // attribute fails too. The plain text used further down would not show those.
    const QString html = page.page->mainFrame()->toHtml();
    // The birth date is tried in both forms, as shown on the sheet and as stored in the data.
    for (const char* gone : { "Jan Novák", "20. 11. 2005", "2005-11-20", "Doporučeno školou" })
        QVERIFY2(!html.contains(QString::fromUtf8(gone)), gone);
    const QString text = page.text();
    // The age has to stay although the birth date it was worked out from is gone, and the sheet
    // must say that it is the anonymised version.
    for (const char* kept : { "Mgr. Eva Dvořáková", "8 let 3 měsíce", "Anonymizovaná verze", "1. Čtení slov" })
        QVERIFY2(text.contains(QString::fromUtf8(kept)), kept);
}

void tst_ContentPages::protocolPrintsToPdf()
{
    LoadedPage page(archiveDir + QStringLiteral("/protocol.html"), false);
    QVERIFY(page.ok);
    page.js(QStringLiteral("fillWithTest(%1);").arg(compactJson(realisticProtocol())));
    page.js(QStringLiteral("document.body.style.zoom = '140%';"));
    page.js(QStringLiteral("setVersion('1.8.3 (Windows)'); setProtocolDate();"));

    // The directory and both files in it are deleted when `dir` goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("protocol.pdf")));
    // Printed before annonymize(), which changes the page in place. In the other order both files
    // would hold the anonymised sheet.
    page.view.print(&printer);
    page.js(QStringLiteral("annonymize();"));
    printer.setOutputFileName(dir.filePath(QStringLiteral("annonymized.pdf")));
    page.view.print(&printer);

    for (const char* name : { "protocol.pdf", "annonymized.pdf" }) {
        QFile pdf(dir.filePath(QLatin1String(name)));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray content = pdf.readAll();
        QVERIFY(content.startsWith("%PDF"));
        // More than one A4 page: the results of the subtests follow the summary.
        const int at = content.indexOf("/Count ");
        QVERIFY(at > 0);
        // In a PDF "/Count " stands before the number of pages in the page tree. These seven
        // characters are skipped and the next four bytes are cut at a line break, so a 3 followed
        // by a line break and other text gives 3.
        const int pages = content.mid(at + 7, 4).split('\n').first().trimmed().toInt();
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    }
}

void tst_ContentPages::protocolTimesAndMeasuresFromTheStoredTimer()
{
    // The page hands its data over while the timer runs (the examiner left
    // it running); the program finalises the timer afterwards.
    LoadedPage test(subtestsDir + QStringLiteral("/main/01a-main.html"), true);
    QVERIFY(test.ok);
    test.js(QString::fromUtf8(fillEverything));
    // The lambda is called on the spot: it takes the answered data, swaps in a timer that started
    // 600 s ago and returns the whole, which the page then takes over as a running timer.
    test.setData([&] {
        QVariantMap data = test.data();
        data.insert(QStringLiteral("timers"),
            QVariantMap{ { QStringLiteral("time"),
                QVariantMap{ { QStringLiteral("value"), 0 }, { QStringLiteral("startTime"), isoSecondsAgo(600) } } } });
        return data;
    }());
    QVariantMap data = test.data();
    // Ten minutes, so that the seconds a slow build spends on the way do not
    // change the rounded rate (20 words in 10 minutes).
    QCOMPARE(data.value(QStringLiteral("measures")).toList().first().toMap().value(QStringLiteral("value")).toString(),
        QStringLiteral("2,0"));
    QVariantMap timers = data.value(QStringLiteral("timers")).toMap();
    // Plays the part of the program: the value becomes 120 and the start time goes, while the
    // measures inside `data` still hold the rate for ten minutes. The sheet has to work the rate
    // out anew, and 20 words in 2 minutes are 10,0.
    timers.insert(QStringLiteral("time"),
        QVariantMap{ { QStringLiteral("value"), 120 }, { QStringLiteral("startTime"), QString() } });
    data.insert(QStringLiteral("timers"), timers);

    // Subtest 4 left running for an hour past its 3-minute limit.
    LoadedPage reading(subtestsDir + QStringLiteral("/main/04a-main.html"), true);
    QVERIFY(reading.ok);
    // At this point the timer stands at about 100 s, within the limit. The page's own rate is
    // therefore higher than the final one: 90 words in 100 s are 54 a minute, while the cap at 180
    // s gives 30,0.
    reading.setData({ { QStringLiteral("answers"),
                          QVariantMap{ { QStringLiteral("q1"), QVariantMap{ { QStringLiteral("value"), 90 } } },
                              { QStringLiteral("q2"), QVariantMap{ { QStringLiteral("value"), 0 } } } } },
        { QStringLiteral("timers"),
            QVariantMap{ { QStringLiteral("time"),
                QVariantMap{
                    { QStringLiteral("value"), 0 }, { QStringLiteral("startTime"), isoSecondsAgo(100) } } } } } });
    QVariantMap readingData = reading.data();
    QVariantMap readingTimers{ { QStringLiteral("time"),
        QVariantMap{ { QStringLiteral("value"), 3700 }, { QStringLiteral("startTime"), QString() } } } };
    // The 3700 goes into the data after the page has handed it over, so no page script has cut it
    // to the limit. The sheet must do that by itself.
    readingData.insert(QStringLiteral("timers"), readingTimers);

    QVariantMap protocol = realisticProtocol();
    protocol.insert(QStringLiteral("subtestData"),
        QVariantMap{ { QStringLiteral("1"), data }, { QStringLiteral("4"), readingData } });
    LoadedPage sheet(archiveDir + QStringLiteral("/protocol.html"), false);
    QVERIFY(sheet.ok);
    sheet.js(QStringLiteral("fillWithTest(%1);").arg(compactJson(protocol)));
    const QString first = sheet.js(QStringLiteral("document.getElementById('res-1').innerText")).toString();
    // The stored rate of 2,0 must not be what the sheet shows; the time of 2:00 and the rate of
    // 10,0 have to appear together.
    QVERIFY2(first.contains(QLatin1String("2:00")) && first.contains(QLatin1String("10,0"))
            && !first.contains(QLatin1String("20,0")),
        qPrintable(first));
    QCOMPARE(sheet.js(QStringLiteral("document.querySelectorAll('.summary tr')[1].cells[3].textContent")).toString(),
        QStringLiteral("2:00"));
    const QString fourth = sheet.js(QStringLiteral("document.getElementById('res-4').innerText")).toString();
    // The sheet shows the capped time and says that the limit ran out. The 30,0 proves that the
    // rate was worked out from 180 s and not from 3700.
    QVERIFY2(fourth.contains(QString::fromUtf8("3:00 (vypršel limit 3:00)")) && fourth.contains(QLatin1String("30,0")),
        qPrintable(fourth));
    QCOMPARE(sheet.js(QStringLiteral("document.querySelectorAll('.summary tr')[4].cells[3].textContent")).toString(),
        QStringLiteral("3:00"));
}

// Every subtest of the basic variant administered and checked in full, with
// realistic times; the protocol gives every subtest its band. With
// KORVAN_PROTOCOL_PDF set, the protocol is also printed there to look at.
void tst_ContentPages::protocolOfAFullTestHasEveryBand()
{
    // Collects the data of fifteen pages, each loaded and closed in turn; only the data is carried
    // on, under the subtest's id.
    QVariantMap subtestData;
    for (int id = 1; id <= 15; ++id) {
        LoadedPage page(pagePath(QStringLiteral("main"), id, QStringLiteral("a"), QStringLiteral("main")), true);
        QVERIFY(page.ok);
        page.js(QString::fromUtf8(fillEverything));
        const int timers = page.js(QStringLiteral("document.querySelectorAll('.spu-timer').length")).toInt();
        // The timers of a page get 45, 55 and so on by index, so none is left at zero.
        for (int i = 0; i < timers; ++i)
            page.js(QStringLiteral("setValueOfTimer(%1, %2)").arg(i).arg(45 + 10 * i));
        const QVariantMap data = page.data();
        QCOMPARE(data.value(QStringLiteral("status")).toString(), QStringLiteral("complete"));
        // Checked while the page is still at hand, so that a band missing below points to the
        // sheet and not to a subtest left open.
        QCOMPARE(data.value(QStringLiteral("scoringComplete")).toBool(), true);
        subtestData.insert(QString::number(id), data);
    }
    QVariantMap protocol = realisticProtocol();
    // Replaces the sample's subtests as a whole, so that its subtest 14 with the running timer
    // does not get into this protocol.
    protocol.insert(QStringLiteral("subtestData"), subtestData);
    LoadedPage sheet(archiveDir + QStringLiteral("/protocol.html"), false);
    QVERIFY(sheet.ok);
    sheet.js(QStringLiteral("fillWithTest(%1);").arg(compactJson(protocol)));
    sheet.js(QStringLiteral("document.body.style.zoom = '140%';"));
    sheet.js(QStringLiteral("setVersion('1.8.3 (Windows)'); setProtocolDate();"));
    QVERIFY2(sheet.page->messages.isEmpty(), qPrintable(sheet.page->messages.join(QLatin1Char('\n'))));
    for (int id = 1; id <= 15; ++id) {
        const QString cells = QStringLiteral("document.querySelectorAll('.summary tr')[%1].cells").arg(id);
        // A band is told by the "z = " in its cell; a subtest without one has a dash there, as
        // administeredSubtestIsCompleteBeforeChecking() shows. The id is the failure message,
        // since the loop covers fifteen rows.
        QVERIFY2(sheet.js(cells + QStringLiteral("[4].textContent")).toString().contains(QLatin1String("z = ")),
            qPrintable(QString::number(id)));
        QCOMPARE(sheet.js(cells + QStringLiteral("[5].textContent")).toString(), QStringLiteral("dokončeno"));
    }

    const QString out = qEnvironmentVariable("KORVAN_PROTOCOL_PDF");
    // Does nothing unless the variable is set, so an ordinary run leaves no file behind. The size
    // is checked because print() itself reports no failure here.
    if (!out.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        sheet.view.print(&printer);
        QVERIFY(QFileInfo(out).size() > 0);
    }
}

// The .moc file included below holds the meta-object code of the three classes marked Q_OBJECT. It
// is needed there because they are defined in this source file and not in a header.
KORVAN_TEST_MAIN(tst_ContentPages)

#include "tst_contentpages.moc"
