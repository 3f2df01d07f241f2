#pragma once

#include <QWebPage>

class QWebView;

// The page every web view of the program shows its content in: network
// access through the shared SPUNetworkAccessManager (local files of the data
// folder only), UTF-8 as the default text encoding, links outside the local
// file system delegated to the view's owner, and script messages sent to the
// debug log with their place only, never their text (a page's message may
// quote what the examiner entered).
class SPUWebPage : public QWebPage
{
    Q_OBJECT

public:
    explicit SPUWebPage(QObject* parent = nullptr);

    // Gives `view` a new SPUWebPage owned by the view and returns it.
    static SPUWebPage* attachTo(QWebView* view);

    // Number of script messages the page has reported so far.
    int consoleMessageCount() const;

protected:
    void javaScriptConsoleMessage(const QString& message, int lineNumber, const QString& sourceID) override;

private:
    int m_consoleMessages = 0;
};
