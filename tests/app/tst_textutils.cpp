/*
 * Checks the text and time helpers: folding accented letters, capitalising names, attaching the
 * UTC offset to local times, and creating the data folder. Five of the tests are table driven: a
 * _data method fills the rows and the method of the same name runs once for each row. initTestCase
 * sets the time zone before them, and the fixed offsets expected by the time tests hold only in
 * that zone.
 */
#include "KorvanTestMain.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <ctime>

class TestTextUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void foldsEveryTableEntry_data();
    void foldsEveryTableEntry();
    void foldsWords_data();
    void foldsWords();
    void normalizeName_data();
    void normalizeName();
    void withUtcOffsetKeepsDigitsAndGainsOffset_data();
    void withUtcOffsetKeepsDigitsAndGainsOffset();
    void withUtcOffsetAcrossDaylightSavingChanges_data();
    void withUtcOffsetAcrossDaylightSavingChanges();
    void currentDateTimeCarriesLocalOffset();
    void dataFolderIsPrivateAndNamedAfterTheApplication();
};

void TestTextUtils::initTestCase()
{
    // Central European time without relying on the zone database.
    qputenv("TZ", "Europe/Prague");
    // Makes the C library read TZ again; changing the variable alone need not affect later local
    // time conversions.
    tzset();
}

void TestTextUtils::foldsEveryTableEntry_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("replacement");
    // Each group lists the characters that share one replacement. The sources are UTF-16 literals,
    // so the loop below can take them apart one QChar at a time and give each its own row.
    const struct
    {
        const char* replacement;
        const char16_t* sources;
    } groups[] = {
        { "A", u"ÀÁÂÃÄÅ" },
        { "a", u"àáâãäå" },
        { "AE", u"Æ" },
        { "ae", u"æ" },
        { "C", u"ÇČ" },
        { "c", u"çč" },
        { "D", u"ÐĎ" },
        { "d", u"ď" },
        { "E", u"ÈÉÊËĚ" },
        { "e", u"èéêëě" },
        { "G", u"Ğ" },
        { "g", u"ğ" },
        { "I", u"ÌÍÎÏ" },
        { "i", u"ìíîï" },
        { "L", u"ĹĽ" },
        { "l", u"ĺľ" },
        { "N", u"ÑŇŃ" },
        { "n", u"ñňń" },
        { "O", u"ÒÓÔÕÖØ" },
        { "o", u"ðòóôõöø" },
        { "OE", u"Œ" },
        { "oe", u"œ" },
        { "R", u"ŘŔ" },
        { "r", u"řŕ" },
        { "S", u"Š" },
        { "s", u"š" },
        { "ss", u"ß" },
        { "T", u"Ť" },
        { "t", u"ť" },
        { "U", u"ÙÚÛÜŮ" },
        { "u", u"µùúûüů" },
        { "Y", u"Ÿ¥Ý" },
        { "y", u"ýÿ" },
        { "Z", u"Ž" },
        { "z", u"ž" },
    };
    int count = 0;
    for (const auto& group : groups) {
        const QString sources = QString::fromUtf16(group.sources);
        for (const QChar c : sources) {
            QTest::addRow("U+%04X", c.unicode()) << QString(c) << QString::fromLatin1(group.replacement);
            ++count;
        }
    }
    // Catches a character lost from the table, and also a source file saved in decomposed form,
    // where a letter and its accent would count as two.
    QCOMPARE(count, 93);
}

void TestTextUtils::foldsEveryTableEntry()
{
    QFETCH(QString, source);
    QFETCH(QString, replacement);
    QCOMPARE(removeDiacritics(source), replacement);
    // Inside a word the replacement stands at the same place.
    QCOMPARE(removeDiacritics(QStringLiteral("x") + source + QStringLiteral("y")),
        QStringLiteral("x") + replacement + QStringLiteral("y"));
}

void TestTextUtils::foldsWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("Černý") << QStringLiteral("Černý") << QStringLiteral("Cerny");
    QTest::newRow("Šťastná") << QStringLiteral("Šťastná") << QStringLiteral("Stastna");
    QTest::newRow("Straße") << QStringLiteral("Straße") << QStringLiteral("Strasse");
    // This letter has no entry in the table, and what the table does not know passes through
    // unchanged instead of being dropped.
    QTest::newRow("Łukasz stays") << QStringLiteral("Łukasz") << QStringLiteral("Łukasz");
    QTest::newRow("Polish ą ś stay") << QStringLiteral("ąś") << QStringLiteral("ąś");
    QTest::newRow("upper case words") << QStringLiteral("JIŘÍ ŽĎÁRSKÝ") << QStringLiteral("JIRI ZDARSKY");
    // The result can be longer than the source: "Æsop" has 4 characters and "AEsop" has 5.
    QTest::newRow("ligatures grow") << QStringLiteral("Æsop œuvre") << QStringLiteral("AEsop oeuvre");
    QTest::newRow("plain text unchanged") << QStringLiteral("Novak 123 -_.") << QStringLiteral("Novak 123 -_.");
    QTest::newRow("empty") << QString() << QString();
}

void TestTextUtils::foldsWords()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(removeDiacritics(text), folded);
}

void TestTextUtils::normalizeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("normalized");
    // Only the first letter of a word is raised. The others keep their case, so a surname typed in
    // capitals survives.
    QTest::newRow("rest unchanged") << QStringLiteral("jan NOVÁK") << QStringLiteral("Jan NOVÁK");
    QTest::newRow("two spaces kept") << QStringLiteral("jan  novák") << QStringLiteral("Jan  Novák");
    QTest::newRow("accented first letter") << QStringLiteral("šárka") << QStringLiteral("Šárka");
    QTest::newRow("leading space kept") << QStringLiteral(" eva") << QStringLiteral(" Eva");
    // Words are divided by spaces only, so the letter after the hyphen stays small.
    QTest::newRow("hyphenated word") << QStringLiteral("anna-marie") << QStringLiteral("Anna-marie");
    QTest::newRow("already normal") << QStringLiteral("Jan Novák") << QStringLiteral("Jan Novák");
    QTest::newRow("empty") << QString() << QString();
}

void TestTextUtils::normalizeName()
{
    QFETCH(QString, name);
    QFETCH(QString, normalized);
    // The leading :: is needed because the plain name would find this test slot instead of the
    // function under test.
    QCOMPARE(::normalizeName(name), normalized);
}

void TestTextUtils::withUtcOffsetKeepsDigitsAndGainsOffset_data()
{
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("iso");
    // Offsets are in seconds: 3600 is the winter hour ahead of UTC, and 7200 the two hours of
    // summer.
    QTest::newRow("winter") << QDateTime(QDate(2014, 3, 5), QTime(9, 7), Qt::LocalTime) << 3600
                            << QStringLiteral("2014-03-05T09:07:00+01:00");
    QTest::newRow("summer") << QDateTime(QDate(2014, 7, 15), QTime(23, 30), Qt::LocalTime) << 7200
                            << QStringLiteral("2014-07-15T23:30:00+02:00");
    QTest::newRow("new year midnight") << QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::LocalTime) << 3600
                                       << QStringLiteral("2020-01-01T00:00:00+01:00");
}

void TestTextUtils::withUtcOffsetKeepsDigitsAndGainsOffset()
{
    QFETCH(QDateTime, local);
    QFETCH(int, offset);
    QFETCH(QString, iso);
    const QDateTime result = withUtcOffset(local);
    QCOMPARE(result.timeSpec(), Qt::OffsetFromUTC);
    QCOMPARE(result.offsetFromUtc(), offset);
    QCOMPARE(result.date(), local.date());
    QCOMPARE(result.time(), local.time());
    // Equal digits alone would not reveal a wrong offset. This fixes the instant as well: 09:07 at
    // +01:00 must still be 08:07 UTC.
    QCOMPARE(result.toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
    QCOMPARE(result.toString(Qt::ISODate), iso);
}

void TestTextUtils::withUtcOffsetAcrossDaylightSavingChanges_data()
{
    // Moments given in UTC, so the two 02:30 of the autumn change are told apart.
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("iso");
    // The year is fixed because the rows depend on its change days, 29 March and 25 October, both
    // at 01:00 UTC.
    auto utc = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
    };
    // 00:59 UTC plus one hour reads 01:59. A minute later the offset is two hours, so the next row
    // reads 03:00 and no local time from 02:00 to 02:59 occurs.
    QTest::newRow("spring, last winter minute")
        << utc(3, 29, 0, 59) << 3600 << QStringLiteral("2026-03-29T01:59:00+01:00");
    QTest::newRow("spring, first summer minute")
        << utc(3, 29, 1, 0) << 7200 << QStringLiteral("2026-03-29T03:00:00+02:00");
    QTest::newRow("spring, 03:30 summer time")
        << utc(3, 29, 1, 30) << 7200 << QStringLiteral("2026-03-29T03:30:00+02:00");
    QTest::newRow("spring, two hours later")
        << utc(3, 29, 2, 59) << 7200 << QStringLiteral("2026-03-29T04:59:00+02:00");
    QTest::newRow("autumn, the evening before")
        << utc(10, 24, 22, 30) << 7200 << QStringLiteral("2026-10-25T00:30:00+02:00");
    // 00:30 UTC plus two hours and 01:30 UTC plus one hour both read 02:30, so these two rows
    // differ only in the offset.
    QTest::newRow("autumn, first 02:30") << utc(10, 25, 0, 30) << 7200 << QStringLiteral("2026-10-25T02:30:00+02:00");
    QTest::newRow("autumn, second 02:30") << utc(10, 25, 1, 30) << 3600 << QStringLiteral("2026-10-25T02:30:00+01:00");
    QTest::newRow("autumn, 03:30 winter time")
        << utc(10, 25, 2, 30) << 3600 << QStringLiteral("2026-10-25T03:30:00+01:00");
}

void TestTextUtils::withUtcOffsetAcrossDaylightSavingChanges()
{
    QFETCH(QDateTime, utc);
    QFETCH(int, offset);
    QFETCH(QString, iso);
    const QDateTime local = utc.toLocalTime();
    const QDateTime result = withUtcOffset(local);
    QCOMPARE(result.offsetFromUtc(), offset);
    // Going back to UTC must give the starting moment. Picking the wrong one of the two 02:30
    // would be off by an hour, though the digits would match.
    QCOMPARE(result.toUTC(), utc);
    QCOMPARE(result.time(), local.time());
    QCOMPARE(result.toString(Qt::ISODate), iso);
}

void TestTextUtils::currentDateTimeCarriesLocalOffset()
{
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = currentDateTimeWithOffset();
    QCOMPARE(now.timeSpec(), Qt::OffsetFromUTC);
    QCOMPARE(now.offsetFromUtc(), before.offsetFromUtc());
    // msecsTo compares instants, so the different time specs do not matter. The minute of
    // tolerance leaves room for a slow machine.
    QVERIFY(qAbs(before.msecsTo(now)) < 60 * 1000);
}

void TestTextUtils::dataFolderIsPrivateAndNamedAfterTheApplication()
{
    const QString expected
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Korvan");
    // Starting without the folder makes the test show that dataFolderPath creates it, and with the
    // right permissions, instead of finding one from an earlier run.
    QDir(expected).removeRecursively();
    QCOMPARE(dataFolderPath(), expected);
    const QFileInfo info(expected);
    QVERIFY(info.isDir());
    // In QFileDevice permissions the last two hex digits belong to the group and to others, so
    // none of their bits may be set.
    QCOMPARE(info.permissions() & 0x0077, QFileDevice::Permissions());
    QVERIFY(info.permissions().testFlag(QFileDevice::WriteOwner));
}

KORVAN_TEST_MAIN(TestTextUtils)
#include "tst_textutils.moc"
