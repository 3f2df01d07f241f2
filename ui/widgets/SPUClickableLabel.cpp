#include "SPUClickableLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

SPUClickableLabel::SPUClickableLabel(QWidget* parent)
    : QLabel(parent)
{
}

void SPUClickableLabel::mousePressEvent(QMouseEvent* event)
{
    // The label's own handler leaves the event to the parent (and to links in
    // rich text); the press counts as a click whatever the button.
    QLabel::mousePressEvent(event);
    emit clicked();
}

void SPUClickableLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Space:
        emit clicked();
        break;
    default:
        // Swallowed: the label has no key handling of its own.
        break;
    }
    event->accept();
}

void SPUClickableLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;

    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Dark);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
