/*
 * Checks the walk over raw JSON bytes that cuts out the text of each "data" object under
 * "subTests", and the compacting of JSON text. A caller runs cut() first, then matches() against
 * the parsed entries, and only then reads results by the entry's position in the array. The
 * reference throughout is QJsonDocument: what is cut must equal, byte for byte, what Qt writes for
 * the same object. Input that the walk cannot follow has to be refused, not cut approximately.
 */
#include "KorvanTestMain.h"
#include "SPUJsonText.h"
#include "SPUSubtestDataTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

class TestSubtestDataTexts : public QObject
{
    Q_OBJECT

private slots:
    void cutsEveryDataObject_data();
    void cutsEveryDataObject();
    void refusesWhatItCannotFollow_data();
    void refusesWhatItCannotFollow();
    void matchesOnlyTheParsedEntries();
    void compactText_data();
    void compactText();
};

namespace {

// Wraps raw entry text in a small record. The note holds commas and brackets inside a string,
// which must not count as structure, and a member after the array makes the walk go on past it.
// The entries are pasted in unchecked, so rows can pass duplicate or escaped keys.
QByteArray record(const QByteArray& entries)
{
    return "{\n    \"guid\": \"A\",\n    \"note\": \"x, [y] {z}\",\n    \"subTests\": [" + entries
        + "],\n    \"trial\": false\n}\n";
}

} // namespace

void TestSubtestDataTexts::cutsEveryDataObject_data()
{
    QTest::addColumn<QByteArray>("json");
    // Strings longer than a 16-byte step, with escapes on and around its
    // boundary, quotes and brackets inside strings, white space inside
    // strings, other members before and after "data".
    const QJsonObject rich{ { QStringLiteral("status"), QStringLiteral("complete") },
        { QStringLiteral("answers"),
            QJsonArray{ QStringLiteral("odpověď \"v uvozovkách\" a {závorky} [pole], čárka"),
                QStringLiteral("0123456789abcd\\\"ef"), QStringLiteral("0123456789abcde\\"), QStringLiteral("\\\\\\\""),
                QStringLiteral("tab\tnew\nline   spaces"), QString(), 1.5, -3, 12345678901234.0, true, false,
                QJsonValue() } },
        { QStringLiteral("timers"),
            QJsonObject{ { QStringLiteral("t1"),
                QJsonObject{ { QStringLiteral("value"), 12 }, { QStringLiteral("startTime"), QString() } } } } },
        { QStringLiteral("empty"), QJsonObject() }, { QStringLiteral("none"), QJsonArray() } };
    // Six entries, of which only the first two have a data object. The others have no data, a
    // number, no object at all, and an array; they yield no text but must keep their places, or
    // later positions would shift. The "}" in the last one is a string, not an end.
    const QJsonArray entries{ QJsonObject{ { QStringLiteral("index"), 1 }, { QStringLiteral("data"), rich } },
        QJsonObject{ { QStringLiteral("index"), 2 }, { QStringLiteral("data"), QJsonObject() } },
        QJsonObject{ { QStringLiteral("index"), 3 } }, QJsonObject{ { QStringLiteral("data"), 5 } }, QJsonValue(7),
        QJsonObject{ { QStringLiteral("data"), QJsonArray{ 1 } }, { QStringLiteral("zz"), QStringLiteral("}") } } };
    const QJsonObject object{ { QStringLiteral("guid"), QStringLiteral("A") },
        { QStringLiteral("subTests"), entries } };
    QTest::newRow("indented") << QJsonDocument(object).toJson(QJsonDocument::Indented);
    QTest::newRow("compact") << QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray crlf = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // Both replacements touch only the layout: line breaks inside strings are written as escapes,
    // and the longest run of spaces in a string is three. A raw tab inside a string would make the
    // JSON invalid.
    crlf.replace("\n", "\r\n").replace("    ", "\t");
    QTest::newRow("tabs and CRLF") << crlf;
    QTest::newRow("space everywhere") << QByteArray(
        " { \"subTests\" : [ { \"data\" : { \"a\" : [ 1 , 2 ] , \"b\" : \" c \" } , \"index\" : 4 } , 3 ] } ");
    // A "data" member outside "subTests" is not an entry, so the cut succeeds with a count of 0.
    QTest::newRow("no subTests") << QByteArray("{\"guid\": \"A\", \"data\": {\"a\": 1}}");
    QTest::newRow("subTests not an array") << QByteArray("{\"subTests\": {\"data\": {\"a\": 1}}}");
    QTest::newRow("empty array") << record("");
}

void TestSubtestDataTexts::cutsEveryDataObject()
{
    QFETCH(QByteArray, json);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    QVERIFY(!document.isNull());
    const QJsonArray entries = document.object().value(QStringLiteral("subTests")).toArray();
    SPUSubtestDataTexts texts;
    QVERIFY(texts.cut(json));
    QVERIFY(texts.matches(entries));
    QCOMPARE(texts.count(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonValue data = entries.at(i).toObject().value(QStringLiteral("data"));
        const QByteArray text = texts.text(i);
        if (!data.isObject()) {
            // Null, not merely empty, tells a caller that this entry has no data object; an empty
            // object gives the text {}.
            QVERIFY2(text.isNull(), text.constData());
            continue;
        }
        // The same object, in the compact form the toolkit writes.
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(text, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + ": " + text));
        QCOMPARE(parsed.object(), data.toObject());
        // Equal content is not enough: the text must already be compact, even when the file was
        // indented.
        QCOMPARE(text, QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
    }

    // In the compact text of the whole file, each data object is a plain
    // slice of it.
    QByteArray compact;
    QVERIFY(SPUJsonText::compact(json, &compact));
    QCOMPARE(QJsonDocument::fromJson(compact), document);
    SPUSubtestDataTexts spans;
    // Positions belong to the bytes given to cut(), so the compacted text needs a cut of its own;
    // those from the original file would point elsewhere.
    QVERIFY(spans.cut(compact));
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonValue data = entries.at(i).toObject().value(QStringLiteral("data"));
        if (data.isObject())
            QCOMPARE(compact.mid(spans.from(i), spans.length(i)),
                QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
        else
            QCOMPARE(spans.from(i), -1);
    }
}

// Each row is input where a cut could disagree with the parser or run past the end.
void TestSubtestDataTexts::refusesWhatItCannotFollow_data()
{
    QTest::addColumn<QByteArray>("json");
    // With the key given twice, the text cut might belong to the other object than the one the
    // parser keeps.
    QTest::newRow("data twice") << record("{\"data\": {\"a\": 1}, \"data\": {\"a\": 2}}");
    QTest::newRow("subTests twice") << QByteArray("{\"subTests\": [], \"subTests\": [{\"data\": {}}]}");
    QTest::newRow("escaped key in an entry") << record("{\"d\\u0061ta\": {\"a\": 1}}");
    QTest::newRow("escaped key at the top") << QByteArray("{\"sub\\u0054ests\": [{\"data\": {}}]}");
    // The open string is 18 characters long, so its missing end lies beyond one full 16-byte step.
    QTest::newRow("cut short in a string") << QByteArray("{\"subTests\": [{\"data\": {\"a\": \"0123456789abcdefgh");
    QTest::newRow("cut short in an object") << QByteArray("{\"subTests\": [{\"data\": {\"a\": [1, 2");
    // The backslash is the last byte, so skipping the escaped character would step outside the
    // text.
    QTest::newRow("cut short after a backslash") << QByteArray("{\"subTests\": [{\"data\": {\"a\": \"x\\");
    QTest::newRow("trailing bytes") << QByteArray("{\"subTests\": []} x");
    QTest::newRow("an array at the top") << QByteArray("[{\"data\": {}}]");
    QTest::newRow("empty") << QByteArray();
}

void TestSubtestDataTexts::refusesWhatItCannotFollow()
{
    QFETCH(QByteArray, json);
    SPUSubtestDataTexts texts;
    QVERIFY(!texts.cut(json));
    // Refusal is complete: data objects passed before the break leave no entries behind.
    QCOMPARE(texts.count(), 0);
}

void TestSubtestDataTexts::matchesOnlyTheParsedEntries()
{
    SPUSubtestDataTexts texts;
    QVERIFY(texts.cut(record("{\"data\": {\"a\": 1}}, {\"index\": 2}")));
    // The parsed data object is empty while the cut one holds a member, and they still match: only
    // the number of entries and the presence of a data object are compared, not the content.
    QVERIFY(texts.matches(QJsonArray{ QJsonObject{ { QStringLiteral("data"), QJsonObject() } }, QJsonObject() }));
    // Fewer or more entries, or a data object where the walk saw none.
    QVERIFY(!texts.matches(QJsonArray{ QJsonObject{ { QStringLiteral("data"), QJsonObject() } } }));
    QVERIFY(!texts.matches(QJsonArray{ QJsonObject(), QJsonObject(), QJsonObject() }));
    QVERIFY(!texts.matches(QJsonArray{ QJsonObject{ { QStringLiteral("data"), QJsonObject() } },
        QJsonObject{ { QStringLiteral("data"), QJsonObject() } } }));
    // The opposite case: the walk cut an object for the first entry, but the parsed one has none.
    QVERIFY(!texts.matches(QJsonArray{ QJsonObject(), QJsonObject() }));
}

void TestSubtestDataTexts::compactText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("compacted");
    QTest::addColumn<QByteArray>("compact");
    QTest::newRow("spaces between tokens")
        << QByteArray(" { \"a\" :\t[ 1 ,\r\n 2 ] } ") << true << QByteArray("{\"a\":[1,2]}");
    QTest::newRow("spaces in strings stay")
        << QByteArray("{\"a b\": \" c \\\" d \"}") << true << QByteArray("{\"a b\":\" c \\\" d \"}");
    // Dropping the space would turn 1 and 2 into 12. The next rows would likewise become -1, 1.5
    // and truefalse, so invalid input could turn into a valid document with another meaning.
    QTest::newRow("two numbers") << QByteArray("[1 2]") << false << QByteArray();
    QTest::newRow("a sign apart") << QByteArray("[- 1]") << false << QByteArray();
    QTest::newRow("a fraction apart") << QByteArray("[1 .5]") << false << QByteArray();
    QTest::newRow("two literals") << QByteArray("[true\nfalse]") << false << QByteArray();
    QTest::newRow("an open string") << QByteArray("{\"a\": \"b") << false << QByteArray();
    // White space alone compacts to an empty text and counts as success, though it is no JSON
    // document.
    QTest::newRow("nothing") << QByteArray("  \n") << true << QByteArray("");
}

void TestSubtestDataTexts::compactText()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, compacted);
    QFETCH(QByteArray, compact);
    // The marker shows that a refused text leaves the output as it was, so a caller's buffer is
    // not half overwritten.
    QByteArray text("untouched");
    QCOMPARE(SPUJsonText::compact(json, &text), compacted);
    QCOMPARE(text, compacted ? compact : QByteArray("untouched"));
    // A text that loses its space must read as the same document.
    if (compacted && !compact.isEmpty())
        QCOMPARE(QJsonDocument::fromJson(text), QJsonDocument::fromJson(json));
}

KORVAN_TEST_MAIN(TestSubtestDataTexts)
#include "tst_subtestdatatexts.moc"
