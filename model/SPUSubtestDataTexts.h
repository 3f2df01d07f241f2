#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QVector>

// Finds the "data" objects of the "subTests" entries in the text of a
// "test.json". A record read from disk keeps its subtests' data as their
// compact text, which takes a fraction of the memory of the parsed form, and
// parses it again only when the data are asked for.
//
// The cut is made by a plain walk over the text; it does not check the JSON.
// Callers parse the whole text as well and use the cut texts only when the
// walk agrees with the parsed document (see matches()).
class SPUSubtestDataTexts
{
public:
    // Walks `json`. False when the text is not laid out as the walk expects:
    // a duplicated or escaped key on the way, or an unexpected character.
    bool cut(const QByteArray& json);

    // Whether the walk found the same entries as the parsed "subTests" array:
    // as many, and a "data" object in the same ones.
    bool matches(const QJsonArray& entries) const;

    int count() const;
    // Where entry `i`'s "data" object lies in the text walked: its first byte
    // and its length; -1 when the entry is not an object or has no "data"
    // object. In a compact text this is the object's compact text.
    int from(int i) const;
    int length(int i) const;
    // The compact text of entry `i`'s "data" object (a copy); null when the
    // entry has none.
    QByteArray text(int i) const;

private:
    struct Span
    {
        int from;
        int length;
    };
    QByteArray m_json;
    QVector<Span> m_spans;
};
