#pragma once

#include <QJsonObject>
#include <QString>

// The one place that builds the script text the program runs in content
// pages. Every call the program makes into a page has one function here,
// with the page's exact function name and punctuation. Values never go into
// script text by plain concatenation: texts become escaped string literals
// and objects compact JSON that cannot end a string or a script element, so
// a name or a note typed by an examiner can never run as script.
class SPUPageScript
{
public:
    // A single-quoted script string literal whose value is exactly `text`.
    // Escapes backslashes, both quotes, line breaks, tabs, other control
    // characters, U+2028 and U+2029, unpaired surrogates, and '<' (so
    // "</script>" cannot occur).
    static QString stringLiteral(const QString& text);
    // `object` as compact JSON that is also a valid script expression, safe
    // inside a script element too: U+2028, U+2029, '<', '>' and '&' are
    // written as \u escapes.
    static QString jsonArgument(const QJsonObject& object);
    // A number in its shortest plain form: whole numbers without a fraction
    // or exponent.
    static QString number(double value);

    // Test pages.
    static QString getSubtestData();
    static QString setSubtestData(const QJsonObject& data);
    static QString setChecking();
    static QString setCheckingReadOnly();
    static QString isAnyTimerRunning();
    static QString stopAllTimers();
    static QString startTimer(int index);
    static QString resetTimer(int index);
    static QString unpauseTimer(int index);
    static QString setValueOfTimer(int index, double seconds);
    // "complete" once the document and everything it loads has arrived.
    static QString readyState();

    // Instructions, key and interim-results pages.
    static QString stopCurrentPlayer();
    static QString scrollToQuestion(int question);
    // The HTML with its line breaks removed, handed over as a string literal.
    static QString setContent(const QString& html);

    // The protocol page.
    static QString fillWithTest(const QJsonObject& protocol);
    static QString fillWithTestStatement(const QJsonObject& protocol);
    static QString getHTMLResultOfSubtest(int subtestId);
    static QString zoomProtocol();
    static QString setVersion(const QString& version);
    static QString annonymize();
};
