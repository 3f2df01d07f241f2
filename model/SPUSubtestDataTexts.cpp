#include "SPUSubtestDataTexts.h"

#include <QJsonObject>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>
#include <memory>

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
        ++m_at;
        while (m_at < m_end) {
            if (*m_at == '"') {
                ++m_at;
                return true;
            }
            if (*m_at == '\\' && m_end - m_at < 2)
                return false;
            m_at += *m_at == '\\' ? 2 : 1;
        }
        return false;
    }

    bool take(char c)
    {
        skipSpace();
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }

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

    // Steps over one value. With `out`, writes the value's text there
    // without the white space outside strings and moves `out` past it; the
    // room there must be as long as the rest of the text.
    bool value(char** out)
    {
        skipSpace();
        if (m_at >= m_end)
            return false;
        const char* const start = m_at;
        if (*m_at == '"') {
            if (!string())
                return false;
        } else if (*m_at == '{' || *m_at == '[') {
            if (out)
                return copyContainer(out);
            if (!skipContainer())
                return false;
        } else {
            while (m_at < m_end && !isSpace(*m_at) && *m_at != ',' && *m_at != '}' && *m_at != ']')
                ++m_at;
            if (m_at == start)
                return false;
        }
        if (out) {
            std::memcpy(*out, start, size_t(m_at - start));
            *out += m_at - start;
        }
        return true;
    }

    // Walks the members of an object whose '{' was taken, handing each key to
    // `member`, which must step over the value.
    template <typename Member> bool members(Member member)
    {
        if (take('}'))
            return true;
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
        int depth = 0;
        while (m_at < m_end) {
            const char c = *m_at++;
            if (c == '"') {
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

    // Copies a container, dropping white space outside strings. Written for
    // the indented form the program writes: runs of space are skipped many
    // bytes at a time, strings are found and copied whole, and only the few
    // bytes between them are looked at one by one.
    bool copyContainer(char** out)
    {
        // Locals only: a member would be reloaded after every byte written.
        char* o = *out;
        const char* at = m_at;
        const char* const end = m_end;
        int depth = 0;
        while (at < end) {
            const char c = *at;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                at = skipSpaceRun(at + 1, end);
            } else if (c == '"') {
                at = copyString(at, end, &o);
                if (!at) {
                    m_at = end;
                    return false;
                }
            } else {
                *o++ = c;
                ++at;
                if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0) {
                        m_at = at;
                        *out = o;
                        return true;
                    }
                }
            }
        }
        m_at = at;
        return false;
    }

    // Copies the string whose opening quote is at `at` to `*out` and moves
    // `*out` past it; answers the byte after the closing quote, or null when
    // the text ends first. Writes up to 16 bytes ahead of what it copies.
    static const char* copyString(const char* at, const char* end, char** out)
    {
        char* o = *out;
        *o++ = *at++;
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        while (end - at >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
            const unsigned mask = unsigned(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash))));
            if (mask == 0) {
                at += 16;
                o += 16;
                continue;
            }
            const int k = __builtin_ctz(mask);
            if (at[k] == '"') {
                *out = o + k + 1;
                return at + k + 1;
            }
            // An escape: the backslash and the byte after it.
            if (end - at < k + 2)
                return nullptr;
            o[k + 1] = at[k + 1];
            at += k + 2;
            o += k + 2;
        }
#endif
        while (at < end) {
            const char c = *at++;
            *o++ = c;
            if (c == '"') {
                *out = o;
                return at;
            }
            if (c == '\\') {
                if (at >= end)
                    return nullptr;
                *o++ = *at++;
            }
        }
        return nullptr;
    }

    // The first byte from `at` on that is not white space.
    static const char* skipSpaceRun(const char* at, const char* end)
    {
#ifdef __SSE2__
        const __m128i space = _mm_set1_epi8(' ');
        while (end - at >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space))) ^ 0xFFFFu;
            if (mask != 0) {
                at += __builtin_ctz(mask);
                break;
            }
            at += 16;
        }
#endif
        while (at < end && isSpace(*at))
            ++at;
        return at;
    }

    const char* m_at;
    const char* m_end;
};

bool isKey(const char* name, int length, const char* key)
{
    return length == int(std::strlen(key)) && std::memcmp(name, key, size_t(length)) == 0;
}

} // namespace

bool SPUSubtestDataTexts::cut(const QByteArray& json)
{
    m_texts.clear();
    Walk walk(json.constData(), json.constData() + json.size());
    // The text of one value is gathered here and copied out at its exact
    // size, so no text keeps spare room.
    const std::unique_ptr<char[]> scratch(new char[size_t(json.size()) + 16]);
    bool seenSubTests = false;
    auto entry = [&]() {
        if (!walk.take('{')) {
            m_texts.append(QByteArray());
            return walk.value(nullptr);
        }
        bool seenData = false;
        QByteArray text;
        const bool ok = walk.members([&](const char* name, int length) {
            if (!isKey(name, length, "data"))
                return walk.value(nullptr);
            if (seenData)
                return false;
            seenData = true;
            if (!walk.peek('{'))
                return walk.value(nullptr);
            char* end = scratch.get();
            if (!walk.value(&end))
                return false;
            text = QByteArray(scratch.get(), int(end - scratch.get()));
            return true;
        });
        m_texts.append(text);
        return ok;
    };
    const bool ok = walk.take('{') && walk.members([&](const char* name, int length) {
        if (!isKey(name, length, "subTests"))
            return walk.value(nullptr);
        if (seenSubTests)
            return false;
        seenSubTests = true;
        if (!walk.take('['))
            return walk.value(nullptr);
        return walk.elements(entry);
    });
    walk.skipSpace();
    if (!ok || !walk.atEnd()) {
        m_texts.clear();
        return false;
    }
    return true;
}

bool SPUSubtestDataTexts::matches(const QJsonArray& entries) const
{
    if (entries.size() != m_texts.size())
        return false;
    for (int i = 0; i < m_texts.size(); ++i) {
        const QJsonValue entry = entries.at(i);
        const bool hasData = entry.isObject() && entry.toObject().value(QLatin1String("data")).isObject();
        if (hasData == m_texts.at(i).isNull())
            return false;
    }
    return true;
}

int SPUSubtestDataTexts::count() const
{
    return m_texts.size();
}

QByteArray SPUSubtestDataTexts::text(int i) const
{
    return m_texts.value(i);
}
