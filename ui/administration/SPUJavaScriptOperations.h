#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWebFrame;

// The object a content page reaches as "spuBridge". Pages call the four
// invokable methods with script values; each turns its arguments into plain
// values and emits the signal of the same name. The view that offers the
// bridge connects only the signals it needs, so on any other page a call has
// no effect.
//
// showSubtest and showKey are both an invokable method and a signal; connect
// the signals as qOverload<int>(&SPUJavaScriptOperations::showSubtest).
class SPUJavaScriptOperations : public QObject
{
    Q_OBJECT

public:
    explicit SPUJavaScriptOperations(QObject* parent = nullptr);

    // Offers a new bridge to `frame` under the name "spuBridge", owned by
    // `owner`. Call it from the frame's javaScriptWindowObjectCleared(): the
    // bridge offered before to the same frame is released, so reloading a
    // view does not pile up bridges.
    static SPUJavaScriptOperations* addToFrame(QWebFrame* frame, QObject* owner);

    // The bottom centre of a timer's rectangle {x, y, width, height} in view
    // pixels, each coordinate truncated to an integer; missing or non-numeric
    // members count as 0.
    static QPoint timerPosition(const QVariant& rect);
    // A page's number as an int, truncated; anything that is no finite
    // number, or lies outside the int range, gives 0.
    static int toIndex(const QVariant& value);

    Q_INVOKABLE void timer(QVariant index, QVariant timerValue, QVariant target, QVariant type, QVariant rect);
    Q_INVOKABLE void timerStart(QVariant index, QVariant timerValue, QVariant target, QVariant type, QVariant rect);
    Q_INVOKABLE void showSubtest(QVariant index);
    Q_INVOKABLE void showKey(QVariant index);

signals:
    void showTimer(QPoint pos, int index, double value, QString type, double target);
    void startTimer(int index);
    void showSubtest(int id);
    void showKey(int id);
};
