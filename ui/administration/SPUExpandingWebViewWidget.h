#pragma once

#include <QUrl>
#include <QWidget>

class QWebView;

namespace Ui {
class SPUExpandingWebViewWidget;
}

// A pane of the subtest workspace: a web view with a purple line below it
// that shows one content page (instructions, key or interim results) and
// runs script calls in it. Links to documents outside the local file system
// open in the desktop's default handler; local links navigate in the view.
class SPUExpandingWebViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPUExpandingWebViewWidget(QWidget* parent = nullptr);
    ~SPUExpandingWebViewWidget() override;

    // Loads `url`; an empty address shows a blank page.
    void load(QUrl url);
    // Runs `script` in the main frame; the result is not used.
    void evaluateScript(QString script);

    QWebView* webView() const;

private slots:
    void onLinkClicked(QUrl url);

private:
    Ui::SPUExpandingWebViewWidget* ui;
};
