/*
 * Supplies the data folder path, folds accented letters to ASCII, capitalizes names and pins
 * date-times to a fixed UTC offset. The functions work independently, except that
 * currentDateTimeWithOffset() passes the current time through withUtcOffset(). The folding table
 * is the one piece of shared state: it is built on first use and only read afterwards.
 * dataFolderPath() builds on the application name, so the program's identity has to be set before
 * it is called.
 */
#include "SPUUtilities.h"

#include "SPUDataFiles.h"
#include "SPUPlatform.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// The members run in parallel: the character at index i of sources is folded to
// replacements.at(i). Each source must be a single UTF-16 unit, or the pairs after it would shift.
struct FoldingTable
{
    QString sources;
    QStringList replacements;
};

// 97 entries; Š, Ž, š and ž stand twice with the same replacement.
const FoldingTable& foldingTable()
{
    // The lambda runs once, at the first call, and C++ makes that initialization thread-safe;
    // later calls return the same object.
    static const FoldingTable table = [] {
        static const struct
        {
            const char16_t* source;
            const char* replacement;
        } entries[] = {
            { u"Š", "S" },
            { u"Ž", "Z" },
            { u"š", "s" },
            { u"ž", "z" },
            { u"Ÿ", "Y" },
            { u"À", "A" },
            { u"Á", "A" },
            { u"Â", "A" },
            { u"Ã", "A" },
            { u"Ä", "A" },
            { u"Å", "A" },
            { u"Æ", "AE" },
            { u"Ç", "C" },
            { u"È", "E" },
            { u"É", "E" },
            { u"Ê", "E" },
            { u"Ë", "E" },
            { u"Ì", "I" },
            { u"Í", "I" },
            { u"Î", "I" },
            { u"Ï", "I" },
            { u"Ð", "D" },
            { u"Ñ", "N" },
            { u"Ò", "O" },
            { u"Ó", "O" },
            { u"Ô", "O" },
            { u"Õ", "O" },
            { u"Ö", "O" },
            { u"Ø", "O" },
            { u"Ù", "U" },
            { u"Ú", "U" },
            { u"Û", "U" },
            { u"Ü", "U" },
            { u"Ý", "Y" },
            { u"ß", "ss" },
            { u"à", "a" },
            { u"á", "a" },
            { u"â", "a" },
            { u"ã", "a" },
            { u"ä", "a" },
            { u"å", "a" },
            { u"æ", "ae" },
            { u"ç", "c" },
            { u"è", "e" },
            { u"é", "e" },
            { u"ê", "e" },
            { u"ë", "e" },
            { u"ì", "i" },
            { u"í", "i" },
            { u"î", "i" },
            { u"ï", "i" },
            { u"ð", "o" },
            { u"ñ", "n" },
            { u"ò", "o" },
            { u"ó", "o" },
            { u"ô", "o" },
            { u"õ", "o" },
            { u"ö", "o" },
            { u"ø", "o" },
            { u"ù", "u" },
            { u"ú", "u" },
            { u"û", "u" },
            { u"ü", "u" },
            { u"ý", "y" },
            { u"ÿ", "y" },
            { u"µ", "u" },
            { u"¥", "Y" },
            { u"Č", "C" },
            { u"č", "c" },
            { u"Ď", "D" },
            { u"ď", "d" },
            { u"Ě", "E" },
            { u"ě", "e" },
            { u"Ğ", "G" },
            { u"ğ", "g" },
            { u"Ĺ", "L" },
            { u"ĺ", "l" },
            { u"Ľ", "L" },
            { u"ľ", "l" },
            { u"Ň", "N" },
            { u"ň", "n" },
            { u"Ń", "N" },
            { u"ń", "n" },
            { u"Œ", "OE" },
            { u"œ", "oe" },
            { u"Ř", "R" },
            { u"ř", "r" },
            { u"Ŕ", "R" },
            { u"ŕ", "r" },
            { u"Š", "S" },
            { u"š", "s" },
            { u"Ť", "T" },
            { u"ť", "t" },
            { u"Ů", "U" },
            { u"ů", "u" },
            { u"Ž", "Z" },
            { u"ž", "z" },
        };
        FoldingTable t;
        for (const auto& entry : entries) {
            t.sources += QString::fromUtf16(entry.source);
            t.replacements << QString::fromLatin1(entry.replacement);
        }
        return t;
    }();
    return table;
}

} // namespace

QString dataFolderPath()
{
    const QString base = SPUPlatform::commonAppDataFolder();
    if (base.isEmpty())
        return QString();
    const QString path = base + QLatin1Char('/') + QCoreApplication::applicationName();
    // Runs at each call, and the path is returned whatever comes of it, so main() tests the folder
    // before using it.
    SPUDataFiles::makePrivatePath(path);
    return path;
}

QString removeDiacritics(const QString& text)
{
    const FoldingTable& table = foldingTable();
    QString result;
    // A lower bound, since no character is dropped: "Straße" has 6 characters and grows to 7.
    result.reserve(text.size());
    for (const QChar c : text) {
        // The first match wins, so a source listed twice uses its earlier entry. Matching goes by
        // single UTF-16 units: a letter written as a base letter plus a combining mark is not
        // folded.
        const int at = table.sources.indexOf(c);
        if (at < 0)
            result += c;
        else
            result += table.replacements.at(at);
    }
    return result;
}

QString normalizeName(const QString& name)
{
    if (name.isEmpty())
        return QString();
    // KeepEmptyParts turns each extra space into an empty piece, which join() puts back: "jan
    // novák" splits into "jan", "" and "novák" and ends as "Jan  Novák".
    QStringList pieces = name.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    for (QString& piece : pieces) {
        // An empty piece has no first character to replace. Only a space separates words, so
        // "anna-marie" becomes "Anna-marie".
        if (!piece.isEmpty())
            piece[0] = piece.at(0).toUpper();
    }
    return pieces.join(QLatin1Char(' '));
}

QDateTime withUtcOffset(const QDateTime& dateTime)
{
    // The offset in force at this very moment; near a daylight-saving change
    // the offset at the moment's UTC digits read as local time would differ.
    QDateTime result = dateTime;
    // Keeps the digits and replaces the time zone: 09:07 local time at 3600 seconds stays 09:07,
    // now fixed at +01:00.
    result.setOffsetFromUtc(dateTime.offsetFromUtc());
    return result;
}

QDateTime currentDateTimeWithOffset()
{
    return withUtcOffset(QDateTime::currentDateTime());
}
