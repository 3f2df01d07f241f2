/*
 * Builds a page that is one web view filling the whole widget, with the program's own page class
 * attached and an empty document loaded.
 */
#include "SPUProtocolWidget.h"

#include "SPUWebPage.h"

#include <QVBoxLayout>
#include <QWebSettings>
#include <QWebView>

SPUProtocolWidget::SPUProtocolWidget(QWidget* parent)
    : QWidget(parent)
    , m_webView(new QWebView(this))
{
    setObjectName(QStringLiteral("SPUProtocolWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView->setObjectName(QStringLiteral("webView"));
    // The page is attached before the first address is set, so that load already goes through it.
    SPUWebPage::attachTo(m_webView);
    m_webView->settings()->setAttribute(QWebSettings::PluginsEnabled, true);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    m_webView->setUrl(QUrl(QStringLiteral("about:blank")));
    layout->addWidget(m_webView);
}

QWebView* SPUProtocolWidget::webView() const
{
    return m_webView;
}
