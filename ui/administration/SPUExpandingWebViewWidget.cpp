/*
 * Wraps the web view of the generated form, giving it an SPUWebPage whose linkClicked signal leads
 * to the desktop's handler.
 */
#include "SPUExpandingWebViewWidget.h"

#include "SPUWebPage.h"
#include "ui_SPUExpandingWebViewWidget.h"

#include <QDesktopServices>
#include <QWebFrame>
#include <QWebView>

SPUExpandingWebViewWidget::SPUExpandingWebViewWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SPUExpandingWebViewWidget)
{
    ui->setupUi(this);
    SPUWebPage* page = SPUWebPage::attachTo(ui->webView);
    ui->webView->setContextMenuPolicy(Qt::NoContextMenu);
    ui->webView->setUrl(QUrl(QStringLiteral("about:blank")));
    connect(page, &QWebPage::linkClicked, this, &SPUExpandingWebViewWidget::onLinkClicked);
}

SPUExpandingWebViewWidget::~SPUExpandingWebViewWidget()
{
    // Frees only the struct of pointers; the widgets are children of this one and go with it.
    delete ui;
}

void SPUExpandingWebViewWidget::load(QUrl url)
{
    ui->webView->load(url.isEmpty() ? QUrl(QStringLiteral("about:blank")) : url);
}

void SPUExpandingWebViewWidget::evaluateScript(QString script)
{
    // Loading is asynchronous, so a script run straight after load() may still reach the previous
    // page.
    ui->webView->page()->mainFrame()->evaluateJavaScript(script);
}

QWebView* SPUExpandingWebViewWidget::webView() const
{
    return ui->webView;
}

void SPUExpandingWebViewWidget::onLinkClicked(QUrl url)
{
    QDesktopServices::openUrl(url);
}
