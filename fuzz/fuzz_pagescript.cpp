// The script text run in content pages, for any text and any object: a text
// becomes one string literal, written only with the escapes below and with
// surrogates only in pairs, that a script parser reads back as exactly that
// text; an object becomes JSON that is also a script expression and reads
// back as the same value as the plain JSON text of the object. Neither can
// end a line or contain "</".
//
// The input's bytes are read twice: as UTF-16 code units (so every unit,
// unpaired surrogates included, can occur) and as a JSON document.

#include "FuzzSupport.h"
#include "SPUPageScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool isLineTerminator(ushort unit)
{
    return unit == '\n' || unit == '\r' || unit == 0x2028 || unit == 0x2029;
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads `count` hex digits at `at`; -1 when they are not all there.
int hexNumber(const QString& text, int at, int count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hexValue(text.at(at + i));
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A script parser's reading of a single-quoted string literal that makes up
// all of `literal`, restricted to the escapes the builder may write: \\ \'
// \" \n \r \t \xHH \uHHHH. Legacy octal escapes, "\0", line continuations
// and identity escapes of other characters mean a builder fault and fail.
bool readLiteral(const QString& literal, QString* value)
{
    if (literal.size() < 2 || literal.front() != QLatin1Char('\''))
        return false;
    value->clear();
    int i = 1;
    while (true) {
        if (i >= literal.size())
            return false;
        const ushort unit = literal.at(i).unicode();
        if (unit == '\'') {
            ++i;
            break;
        }
        if (isLineTerminator(unit))
            return false;
        if (unit != '\\') {
            value->append(literal.at(i));
            ++i;
            continue;
        }
        if (++i >= literal.size())
            return false;
        const ushort escape = literal.at(i).unicode();
        ++i;
        switch (escape) {
        case '\\':
        case '\'':
        case '"':
            value->append(QChar(escape));
            break;
        case 'n':
            value->append(QLatin1Char('\n'));
            break;
        case 'r':
            value->append(QLatin1Char('\r'));
            break;
        case 't':
            value->append(QLatin1Char('\t'));
            break;
        case 'x':
        case 'u': {
            const int digits = escape == 'x' ? 2 : 4;
            const int code = hexNumber(literal, i, digits);
            if (code < 0)
                return false;
            value->append(QChar(ushort(code)));
            i += digits;
            break;
        }
        default:
            return false;
        }
    }
    return i == literal.size();
}

void checkLiteral(const QString& literal, const QString& text)
{
    for (int i = 0; i < literal.size(); ++i) {
        const QChar c = literal.at(i);
        const ushort unit = c.unicode();
        FUZZ_CHECK(!isLineTerminator(unit) && unit >= 0x20 && unit != 0x7f && unit != '<');
        // Surrogates only in pairs, so that the literal has a UTF-8 form.
        if (c.isHighSurrogate()) {
            FUZZ_CHECK(i + 1 < literal.size() && literal.at(i + 1).isLowSurrogate());
            ++i;
        } else {
            FUZZ_CHECK(!c.isLowSurrogate());
        }
    }
    QString read;
    FUZZ_CHECK(readLiteral(literal, &read));
    FUZZ_CHECK(read == text);
}

// `call` is `prefix`, one string literal of `text`, then `suffix`.
void checkCall(const QString& call, const QString& prefix, const QString& text, const QString& suffix)
{
    FUZZ_CHECK(call.startsWith(prefix) && call.endsWith(suffix));
    FUZZ_CHECK(call.size() >= prefix.size() + suffix.size());
    checkLiteral(call.mid(prefix.size(), call.size() - prefix.size() - suffix.size()), text);
}

// A JSON value as a strict reader sees it, kept in plain containers (the
// toolkit's JSON object mishandles keys with NUL characters, so it is no
// measure here, and neither is its reader, which drops a byte order mark at
// the start of a text without escapes).
struct JsonNode
{
    enum Kind { Null, False, True, Number, Text, Array, Object } kind = Null;
    double number = 0;
    QString text;
    std::vector<JsonNode> elements;
    std::vector<std::pair<QString, JsonNode>> members;

    bool operator==(const JsonNode& other) const
    {
        return kind == other.kind && number == other.number && text == other.text && elements == other.elements
            && members == other.members;
    }
};

// Reads `text` as a script engine's JSON grammar does (RFC 8259, on UTF-16
// code units as script source is), without leniency.
class ReferenceJson
{
public:
    explicit ReferenceJson(const QString& text)
        : m_text(text)
    {
    }

    bool read(JsonNode* node)
    {
        skipSpace();
        if (!readValue(node, 0))
            return false;
        skipSpace();
        return m_at == m_text.size();
    }

private:
    ushort peek() const { return m_at < m_text.size() ? m_text.at(m_at).unicode() : 0xffff; }

    void skipSpace()
    {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
            ++m_at;
    }

    bool readWord(const char* word)
    {
        for (const char* c = word; *c; ++c, ++m_at) {
            if (peek() != ushort(*c))
                return false;
        }
        return true;
    }

    bool readValue(JsonNode* node, int depth)
    {
        if (depth > 1000)
            return false;
        switch (peek()) {
        case '{':
            node->kind = JsonNode::Object;
            return readMembers(node, depth);
        case '[':
            node->kind = JsonNode::Array;
            return readElements(node, depth);
        case '"':
            node->kind = JsonNode::Text;
            return readString(&node->text);
        case 't':
            node->kind = JsonNode::True;
            return readWord("true");
        case 'f':
            node->kind = JsonNode::False;
            return readWord("false");
        case 'n':
            node->kind = JsonNode::Null;
            return readWord("null");
        default:
            node->kind = JsonNode::Number;
            return readNumber(&node->number);
        }
    }

    bool readMembers(JsonNode* node, int depth)
    {
        ++m_at;
        skipSpace();
        if (peek() == '}') {
            ++m_at;
            return true;
        }
        while (true) {
            skipSpace();
            std::pair<QString, JsonNode> member;
            if (!readString(&member.first))
                return false;
            skipSpace();
            if (peek() != ':')
                return false;
            ++m_at;
            skipSpace();
            if (!readValue(&member.second, depth + 1))
                return false;
            node->members.push_back(std::move(member));
            skipSpace();
            if (peek() == '}') {
                ++m_at;
                return true;
            }
            if (peek() != ',')
                return false;
            ++m_at;
        }
    }

    bool readElements(JsonNode* node, int depth)
    {
        ++m_at;
        skipSpace();
        if (peek() == ']') {
            ++m_at;
            return true;
        }
        while (true) {
            skipSpace();
            JsonNode element;
            if (!readValue(&element, depth + 1))
                return false;
            node->elements.push_back(std::move(element));
            skipSpace();
            if (peek() == ']') {
                ++m_at;
                return true;
            }
            if (peek() != ',')
                return false;
            ++m_at;
        }
    }

    bool readString(QString* text)
    {
        if (peek() != '"')
            return false;
        ++m_at;
        text->clear();
        while (true) {
            if (m_at >= m_text.size())
                return false;
            const ushort unit = m_text.at(m_at++).unicode();
            if (unit == '"')
                return true;
            if (unit < 0x20)
                return false;
            if (unit != '\\') {
                text->append(QChar(unit));
                continue;
            }
            const ushort escape = peek();
            ++m_at;
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                text->append(QChar(escape));
                break;
            case 'b':
                text->append(QLatin1Char('\b'));
                break;
            case 'f':
                text->append(QLatin1Char('\f'));
                break;
            case 'n':
                text->append(QLatin1Char('\n'));
                break;
            case 'r':
                text->append(QLatin1Char('\r'));
                break;
            case 't':
                text->append(QLatin1Char('\t'));
                break;
            case 'u': {
                const int code = hexNumber(m_text, m_at, 4);
                if (code < 0)
                    return false;
                text->append(QChar(ushort(code)));
                m_at += 4;
                break;
            }
            default:
                return false;
            }
        }
    }

    bool readNumber(double* number)
    {
        const int start = m_at;
        const auto digits = [this] {
            const int first = m_at;
            while (peek() >= '0' && peek() <= '9')
                ++m_at;
            return m_at > first;
        };
        if (peek() == '-')
            ++m_at;
        if (peek() == '0')
            ++m_at;
        else if (!digits())
            return false;
        if (peek() == '.') {
            ++m_at;
            if (!digits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_at;
            if (peek() == '+' || peek() == '-')
                ++m_at;
            if (!digits())
                return false;
        }
        *number = std::strtod(m_text.mid(start, m_at - start).toLatin1().constData(), nullptr);
        return true;
    }

    const QString& m_text;
    int m_at = 0;
};

QJsonValue toQt(const JsonNode& node)
{
    switch (node.kind) {
    case JsonNode::Null:
        return QJsonValue(QJsonValue::Null);
    case JsonNode::False:
        return false;
    case JsonNode::True:
        return true;
    case JsonNode::Number:
        return node.number;
    case JsonNode::Text:
        return node.text;
    case JsonNode::Array: {
        QJsonArray array;
        for (const JsonNode& element : node.elements)
            array.append(toQt(element));
        return array;
    }
    case JsonNode::Object:
        break;
    }
    QJsonObject object;
    for (const auto& member : node.members)
        object.insert(member.first, toQt(member.second));
    return object;
}

void checkJson(const QString& argument, const QJsonObject& object)
{
    for (const QChar c : argument)
        FUZZ_CHECK(!isLineTerminator(c.unicode()));
    FUZZ_CHECK(!argument.contains(QLatin1String("</")));
    // The same value as the plain JSON writer's text.
    JsonNode read;
    FUZZ_CHECK(ReferenceJson(argument).read(&read));
    JsonNode plain;
    FUZZ_CHECK(ReferenceJson(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))).read(&plain));
    FUZZ_CHECK(read == plain);

    FUZZ_CHECK(SPUPageScript::setSubtestData(object) == QStringLiteral("setSubtestData(%1)").arg(argument));
    FUZZ_CHECK(SPUPageScript::fillWithTest(object) == QStringLiteral("fillWithTest(%1)").arg(argument));
    FUZZ_CHECK(SPUPageScript::fillWithTestStatement(object) == QStringLiteral("fillWithTest(%1);").arg(argument));
}

void checkNumber(double value)
{
    const QString text = SPUPageScript::number(value);
    static const QRegularExpression numeral(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?(e[+-]?[0-9]+)?$"));
    FUZZ_CHECK(numeral.match(text).hasMatch());
    const double read = std::strtod(text.toLatin1().constData(), nullptr);
    if (!std::isfinite(value))
        FUZZ_CHECK(text == QLatin1String("0"));
    else
        FUZZ_CHECK(read == value);
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15)
        FUZZ_CHECK(!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')));
    FUZZ_CHECK(SPUPageScript::setValueOfTimer(7, value) == QStringLiteral("setValueOfTimer(7, %1)").arg(text));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text;
    text.reserve(int(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(ushort(data[i] | (data[i + 1] << 8))));

    checkLiteral(SPUPageScript::stringLiteral(text), text);
    checkCall(
        SPUPageScript::setVersion(text), QStringLiteral("setVersion("), text, QStringLiteral("); setProtocolDate();"));
    QString flat = text;
    flat.remove(QLatin1Char('\r'));
    flat.remove(QLatin1Char('\n'));
    checkCall(SPUPageScript::setContent(text), QStringLiteral("setContent("), flat, QStringLiteral(")"));

    QJsonObject object;
    object.insert(QStringLiteral("text"), text);
    object.insert(text, 1);
    checkJson(SPUPageScript::jsonArgument(object), object);
    // The input as a JSON object; read here with the strict reader, since
    // the toolkit's one leaks on duplicate keys, and every leak check that
    // sets off slows the fuzzer down several times.
    JsonNode document;
    if (ReferenceJson(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size))).read(&document)
        && document.kind == JsonNode::Object) {
        const QJsonObject object = toQt(document).toObject();
        checkJson(SPUPageScript::jsonArgument(object), object);
    }

    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        checkNumber(value);
    }
    return 0;
}
