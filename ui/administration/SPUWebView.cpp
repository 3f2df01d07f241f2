/*
 * Lets the page handle mouse presses as usual and, on request, also tells the owner about them.
 */
#include "SPUWebView.h"

#include <QMouseEvent>
#include <QWebFrame>

SPUWebView::SPUWebView(QWidget* parent)
    : QWebView(parent)
{
}

bool SPUWebView::clickNotification() const
{
    return m_clickNotification;
}

void SPUWebView::setClickNotification(bool on)
{
    m_clickNotification = on;
}

void SPUWebView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    // The page's own handling comes first, before any receiver of clicked() reacts.
    QWebView::mousePressEvent(event);
    if (!m_clickNotification)
        return;
    if (page()->mainFrame()->scrollBarGeometry(Qt::Vertical).contains(pos))
        return;
    emit clicked();
}
