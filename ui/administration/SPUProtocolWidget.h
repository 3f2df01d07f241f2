#pragma once

#include <QWidget>

class QWebView;

// Page 3 of the main window's stack. Protocols and documents are opened in the
// desktop's PDF application, so the main window never shows this page; it
// exists so the page numbers stay as they are.
class SPUProtocolWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPUProtocolWidget(QWidget* parent = nullptr);

    QWebView* webView() const;

private:
    QWebView* m_webView;
};
