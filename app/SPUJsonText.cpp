#include "SPUJsonText.h"

namespace {

// A byte that may belong to a number or a literal (true, false, null), or
// that no JSON token holds outside a string.
bool isBare(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+'
        || c == '-' || u >= 0x80 || u < 0x20;
}

} // namespace

bool SPUJsonText::compact(const QByteArray& json, QByteArray* compact)
{
    // Room for the writes ahead of copyString.
    QByteArray out(json.size() + 16, Qt::Uninitialized);
    char* const begin = out.data();
    char* o = begin;
    const char* at = json.constData();
    const char* const end = at + json.size();
    while (at < end) {
        const char c = *at;
        if (isSpace(c)) {
            const char* next = skipSpaceRun(at + 1, end);
            if (o > begin && next < end && isBare(o[-1]) && isBare(*next))
                return false;
            at = next;
        } else if (c == '"') {
            at = copyString(at, end, &o);
            if (!at)
                return false;
        } else {
            *o++ = c;
            ++at;
        }
    }
    out.resize(int(o - begin));
    // The text may be kept: no spare room.
    out.squeeze();
    *compact = out;
    return true;
}
