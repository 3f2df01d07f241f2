/*
 * Configures one web page with shared network access and link handling, and cuts each script
 * message down to an error kind, a file name and a line number before it is logged.
 */
#include "SPUWebPage.h"

#include "SPUNetworkAccessManager.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QWebSettings>
#include <QWebView>

namespace {

// Only the kind of a script error ("TypeError") is logged, never its text.
QString messageKind(const QString& message)
{
    // Anchored at the start: "TypeError: x is null" gives "TypeError", while "Uncaught TypeError"
    // does not match and is logged as "message".
    static const QRegularExpression kind(QStringLiteral("^([A-Z][A-Za-z]*Error)\\b"));
    const QRegularExpressionMatch match = kind.match(message);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("message");
}

QString sourceName(const QString& sourceID)
{
    const QUrl url(sourceID);
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    const QString name = QFileInfo(path).fileName();
    // A source without a file part, such as a URL ending in a slash, counts as inline too.
    return name.isEmpty() || name == QLatin1String("undefined") ? QStringLiteral("(inline)") : name;
}

} // namespace

SPUWebPage::SPUWebPage(QObject* parent)
    : QWebPage(parent)
{
    setNetworkAccessManager(SPUNetworkAccessManager::shared());
    settings()->setDefaultTextEncoding(QStringLiteral("utf-8"));
    setLinkDelegationPolicy(QWebPage::DelegateExternalLinks);
}

SPUWebPage* SPUWebPage::attachTo(QWebView* view)
{
    auto* page = new SPUWebPage(view);
    view->setPage(page);
    return page;
}

int SPUWebPage::consoleMessageCount() const
{
    return m_consoleMessages;
}

void SPUWebPage::javaScriptConsoleMessage(const QString& message, int lineNumber, const QString& sourceID)
{
    ++m_consoleMessages;
    qDebug().noquote()
        << QStringLiteral("Page script %1 at %2:%3").arg(messageKind(message), sourceName(sourceID)).arg(lineNumber);
}
