/*
 * Paints a tab button and holds the settings the painting depends on. Each setter stores its value
 * and calls update(), so several changes in a row lead to one repaint. paintEvent() draws the
 * background, the text and the border lines first, then one arrow frame chosen from the enabled,
 * pressed and checked state, with spriteFrame() cutting it out of the pixmap.
 */
#include "QSPUTabBarButton.h"

#include "SPUColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionFocusRect>

QSPUTabBarButton::QSPUTabBarButton(QWidget* parent)
    : QPushButton(parent)
{
}

QSPUTabBarButton::~QSPUTabBarButton() = default;

QPixmap QSPUTabBarButton::stateArrow() const
{
    return m_stateArrow;
}

QPixmap QSPUTabBarButton::stateArrowDisabled() const
{
    return m_stateArrowDisabled;
}

QPixmap QSPUTabBarButton::stateArrowPressed() const
{
    return m_stateArrowPressed;
}

bool QSPUTabBarButton::rightSeparator() const
{
    return m_rightSeparator;
}

void QSPUTabBarButton::setStateArrow(QPixmap arg)
{
    m_stateArrow = arg;
    update();
}

void QSPUTabBarButton::setRightSeparator(bool arg)
{
    m_rightSeparator = arg;
    update();
}

void QSPUTabBarButton::setStateArrowDisabled(QPixmap arg)
{
    m_stateArrowDisabled = arg;
    update();
}

void QSPUTabBarButton::setStateArrowPressed(QPixmap arg)
{
    m_stateArrowPressed = arg;
    update();
}

// A sprite 40 pixels high gives rows 0 to 19 or 20 to 39. With an odd height the last row is not
// drawn.
QRect QSPUTabBarButton::spriteFrame(const QPixmap& sprite, bool lower)
{
    const int half = sprite.height() / 2;
    return QRect(0, lower ? half : 0, sprite.width(), half);
}

void QSPUTabBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area(0, 0, width(), height());
    const QPalette& pal = palette();

    painter.fillRect(area, pal.window());

    // The text sits right of the arrow, centred vertically on its tight box.
    const QFontMetrics metrics(font());
    // The text offset depends on the normal arrow alone, even when another sprite is drawn, so all
    // three should have the same width. An arrow 20 wide puts the text at 25.
    const int textX = (m_stateArrow.isNull() ? 0 : m_stateArrow.width()) + 5;
    // drawText() expects the baseline, so half the text box is added to the middle: height 31 and
    // a box of 10 give 15 + 5 = 20.
    const int baseline = (height() - 1) / 2 + metrics.tightBoundingRect(text()).height() / 2;
    painter.setFont(font());
    painter.setPen(pal.color(QPalette::ButtonText));
    painter.drawText(textX, baseline, text());

    painter.setPen(SPUColors::purple());
    painter.drawLine(0, 0, width(), 0);
    if (m_rightSeparator)
        painter.drawLine(width() - 1, 0, width() - 1, height());
    if (!isChecked())
        painter.drawLine(0, height() - 1, width(), height() - 1);

    // The pressed arrow takes precedence, and its early return leaves out the focus frame while
    // the button is held down.
    if (!m_stateArrowPressed.isNull() && isDown() && isEnabled()) {
        painter.drawPixmap(QPoint(0, 0), m_stateArrowPressed, spriteFrame(m_stateArrowPressed, isChecked()));
        return;
    }
    if (!m_stateArrow.isNull() && isEnabled()) {
        // A button that is not checkable has no closed state and shows the open frame all the
        // time.
        const bool open = isDown() || !isCheckable() || isChecked();
        painter.drawPixmap(QPoint(0, 0), m_stateArrow, spriteFrame(m_stateArrow, open));
    } else if (!m_stateArrowDisabled.isNull() && !isEnabled()) {
        // A disabled tab shows the closed frame even when it is checked.
        painter.drawPixmap(QPoint(0, 0), m_stateArrowDisabled, spriteFrame(m_stateArrowDisabled, false));
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = area.adjusted(2, 2, -2, -2);
        option.backgroundColor = pal.color(QPalette::Dark);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
