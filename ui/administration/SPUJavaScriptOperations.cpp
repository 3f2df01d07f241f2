#include "SPUJavaScriptOperations.h"

#include <QVariantMap>
#include <QWebFrame>

#include <cmath>
#include <limits>

namespace {

const char* const bridgeProperty = "spuBridgeObject";

double finiteNumber(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

int truncated(double value)
{
    if (!std::isfinite(value) || value <= double(std::numeric_limits<int>::min()) - 1.0
        || value >= double(std::numeric_limits<int>::max()) + 1.0)
        return 0;
    return static_cast<int>(value);
}

} // namespace

SPUJavaScriptOperations::SPUJavaScriptOperations(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("spuBridge"));
}

SPUJavaScriptOperations* SPUJavaScriptOperations::addToFrame(QWebFrame* frame, QObject* owner)
{
    if (!frame)
        return nullptr;
    // The previous bridge may be the sender of the call that led to this
    // reload, so it goes once control is back in the event loop.
    const QPointer<QObject> previous = frame->property(bridgeProperty).value<QPointer<QObject>>();
    if (previous)
        previous->deleteLater();
    auto* bridge = new SPUJavaScriptOperations(owner);
    frame->setProperty(bridgeProperty, QVariant::fromValue(QPointer<QObject>(bridge)));
    frame->addToJavaScriptWindowObject(QStringLiteral("spuBridge"), bridge);
    // showSubtest and showKey are also the names of signals taking an int;
    // the engine would pick the signal for a number and refuse a text as
    // ambiguous. The page's calls are therefore bound to the invokable
    // methods by their full signatures, so every argument passes through
    // timerPosition() and toIndex().
    frame->evaluateJavaScript(QStringLiteral(
        "(function (bridge) {"
        "  var five = function (name) { var f = bridge[name + '(QVariant,QVariant,QVariant,QVariant,QVariant)'];"
        "    return function (a, b, c, d, e) { f(a, b, c, d, e); }; };"
        "  var one = function (name) { var f = bridge[name + '(QVariant)'];"
        "    return function (a) { f(a); }; };"
        "  window.spuBridge = { timer: five('timer'), timerStart: five('timerStart'),"
        "    showSubtest: one('showSubtest'), showKey: one('showKey') };"
        "})(window.spuBridge);"));
    return bridge;
}

QPoint SPUJavaScriptOperations::timerPosition(const QVariant& rect)
{
    const QVariantMap map = rect.toMap();
    const double x = finiteNumber(map.value(QStringLiteral("x")));
    const double y = finiteNumber(map.value(QStringLiteral("y")));
    const double width = finiteNumber(map.value(QStringLiteral("width")));
    const double height = finiteNumber(map.value(QStringLiteral("height")));
    return QPoint(truncated(x + width * 0.5), truncated(y + height));
}

int SPUJavaScriptOperations::toIndex(const QVariant& value)
{
    return truncated(finiteNumber(value));
}

void SPUJavaScriptOperations::timer(QVariant index, QVariant timerValue, QVariant target, QVariant type, QVariant rect)
{
    emit showTimer(
        timerPosition(rect), toIndex(index), finiteNumber(timerValue), type.toString(), finiteNumber(target));
}

void SPUJavaScriptOperations::timerStart(QVariant index, QVariant, QVariant, QVariant, QVariant)
{
    emit startTimer(toIndex(index));
}

void SPUJavaScriptOperations::showSubtest(QVariant index)
{
    emit showSubtest(toIndex(index));
}

void SPUJavaScriptOperations::showKey(QVariant index)
{
    emit showKey(toIndex(index));
}
