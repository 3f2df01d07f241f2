#pragma once

#include <QWebView>

// The web view of a subtest's test page. It reports mouse presses on the
// page (not on its vertical scroll bar) through clicked() while its
// click-notification flag is set.
class SPUWebView : public QWebView
{
    Q_OBJECT

public:
    explicit SPUWebView(QWidget* parent = nullptr);

    bool clickNotification() const;
    void setClickNotification(bool on);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_clickNotification = false;
};
