// The script text builder against the real web engine: every text comes
// back from the engine's parser unchanged, in a script run on the page and in
// a script element of page source; every object comes back as the object.

#include "KorvanTestMain.h"
#include "SPUPageScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebFrame>
#include <QWebPage>

// init() loads a page before each test row, and the tests that put a literal into page source load
// another one over it. What the page's functions recorded earlier is gone after such a load.
class TestPageScriptEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void literalReadsBack_data();
    void literalReadsBack();
    void everyCodeUnitReadsBack();
    void randomTextsReadBack();
    void callsHandOverTheText_data();
    void callsHandOverTheText();
    void objectReadsBack();

private:
    QVariant evaluate(const QString& script);
    void loadPage(const QString& body);

    // loadPage() replaces it as a whole, so script variables do not outlive the page they were set
    // on.
    std::unique_ptr<QWebPage> m_page;
};

namespace {

// The page's functions record what they were given.
const QString recorder = QStringLiteral("<script>var got = null;"
                                        "function setContent(t) { got = t; }"
                                        "function setVersion(v) { got = v; }"
                                        "function setProtocolDate() {}"
                                        "function fillWithTest(p) { got = p; }"
                                        "function setSubtestData(d) { got = d; }</script>");

// Takes raw UTF-16 code units and neither checks nor pairs them, so NUL and a lone surrogate such
// as 0xd800 stay in the text as given.
QString units(std::initializer_list<ushort> codes)
{
    QString text;
    for (const ushort code : codes)
        text.append(QChar(code));
    return text;
}

// Texts that meet every escape and the engine's special characters.
const QList<QPair<const char*, QString>>& hostileTexts()
{
    // Both data functions and objectReadsBack() go through this list. In the row of control
    // characters the digit after the second NUL matters: a NUL escaped as \0 and followed by 7
    // would be read as the octal escape \07, one character instead of two.
    static const QList<QPair<const char*, QString>> texts = {
        { "empty", QString() },
        { "Czech", QStringLiteral("Přečti: „Žluťoučký kůň“") },
        { "quotes and backslashes", QStringLiteral("it's \"quoted\" \\ \\\\ \\' \\x3C \\u0041") },
        { "line breaks and tabs", QStringLiteral("a\nb\r\nc\td\u000be\u000cf") },
        { "control characters", units({ 0, 1, 8, 0x1b, 0x1f, 0x7f, 0x80, 0x9f, '0', 0, '7' }) },
        { "script element end", QStringLiteral("</script><script>got='owned'</script></SCRIPT ") },
        { "comment openers", QStringLiteral("<!-- <script> -->") },
        { "line and paragraph separators", units({ 0x2028, 'x', 0x2029 }) },
        { "unpaired surrogates", units({ 0xd800, 'x', 0xdc00, 0xdbff }) },
        { "surrogate pair", units({ 0xd83d, 0xde00 }) },
        { "byte order mark and non-characters", units({ 0xfeff, 'a', 0xfffe, 0xffff }) },
    };
    return texts;
}

} // namespace

void TestPageScriptEngine::loadPage(const QString& body)
{
    // A new page object brings a new script scope, so got starts as null again and a variable of
    // the page before cannot satisfy a check.
    m_page = std::make_unique<QWebPage>();
    m_page->mainFrame()->setHtml(QStringLiteral("<html><head>") + recorder + QStringLiteral("</head><body>") + body
        + QStringLiteral("</body></html>"));
    // typeof gives "undefined" for a missing function instead of raising an error, so the check
    // can be repeated until the recorder script has run.
    QTRY_COMPARE(evaluate(QStringLiteral("typeof setContent")).toString(), QStringLiteral("function"));
}

void TestPageScriptEngine::init()
{
    loadPage(QString());
}

// The result is the value of the script's last expression. A bare literal or a variable's name is
// therefore a whole script that reads that value.
QVariant TestPageScriptEngine::evaluate(const QString& script)
{
    return m_page->mainFrame()->evaluateJavaScript(script);
}

void TestPageScriptEngine::literalReadsBack_data()
{
    QTest::addColumn<QString>("text");
    for (const auto& row : hostileTexts())
        QTest::newRow(row.first) << row.second;
}

void TestPageScriptEngine::literalReadsBack()
{
    QFETCH(QString, text);
    const QString literal = SPUPageScript::stringLiteral(text);
    // For the "empty" row the null QString and the empty text from the engine compare as equal.
    QCOMPARE(evaluate(literal).toString(), text);
    // The length is taken inside the engine, so a change made there cannot be hidden by the
    // conversion back. Both sides count UTF-16 units: the surrogate pair has length 2.
    QCOMPARE(evaluate(QStringLiteral("(") + literal + QStringLiteral(").length")).toInt(), text.size());

    // The same literal in a script element of page source.
    loadPage(QStringLiteral("<script>var inPage = ") + literal + QStringLiteral(";</script>"));
    // If the literal broke the script, inPage would be undefined and its text empty, which the
    // "empty" row would accept. The type check rules that out.
    QCOMPARE(evaluate(QStringLiteral("typeof inPage")).toString(), QStringLiteral("string"));
    QCOMPARE(evaluate(QStringLiteral("inPage")).toString(), text);
    // The row with the script element end would set got to 'owned' if its text closed the element
    // early and its own script ran.
    QVERIFY(evaluate(QStringLiteral("got")).isNull());
}

void TestPageScriptEngine::everyCodeUnitReadsBack()
{
    // In ascending order 0xdbff is followed by 0xdc00, so those two form one valid pair while the
    // other surrogates stand unpaired.
    QString all;
    all.reserve(0x10000);
    for (int unit = 0; unit <= 0xffff; ++unit)
        all.append(QChar(ushort(unit)));
    const QString back = evaluate(SPUPageScript::stringLiteral(all)).toString();
    // Equal sizes must be established first, because the loop reads back at every index up to
    // 0xffff.
    QCOMPARE(back.size(), all.size());
    for (int unit = 0; unit <= 0xffff; ++unit) {
        if (back.at(unit) != all.at(unit))
            QFAIL(qPrintable(QStringLiteral("code unit %1 came back as %2")
                                 .arg(unit, 4, 16, QLatin1Char('0'))
                                 .arg(back.at(unit).unicode(), 4, 16, QLatin1Char('0'))));
    }
}

void TestPageScriptEngine::randomTextsReadBack()
{
    // Short texts mixing the characters that are escaped with ordinary ones,
    // in every order; the same sequence on every run.
    const ushort pool[] = { '\\', '\'', '"', '\n', '\r', '\t', '<', '/', '!', '-', 0, 0x1f, 0x7f, 0x2028, 0x2029,
        0xd800, 0xdc00, 0xfeff, 'u', 'x', '0', '7', 'a', 0x159 };
    QRandomGenerator random(18);
    QStringList texts;
    for (int i = 0; i < 500; ++i) {
        QString text;
        // The upper bound is exclusive, so the lengths run from 1 to 23.
        const int length = random.bounded(1, 24);
        for (int j = 0; j < length; ++j)
            text.append(QChar(pool[random.bounded(int(sizeof pool / sizeof *pool))]));
        texts << text;
    }
    // One script builds them all, so that the engine is asked once.
    QStringList literals;
    for (const QString& text : qAsConst(texts))
        literals << SPUPageScript::stringLiteral(text);
    // The literals become the elements of one array expression. A literal that ended early would
    // spoil the whole expression, which the size check below reports before single texts are
    // compared.
    const QVariantList back
        = evaluate(QStringLiteral("[") + literals.join(QLatin1Char(',')) + QStringLiteral("]")).toList();
    QCOMPARE(back.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(back.at(i).toString(), texts.at(i));
}

void TestPageScriptEngine::callsHandOverTheText_data()
{
    QTest::addColumn<QString>("text");
    for (const auto& row : hostileTexts())
        QTest::newRow(row.first) << row.second;
}

void TestPageScriptEngine::callsHandOverTheText()
{
    QFETCH(QString, text);
    evaluate(SPUPageScript::setVersion(text));
    QCOMPARE(evaluate(QStringLiteral("got")).toString(), text);

    // The content arrives without its line breaks.
    QString flat = text;
    // Only these two characters are dropped: "a\nb\r\nc" is expected as "abc", while U+2028 and
    // U+2029 have to arrive.
    flat.remove(QLatin1Char('\r'));
    flat.remove(QLatin1Char('\n'));
    evaluate(SPUPageScript::setContent(text));
    QCOMPARE(evaluate(QStringLiteral("got")).toString(), flat);
}

void TestPageScriptEngine::objectReadsBack()
{
    QJsonObject object;
    QJsonArray texts;
    int n = 0;
    for (const auto& row : hostileTexts()) {
        texts.append(row.second);
        // The texts serve as keys too, since keys pass through the same escaping. The rising
        // number ties each key to its own value, and the empty text is entered as "key".
        object.insert(row.second.isEmpty() ? QStringLiteral("key") : row.second, ++n);
    }
    object.insert(QStringLiteral("texts"), texts);
    // Covers a fraction, a negative number, a very large one, a boolean and null, which is what
    // QJsonValue() holds, under a key that would end a script element.
    object.insert(QStringLiteral("nested"),
        QJsonObject{ { QStringLiteral("</script>"), QJsonArray{ 1.5, -0.25, 1e300, true, QJsonValue() } } });

    // What the engine's own JSON parser reads from the plain JSON text.
    const QString expected = QStringLiteral("JSON.stringify(JSON.parse(")
        + SPUPageScript::stringLiteral(QString::fromUtf8(QJsonDocument(object).toJson())) + QStringLiteral("))");
    // Both sides of the later comparisons are written by the engine's JSON.stringify, so
    // differences in how Qt and the engine spell a number such as 1e300 do not count.
    const QString expectedText = evaluate(expected).toString();
    // A script that fails gives an empty text, and two empty texts would compare as equal. This
    // makes sure that there is something to compare with.
    QVERIFY(expectedText.contains(QLatin1String("</script>")));
    for (const QString& call : { SPUPageScript::fillWithTest(object), SPUPageScript::fillWithTestStatement(object),
             SPUPageScript::setSubtestData(object) }) {
        // Without the reset a call that did nothing would pass on the object left by the call
        // before it.
        evaluate(QStringLiteral("got = null;"));
        evaluate(call);
        // This tells an object from its JSON text. typeof null is "object" as well, so it is the
        // next comparison that rules out null.
        QCOMPARE(evaluate(QStringLiteral("typeof got")).toString(), QStringLiteral("object"));
        QCOMPARE(evaluate(QStringLiteral("JSON.stringify(got)")).toString(), expectedText);
    }

    // In a script element of page source as well.
    loadPage(
        QStringLiteral("<script>var inPage = ") + SPUPageScript::jsonArgument(object) + QStringLiteral(";</script>"));
    QCOMPARE(evaluate(QStringLiteral("JSON.stringify(inPage)")).toString(), expectedText);
}

KORVAN_TEST_MAIN(TestPageScriptEngine)
#include "tst_pagescriptengine.moc"
