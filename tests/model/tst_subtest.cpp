/*
 * Checks how a subtest derives its status from the data map a page hands over, how it keeps that
 * data and writes it as JSON, and which page files it finds on disk. The subtests under test are
 * built on the stack by number, with a null second argument, or read back from JSON. A test with a
 * _data twin runs once for each row, and its QFETCH names and types must agree with the columns
 * added there. Only the page path test touches the disk: it empties and refills the folder behind
 * spuApp->subtestsPath() for every row, so that folder must be a disposable one.
 */
#include "KorvanTestMain.h"
#include "SPUApplication.h"
#include "SPUSubTest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

Q_DECLARE_METATYPE(QVariant)

class TestSubTest : public QObject
{
    Q_OBJECT

private slots:
    void soundFlags();
    void statusFromData_data();
    void statusFromData();
    void invalidDataChangesNothing();
    void jsonEntry();
    void storedDataActsAsSetData_data();
    void storedDataActsAsSetData();
    void setDataReplacesStoredData();
    void pagePaths_data();
    void pagePaths();

private:
    static void touch(const QString& relative);
};

// Gathers the numbers that report sound and compares the whole list at once, so a flag that is
// missing and one that is set by mistake both fail. On the way it pins the state of a new subtest:
// Empty, variant 0, and an invalid QVariant rather than an empty map.
void TestSubTest::soundFlags()
{
    QList<int> withSound;
    for (int i = 1; i <= 15; ++i) {
        SPUSubTest subtest(i, nullptr);
        QCOMPARE(subtest.index(), i);
        QCOMPARE(subtest.status(), int(SPUSubTest::Empty));
        QCOMPARE(subtest.variant(), 0);
        QVERIFY(!subtest.data().isValid());
        if (subtest.hasSound())
            withSound << i;
    }
    QCOMPARE(withSound, (QList<int>{ 3, 5, 8, 9, 12 }));
}

// The before column is set by hand, so a row whose after differs proves that the text changed the
// status, and a row where both are equal proves that it was left alone.
void TestSubTest::statusFromData_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<int>("after");
    QTest::newRow("empty") << 2 << QVariant(QStringLiteral("empty")) << 0;
    QTest::newRow("partial") << 0 << QVariant(QStringLiteral("partial")) << 1;
    QTest::newRow("complete") << 0 << QVariant(QStringLiteral("complete")) << 2;
    // The order of words in the text does not decide: complete stands first here, yet partial wins
    // and gives 1.
    QTest::newRow("partial before complete") << 0 << QVariant(QStringLiteral("complete, partial")) << 1;
    // All three words are present, and empty outranks the other two wherever it stands.
    QTest::newRow("empty before the others") << 2 << QVariant(QStringLiteral("partial-empty-complete")) << 0;
    // The words are found as plain substrings: "incomplete" contains "complete" and so gives 2.
    QTest::newRow("inside a longer word") << 0 << QVariant(QStringLiteral("incomplete")) << 2;
    // The search is case-sensitive, so "Empty" matches nothing and the 1 set before stays.
    QTest::newRow("capital letter is not a word") << 1 << QVariant(QStringLiteral("Empty")) << 1;
    QTest::newRow("other text keeps") << 2 << QVariant(QStringLiteral("hotovo")) << 2;
    // This variant is valid but holds a null, so the test does insert the member. The invalid
    // QVariant in the next row leaves the member out, which keeps the old status instead of giving
    // 0.
    QTest::newRow("null gives empty") << 2 << QVariant::fromValue(nullptr) << 0;
    QTest::newRow("no status member keeps") << 1 << QVariant() << 1;
}

void TestSubTest::statusFromData()
{
    QFETCH(int, before);
    QFETCH(QVariant, status);
    QFETCH(int, after);
    SPUSubTest subtest(4, nullptr);
    // This has to come before setData(), because the rows that keep the status are measured
    // against it.
    subtest.setStatus(before);
    QVariantMap data{ { QStringLiteral("answers"), QVariantList{ 1, 2 } } };
    if (status.isValid())
        data.insert(QStringLiteral("status"), status);
    subtest.setData(data);
    QCOMPARE(subtest.status(), after);
    // The answers must survive whatever the status member holds, including text that matches no
    // word.
    QCOMPARE(subtest.data().toMap().value(QStringLiteral("answers")).toList().size(), 2);
}

// An invalid QVariant is no new data: neither the status taken from the first map nor the map
// itself may be cleared by it.
void TestSubTest::invalidDataChangesNothing()
{
    SPUSubTest subtest(2, nullptr);
    subtest.setData(QVariantMap{ { QStringLiteral("status"), QStringLiteral("partial") }, { QStringLiteral("x"), 7 } });
    subtest.setData(QVariant());
    QCOMPARE(subtest.status(), int(SPUSubTest::Partial));
    QCOMPARE(subtest.data().toMap().value(QStringLiteral("x")).toInt(), 7);
}

void TestSubTest::jsonEntry()
{
    SPUSubTest plain(7, nullptr);
    const QJsonObject empty = plain.toJson();
    QCOMPARE(empty.value(QStringLiteral("index")).toInt(), 7);
    QCOMPARE(empty.value(QStringLiteral("status")).toInt(), 0);
    QCOMPARE(empty.value(QStringLiteral("variant")).toInt(), 0);
    // toObject() also returns an empty object for a missing or null member, so the type is checked
    // before the emptiness.
    QVERIFY(empty.value(QStringLiteral("data")).isObject());
    QVERIFY(empty.value(QStringLiteral("data")).toObject().isEmpty());

    SPUSubTest filled(9, nullptr);
    filled.setVariant(1);
    filled.setData(QVariantMap{ { QStringLiteral("status"), QStringLiteral("complete") },
        { QStringLiteral("timers"),
            QVariantMap{ { QStringLiteral("t1"),
                QVariantMap{ { QStringLiteral("value"), 12 }, { QStringLiteral("startTime"), QString() } } } } } });
    const QJsonObject entry = filled.toJson();
    QScopedPointer<SPUSubTest> back(SPUSubTest::fromJson(entry));
    QCOMPARE(back->index(), 9);
    QCOMPARE(back->variant(), 1);
    QCOMPARE(back->status(), 2);
    // Number 9 is among those with sound when built by its number, but one read from JSON does not
    // report it. Code that needs the flag must not take it from such an object.
    QVERIFY(!back->hasSound()); // a carrier only
    // Comparing JSON text leaves out which numeric type the QVariant holds for 12 after the round
    // trip; only the written content counts.
    QCOMPARE(QJsonDocument::fromVariant(back->data()).toJson(), QJsonDocument::fromVariant(filled.data()).toJson());

    // Missing or wrongly typed members read as their defaults.
    QScopedPointer<SPUSubTest> sparse(SPUSubTest::fromJson(QJsonObject{ { QStringLiteral("data"), 5 } }));
    QCOMPARE(sparse->index(), 0);
    QCOMPARE(sparse->status(), 0);
    QCOMPARE(sparse->data().toMap(), QVariantMap());
}

// These rows repeat the status rules with data as it comes out of a file, and add member types
// that a stored record may hold.
void TestSubTest::storedDataActsAsSetData_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("after");
    QTest::newRow("complete") << 0 << QByteArray(R"({"status": "complete", "answers": [1, "a", null]})") << 2;
    QTest::newRow("partial before complete") << 0 << QByteArray(R"({"status": "complete partial"})") << 1;
    QTest::newRow("null gives empty") << 2 << QByteArray(R"({"status": null})") << 0;
    // Empty text is not the same as null: it contains none of the words, so the status stays 1,
    // while null above resets 2 to 0.
    QTest::newRow("empty text keeps") << 1 << QByteArray(R"({"status": ""})") << 1;
    // The number 2 equals the value of the complete status but is not taken as one; only text and
    // null are acted on.
    QTest::newRow("a number keeps") << 1 << QByteArray(R"({"status": 2})") << 1;
    // The word "empty" is a key inside an object here, and the status is not searched for in
    // there.
    QTest::newRow("an object keeps") << 2 << QByteArray(R"({"status": {"empty": true}})") << 2;
    QTest::newRow("capital letter keeps") << 1 << QByteArray(R"({"status": "Empty"})") << 1;
    QTest::newRow("no status member keeps") << 1 << QByteArray(R"({"timers": {"t1": {"value": 5}}})") << 1;
    QTest::newRow("nothing") << 2 << QByteArray("{}") << 2;
    // Holds values that could change on the way through a QVariantMap: an integer beyond 32 bits,
    // fractions, escaped quotes and backslashes, nested empty arrays, and two letters given as
    // their UTF-8 bytes.
    QTest::newRow("numbers and text")
        << 0
        << QByteArray("{\"status\": \"partial\", \"i\": 3, \"big\": 12345678901234, \"d\": 1.25, \"neg\": -0.5, "
                      "\"t\": true, \"s\": \"\xc4\x8d\xc5\xa1 \\\"q\\\" \\\\ \\n\", \"nested\": [[{\"a\": []}]]}")
        << 1;
}

void TestSubTest::storedDataActsAsSetData()
{
    QFETCH(int, before);
    QFETCH(QByteArray, json);
    QFETCH(int, after);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // Text that does not parse gives an empty object, and the three subtests would then agree on
    // nothing at all. This catches a mistyped row.
    QVERIFY(!QJsonDocument::fromJson(json).isNull());

    // What the pages and callers see must not depend on how the data are
    // kept: set as a map, or kept as read, with or without the cut text.
    SPUSubTest asMap(6, nullptr);
    asMap.setStatus(before);
    asMap.setData(QVariant(object.toVariantMap()));
    SPUSubTest asRead(6, nullptr);
    asRead.setStatus(before);
    asRead.setStoredData(object);
    SPUSubTest asText(6, nullptr);
    asText.setStatus(before);
    // The text handed over has to be the compact form of the very same object, since the subtest
    // is given both and does not say which one it later reads.
    asText.setStoredData(object, QJsonDocument(object).toJson(QJsonDocument::Compact));

    QCOMPARE(asMap.status(), after);
    for (const SPUSubTest* subtest : { &asRead, &asText }) {
        QCOMPARE(subtest->status(), after);
        // Callers use toMap() on the data, so the value must be a real map even when it was stored
        // as a JSON object.
        QCOMPARE(subtest->data().userType(), int(QMetaType::QVariantMap));
        QCOMPARE(subtest->data(), asMap.data());
        QCOMPARE(subtest->toJson(), asMap.toJson());
        QCOMPARE(QJsonDocument(subtest->toJson()).toJson(), QJsonDocument(asMap.toJson()).toJson());
    }
}

// Follows one subtest through stored data, a page's map, an invalid value and a value that is no
// map, so each step also checks that nothing of the former one shows through.
void TestSubTest::setDataReplacesStoredData()
{
    SPUSubTest subtest(8, nullptr);
    subtest.setStoredData(
        QJsonObject{ { QStringLiteral("status"), QStringLiteral("complete") }, { QStringLiteral("old"), 1 } },
        QByteArrayLiteral(R"({"old":1,"status":"complete"})"));
    QCOMPARE(subtest.status(), 2);
    // JSON has no date type, so a QDateTime sent through it would come back as text. That makes it
    // a marker for whether the map was kept as given.
    const QVariantMap page{ { QStringLiteral("status"), QStringLiteral("partial") },
        { QStringLiteral("when"), QDateTime(QDate(2026, 3, 1), QTime(8, 30)) } };
    subtest.setData(page);
    QCOMPARE(subtest.status(), 1);
    // Kept as given, not as JSON would give it back.
    QCOMPARE(subtest.data(), QVariant(page));
    QCOMPARE(subtest.data().toMap().value(QStringLiteral("when")).userType(), int(QMetaType::QDateTime));
    // The stored object and its text must both be dropped by setData(); a leftover text would
    // bring "old" back into the written record.
    QVERIFY(!subtest.toJson().value(QStringLiteral("data")).toObject().contains(QStringLiteral("old")));
    // An invalid value still changes nothing.
    subtest.setData(QVariant());
    QCOMPARE(subtest.data(), QVariant(page));
    // A page that hands over no map: kept as it is, written as {}.
    subtest.setData(QStringLiteral("hotovo"));
    QCOMPARE(subtest.data(), QVariant(QStringLiteral("hotovo")));
    QCOMPARE(subtest.toJson().value(QStringLiteral("data")).toObject(), QJsonObject());
}

// Creates an empty file below the subtests folder, with the folders it needs. The pages are found
// by name alone, so no content is required. A failed QVERIFY leaves only this helper, and the loop
// that calls it goes on.
void TestSubTest::touch(const QString& relative)
{
    const QString path = spuApp->subtestsPath() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// An empty path column means that no page may be found. The number is written with two digits in
// file names, so 3 becomes 03.
void TestSubTest::pagePaths_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("results");
    // Fixture: 03 has both variants of main, a plain admin and key; 07 only
    // plain pages; 12 has variant pages but no key and no results page.
    QTest::newRow("3 basic") << 3 << 0 << "main/03a-main.html"
                             << "admin/03-admin.html"
                             << "key/03-key.html"
                             << "results/03-results.html";
    // Variant 1 picks the b page although main/03-main.html exists as well: a variant page goes
    // before the plain one. The other three have no variant page and fall back to the plain name.
    QTest::newRow("3 repeated") << 3 << 1 << "main/03b-main.html"
                                << "admin/03-admin.html"
                                << "key/03-key.html"
                                << "results/03-results.html";
    QTest::newRow("7 falls back to plain pages") << 7 << 0 << "main/07-main.html"
                                                 << "admin/07-admin.html"
                                                 << "key/07-key.html"
                                                 << "results/07-results.html";
    // Any variant other than 0 is expected to read as b, shown here with 5.
    QTest::newRow("12 other variants are b") << 12 << 5 << "main/12b-main.html"
                                             << "admin/12b-admin.html"
                                             << ""
                                             << "";
    // Only b pages exist for main and admin, and variant 0 does not borrow them. The fixture also
    // has results/12a-results.html, yet no results path is expected, so the a suffix does not
    // count for results pages.
    QTest::newRow("12 basic has no a page") << 12 << 0 << ""
                                            << ""
                                            << ""
                                            << "";
    QTest::newRow("15 has nothing") << 15 << 0 << ""
                                    << ""
                                    << ""
                                    << "";
}

void TestSubTest::pagePaths()
{
    QFETCH(int, index);
    QFETCH(int, variant);
    QFETCH(QString, main);
    QFETCH(QString, admin);
    QFETCH(QString, key);
    QFETCH(QString, results);
    // Starts from an empty folder, since a page left by an earlier row or by other content would
    // hide a missing fallback.
    QDir(spuApp->subtestsPath()).removeRecursively();
    for (const char* file :
        { "main/03a-main.html", "main/03b-main.html", "main/03-main.html", "admin/03-admin.html", "key/03-key.html",
            "results/03-results.html", "main/07-main.html", "admin/07-admin.html", "key/07-key.html",
            "results/07-results.html", "main/12b-main.html", "admin/12b-admin.html", "results/12a-results.html" })
        touch(QString::fromLatin1(file));

    SPUSubTest subtest(index, nullptr);
    subtest.setVariant(variant);
    // An empty column must stay an empty string; joined with the folder it would become a path and
    // never equal "not found".
    auto expected = [](const QString& relative) {
        return relative.isEmpty() ? QString() : spuApp->subtestsPath() + QLatin1Char('/') + relative;
    };
    QCOMPARE(subtest.mainPagePath(), expected(main));
    QCOMPARE(subtest.adminPagePath(), expected(admin));
    QCOMPARE(subtest.keyPagePath(), expected(key));
    QCOMPARE(subtest.resultsPagePath(), expected(results));

    // Paths are looked up again on every call.
    QDir(spuApp->subtestsPath()).removeRecursively();
    QCOMPARE(subtest.mainPagePath(), QString());
}

KORVAN_TEST_MAIN(TestSubTest)
#include "tst_subtest.moc"
