#pragma once

#include <QByteArray>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Small steps over JSON text shared by the readers of data files: white
// space between tokens, strings, and the text without that white space.
namespace SPUJsonText {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Copies the string whose opening quote is at `at` to `*out` and moves
// `*out` past it; answers the byte after the closing quote, or null when
// the text ends first. Writes up to 16 bytes ahead of what it copies.
inline const char* copyString(const char* at, const char* end, char** out)
{
    char* o = *out;
    *o++ = *at++;
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
        const unsigned mask
            = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash))));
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
inline const char* skipSpaceRun(const char* at, const char* end)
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

// `json` without the white space between its tokens, into `compact`. False
// (and `compact` untouched) where dropping the space could join two tokens
// into one ("1 2", "- 1"): such a text is no JSON, and must not become JSON.
bool compact(const QByteArray& json, QByteArray* compact);

} // namespace SPUJsonText
