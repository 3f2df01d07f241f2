/*
 * Turns Qt values into pieces of script source; nothing is run here, each function just returns
 * the text. Strings pass through stringLiteral, objects through jsonArgument and doubles through
 * number before they reach a template, while ints go in directly because their digits need no
 * escaping. There is no shared state, so the functions can be called in any order. Some results
 * end in a semicolon and some do not, which matters to a caller that joins them to more script.
 */
#include "SPUPageScript.h"

#include <QJsonDocument>

#include <cmath>

namespace {

QString hexEscape(ushort unit)
{
    return QStringLiteral("\\u%1").arg(unit, 4, 16, QLatin1Char('0'));
}

} // namespace

// Walks the text by UTF-16 units and adds the surrounding quotes itself, so a template must not
// quote the result again. The text it's comes out as 'it\'s', and an empty text as ''.
QString SPUPageScript::stringLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        switch (u) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '<':
            out += QLatin1String("\\x3C");
            break;
        default:
            // A complete surrogate pair is copied as it stands, and the extra ++i steps over its
            // low half. Without that step the low half would be seen alone on the next round and
            // escaped a second time.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            } else if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029 || c.isSurrogate()) {
                // An unpaired surrogate has no form in UTF-8 page source.
                out += hexEscape(u);
            } else {
                out += c;
            }
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString SPUPageScript::jsonArgument(const QJsonObject& object)
{
    // The escapes put in below contain none of the characters still to be replaced, so the order
    // of the replacements does not matter and nothing is escaped twice.
    QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // The JSON writer leaves these raw inside strings; in script source the
    // separators end a line, and "</script", "<!--" or "<script" change how
    // HTML around the text reads a script element. Outside strings JSON has
    // none of these characters, so each is escaped wherever it stands.
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    json.replace(QLatin1Char('>'), QLatin1String("\\u003e"));
    json.replace(QLatin1Char('&'), QLatin1String("\\u0026"));
    return json;
}

QString SPUPageScript::number(double value)
{
    // The bound keeps the cast within the range of qint64, and below it a double holds whole
    // numbers exactly. 90.0 is written as 90.
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // NaN and the infinities would print as nan and inf, which are not script numbers, so 0 is
    // sent in their place.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Seventeen significant digits are enough to read the same double back; 2.5 stays 2.5.
    return QString::number(value, 'g', 17);
}

QString SPUPageScript::getSubtestData()
{
    return QStringLiteral("getSubtestData();");
}

QString SPUPageScript::setSubtestData(const QJsonObject& data)
{
    // Each template that takes a text or an object fills it with a single arg() call. A second
    // arg() would also replace a "%2" that happens to stand in the data.
    return QStringLiteral("setSubtestData(%1)").arg(jsonArgument(data));
}

QString SPUPageScript::setChecking()
{
    return QStringLiteral("setChecking(true);");
}

QString SPUPageScript::setCheckingReadOnly()
{
    return QStringLiteral("setChecking(true); setReadOnly(true);");
}

QString SPUPageScript::isAnyTimerRunning()
{
    return QStringLiteral("isAnyTimerRunning();");
}

QString SPUPageScript::stopAllTimers()
{
    return QStringLiteral("stopAllTimers();");
}

QString SPUPageScript::startTimer(int index)
{
    return QStringLiteral("startTimer(%1)").arg(index);
}

QString SPUPageScript::resetTimer(int index)
{
    return QStringLiteral("resetTimer(%1)").arg(index);
}

QString SPUPageScript::unpauseTimer(int index)
{
    return QStringLiteral("unpauseTimer(%1)").arg(index);
}

QString SPUPageScript::setValueOfTimer(int index, double seconds)
{
    // The first arg() fills %1 and the second %2; index 2 with 1.5 seconds gives
    // setValueOfTimer(2, 1.5).
    return QStringLiteral("setValueOfTimer(%1, %2)").arg(index).arg(number(seconds));
}

QString SPUPageScript::readyState()
{
    return QStringLiteral("document.readyState");
}

QString SPUPageScript::stopCurrentPlayer()
{
    return QStringLiteral("stopCurrentPlayer();");
}

QString SPUPageScript::scrollToQuestion(int question)
{
    // A location made of a fragment alone moves within the loaded page instead of loading another;
    // question 3 gives '#q3'.
    return QStringLiteral("window.location='#q%1';").arg(question);
}

QString SPUPageScript::setContent(const QString& html)
{
    // The breaks are taken out before the text is escaped; afterwards they would already be \r and
    // \n escapes that these two calls do not find.
    QString flat = html;
    flat.remove(QLatin1Char('\r'));
    flat.remove(QLatin1Char('\n'));
    // The literal already has its quotes: the call reads setContent('...').
    return QStringLiteral("setContent(%1)").arg(stringLiteral(flat));
}

QString SPUPageScript::fillWithTest(const QJsonObject& protocol)
{
    return QStringLiteral("fillWithTest(%1)").arg(jsonArgument(protocol));
}

// The same call as fillWithTest, but closed with a semicolon so that it stands as a full
// statement.
QString SPUPageScript::fillWithTestStatement(const QJsonObject& protocol)
{
    return QStringLiteral("fillWithTest(%1);").arg(jsonArgument(protocol));
}

QString SPUPageScript::getHTMLResultOfSubtest(int subtestId)
{
    return QStringLiteral("getHTMLResultOfSubtest(%1)").arg(subtestId);
}

QString SPUPageScript::zoomProtocol()
{
    return QStringLiteral("document.body.style.zoom = '140%';");
}

QString SPUPageScript::setVersion(const QString& version)
{
    return QStringLiteral("setVersion(%1); setProtocolDate();").arg(stringLiteral(version));
}

QString SPUPageScript::annonymize()
{
    return QStringLiteral("annonymize();");
}
