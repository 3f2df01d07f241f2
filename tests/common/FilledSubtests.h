#pragma once

// Subtest data as the sample battery's own pages make it: each test page is
// loaded into the real web engine, every item answered, the free-text items
// given `freeText` and the examiner's notes `notes`, and the page's data read
// back. Used by the protocol tests and the protocol benchmark.

#include "SPUSubTest.h"
#include "SPUTest.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>

namespace FilledSubtests {

inline const char* fillScript()
{
    return R"(
    (function (freeText, notes) {
        setChecking(true);
        var i, fields = document.querySelectorAll('.spu-item .spu-field');
        for (i = 0; i < fields.length; ++i) {
            var field = fields[i];
            field.value = field.className.indexOf('spu-number') >= 0 ? '1' :
                field.className.indexOf('spu-textarea') >= 0 ? freeText : 'odpověď';
            field.oninput();
        }
        var groups = document.querySelectorAll('.spu-points');
        for (i = 0; i < groups.length; ++i)
            groups[i].querySelector('button').click();
        var options = document.querySelectorAll('.spu-options');
        for (i = 0; i < options.length; ++i)
            (options[i].querySelector('.correct') || options[i].querySelector('button')).click();
        document.getElementById('notes').value = notes;
        document.getElementById('notes').oninput();
    })(%1, %2);)";
}

// The test page of subtest `id` in the basic variant.
inline QString testPage(const QString& subtestsFolder, int id)
{
    const QString two = QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0'));
    const QString variantPage = subtestsFolder + QStringLiteral("/main/") + two + QStringLiteral("a-main.html");
    if (QFile::exists(variantPage))
        return variantPage;
    return subtestsFolder + QStringLiteral("/main/") + two + QStringLiteral("-main.html");
}

// The page's data after answering everything; an empty map when the page
// did not load.
inline QVariantMap pageData(const QString& path, const QString& freeText, const QString& notes)
{
    QWebView view;
    view.resize(1000, 700);
    view.page()->setViewportSize(QSize(1000, 700));
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&view, &QWebView::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    view.load(QUrl::fromLocalFile(path));
    loop.exec();
    if (!loaded)
        return QVariantMap();
    auto literal = [](const QString& text) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{ text }).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    QWebFrame* frame = view.page()->mainFrame();
    frame->evaluateJavaScript(QString::fromUtf8(fillScript()).arg(literal(freeText), literal(notes)));
    return frame->evaluateJavaScript(QStringLiteral("getSubtestData();")).toMap();
}

// Fills all 15 subtests of `test`; false when a page gave no data.
inline bool fillAll(SPUTest* test, const QString& subtestsFolder, const QString& freeText, const QString& notes)
{
    for (int id = 1; id <= SPUTest::subTestCount(); ++id) {
        const QVariantMap data = pageData(testPage(subtestsFolder, id), freeText, notes);
        if (data.isEmpty())
            return false;
        test->subTest(id)->setData(data);
    }
    return true;
}

} // namespace FilledSubtests
