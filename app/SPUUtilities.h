#pragma once

#include <QDateTime>
#include <QString>

// Small helpers shared by the whole program.

// The program's data folder: the common application data folder of the
// platform followed by "/" and the application name, created if missing.
// Empty when the platform has no such folder.
QString dataFolderPath();

// Folds accented Latin letters to plain ASCII letters ("Černý" -> "Cerny",
// "Straße" -> "Strasse"). Letters outside the folding table pass unchanged.
QString removeDiacritics(const QString& text);

// Upper-cases the first character of every space-separated word and leaves
// everything else, including the number of spaces, as it is.
QString normalizeName(const QString& name);

// The same date and time digits, carrying the local offset from UTC as a
// fixed offset, so that stored date-times keep their offset.
QDateTime withUtcOffset(const QDateTime& dateTime);

// Now, as a local date-time with a fixed UTC offset.
QDateTime currentDateTimeWithOffset();
