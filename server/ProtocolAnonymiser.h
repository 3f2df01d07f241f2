#pragma once

#include <QDate>
#include <QJsonObject>

// Turns a checked protocol document into what the server keeps: without the
// proband's name and the note, without the examiner's name, and with the
// birth date replaced by the age in whole months on the administration date.
class ProtocolAnonymiser
{
public:
    static QJsonObject anonymise(const QJsonObject& protocol);
    // Whole months from `birth` to `on`; -1 when either is invalid or the
    // birth date lies after `on`.
    static int ageInMonths(const QDate& birth, const QDate& on);
};
