/*
 * Finds where the "data" object of each "subTests" entry lies in a JSON text, without building a
 * document from it. cut walks the text once and fills m_spans with one start and length per entry,
 * counted in bytes of m_json; the other methods read these two members, so cut comes first.
 * matches then compares the spans with the parsed entries, and text returns the bytes of one span.
 * The walk is no full JSON check: it tests just the structure it needs to find its way.
 */
#include "SPUSubtestDataTexts.h"

#include "SPUJsonText.h"

#include <QJsonObject>

#include <cstddef>
#include <cstring>

namespace {

// A cursor over the text. Every step answers false at the end of the text or
// on a character the walk does not expect; the walk then gives up.
class Walk
{
public:
    Walk(const char* begin, const char* end)
        : m_at(begin)
        , m_end(end)
    {
    }

    bool atEnd() const { return m_at >= m_end; }

    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    void skipSpace()
    {
        while (m_at < m_end && isSpace(*m_at))
            ++m_at;
    }

    // Steps over a string whose opening quote is at the cursor.
    bool string()
    {
        // The caller has seen the opening quote, so it is skipped unchecked.
        ++m_at;
        while (m_at < m_end) {
            if (*m_at == '"') {
                ++m_at;
                return true;
            }
            // A backslash as the last byte has no partner, and stepping two bytes would leave the
            // text.
            if (*m_at == '\\' && m_end - m_at < 2)
                return false;
            m_at += *m_at == '\\' ? 2 : 1;
        }
        return false;
    }

    // White space is skipped even when the character does not match, so after a refusal the cursor
    // stands on the next token and another form can be tried.
    bool take(char c)
    {
        skipSpace();
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    const char* position() const { return m_at; }

    bool peek(char c)
    {
        skipSpace();
        return m_at < m_end && *m_at == c;
    }

    // A key: its text between the quotes, which must hold no escape.
    bool key(const char** begin, int* length)
    {
        if (!take('"'))
            return false;
        const char* start = m_at;
        // An escaped key could spell "data" in a way the byte comparison in isKey would miss, so
        // the walk gives up on it.
        while (m_at < m_end && *m_at != '"') {
            if (*m_at == '\\')
                return false;
            ++m_at;
        }
        if (m_at >= m_end)
            return false;
        *begin = start;
        *length = int(m_at - start);
        ++m_at;
        return take(':');
    }

    // Steps over one value.
    bool value(std::nullptr_t)
    {
        skipSpace();
        if (m_at >= m_end)
            return false;
        const char* const start = m_at;
        if (*m_at == '"')
            return string();
        if (*m_at == '{' || *m_at == '[')
            return skipContainer();
        // Numbers, true, false and null are passed as a run of bytes up to a delimiter, without
        // checking their spelling.
        while (m_at < m_end && !isSpace(*m_at) && *m_at != ',' && *m_at != '}' && *m_at != ']')
            ++m_at;
        // An empty run means that the value is missing, as after the comma in "[1,]".
        return m_at > start;
    }

    // Walks the members of an object whose '{' was taken, handing each key to
    // `member`, which must step over the value.
    template <typename Member> bool members(Member member)
    {
        if (take('}'))
            return true;
        // After a comma another key is required, so "{"a":1,}" fails.
        do {
            const char* name;
            int length;
            if (!key(&name, &length) || !member(name, length))
                return false;
        } while (take(','));
        return take('}');
    }

    // Walks the elements of an array whose '[' was taken.
    template <typename Element> bool elements(Element element)
    {
        if (take(']'))
            return true;
        do {
            if (!element())
                return false;
        } while (take(','));
        return take(']');
    }

private:
    bool skipContainer()
    {
        // The first pass takes the opening bracket and raises the depth to 1; the walk ends when
        // it is back at 0. Both kinds of bracket share the counter.
        int depth = 0;
        while (m_at < m_end) {
            const char c = *m_at++;
            if (c == '"') {
                // string expects the cursor on the opening quote, so the step just made is undone.
                // Brackets inside strings are thus not counted.
                --m_at;
                if (!string())
                    return false;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return true;
            }
        }
        return false;
    }

    const char* m_at;
    const char* m_end;
};

// The name points into the text and has no terminating zero, so the lengths are compared before
// the bytes.
bool isKey(const char* name, int length, const char* key)
{
    return length == int(std::strlen(key)) && std::memcmp(name, key, size_t(length)) == 0;
}

} // namespace

bool SPUSubtestDataTexts::cut(const QByteArray& json)
{
    m_json = json;
    m_spans.clear();
    const char* const base = json.constData();
    // The offsets are counted from `base`; m_json shares the same bytes, so they hold for it too.
    Walk walk(base, base + json.size());
    bool seenSubTests = false;
    auto entry = [&]() {
        if (!walk.take('{')) {
            // An entry that is not an object still gets a span, which keeps the span numbers equal
            // to the entry numbers.
            m_spans.append({ -1, 0 });
            return walk.value(nullptr);
        }
        bool seenData = false;
        Span span{ -1, 0 };
        const bool ok = walk.members([&](const char* name, int length) {
            if (!isKey(name, length, "data"))
                return walk.value(nullptr);
            // With a repeated key, the span could belong to another value than the one a JSON
            // parser keeps, so the walk gives up. "subTests" is treated the same way below.
            if (seenData)
                return false;
            seenData = true;
            // peek has skipped the white space, so the position taken next is the brace itself.
            if (!walk.peek('{'))
                return walk.value(nullptr);
            const char* begin = walk.position();
            if (!walk.value(nullptr))
                return false;
            // In {"subTests":[{"data":{"a":1}},5]} the first span starts at 21 with length 7; the
            // entry 5 gets -1 and 0.
            span = { int(begin - base), int(walk.position() - begin) };
            return true;
        });
        m_spans.append(span);
        return ok;
    };
    const bool ok = walk.take('{') && walk.members([&](const char* name, int length) {
        if (!isKey(name, length, "subTests"))
            return walk.value(nullptr);
        if (seenSubTests)
            return false;
        seenSubTests = true;
        // A "subTests" that is no array is stepped over; cut can then succeed with no spans, as it
        // does when the key is absent.
        if (!walk.take('['))
            return walk.value(nullptr);
        return walk.elements(entry);
    });
    walk.skipSpace();
    // Anything but white space after the outer object also counts as failure. Both members are
    // emptied, so no spans from a half-finished walk remain.
    if (!ok || !walk.atEnd()) {
        m_json = QByteArray();
        m_spans.clear();
        return false;
    }
    return true;
}

// Compares the number of entries and whether each has a data object, not the contents of the data.
bool SPUSubtestDataTexts::matches(const QJsonArray& entries) const
{
    if (entries.size() != m_spans.size())
        return false;
    for (int i = 0; i < m_spans.size(); ++i) {
        const QJsonValue entry = entries.at(i);
        const bool hasData = entry.isObject() && entry.toObject().value(QLatin1String("data")).isObject();
        if (hasData != (m_spans.at(i).from >= 0))
            return false;
    }
    return true;
}

int SPUSubtestDataTexts::count() const
{
    return m_spans.size();
}

int SPUSubtestDataTexts::from(int i) const
{
    // A number out of range gives -1, the same answer as an entry without a data object.
    return m_spans.value(i, { -1, 0 }).from;
}

int SPUSubtestDataTexts::length(int i) const
{
    return m_spans.value(i, { -1, 0 }).length;
}

QByteArray SPUSubtestDataTexts::text(int i) const
{
    const int start = from(i);
    // The null result tells a missing data object from an empty one, whose text is "{}".
    if (start < 0)
        return QByteArray();
    const QByteArray span = m_json.mid(start, length(i));
    QByteArray text;
    // When compacting reports failure, the bytes are returned as they stand in the source.
    return SPUJsonText::compact(span, &text) ? text : span;
}
