/*
 * Paints a push button from two-look sprites and keeps a normalized value in step with how the
 * button is operated. For a checkable button the value follows the checked state, through the
 * clicked() connection or the setters; for a non-checkable one the mouse handlers drive it, 1 on
 * press and 0 on release. The setters store what they are given, and the paint handler reads the
 * stored state afresh on each repaint. The background sprite should be set before the button is
 * laid out or shown, since both the size and the label depend on it.
 */
#include "SPUCirclePushButton.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {
// Height of the light grey bars that join neighbouring buttons into a line.
constexpr int barHeight = 10;
} // namespace

SPUCirclePushButton::SPUCirclePushButton(QWidget* parent)
    : QPushButton(parent)
{
    // Connected before any caller can connect, so with direct connections the normalized value is
    // already up to date when other slots of clicked() run.
    connect(this, &QAbstractButton::clicked, this, &SPUCirclePushButton::checkValue);
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(true);
}

void SPUCirclePushButton::setBackGroundBitmap(const QPixmap& bitmap)
{
    m_backGroundBitmap = bitmap;
    // The two looks are stacked, so a 60 x 120 sprite gives a 60 x 60 button.
    const QSize size(bitmap.width(), bitmap.height() / 2);
    resize(size);
    setFixedSize(size);
    update();
}

void SPUCirclePushButton::setSpeakerBitmap(const QPixmap& bitmap)
{
    m_speakerBitmap = bitmap;
}

void SPUCirclePushButton::setOverlayBitmap(const QPixmap& bitmap)
{
    m_overlayBitmap = bitmap;
}

void SPUCirclePushButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void SPUCirclePushButton::setTriState(bool triState)
{
    m_triState = triState;
    // Passing false later does not make the button checkable again; the caller has to do that.
    if (triState)
        setCheckable(false);
    update();
}

void SPUCirclePushButton::setAutoOverlayActivation(bool autoOverlayActivation)
{
    m_autoOverlayActivation = autoOverlayActivation;
    update();
}

void SPUCirclePushButton::setLeftLine(bool leftLine)
{
    m_leftLine = leftLine;
    update();
}

void SPUCirclePushButton::setRightLine(bool rightLine)
{
    m_rightLine = rightLine;
    update();
}

void SPUCirclePushButton::setDefaultNormalizedValue(double value)
{
    m_defaultNormalizedValue = value;
}

void SPUCirclePushButton::setActive(bool active)
{
    m_active = active;
    update();
}

void SPUCirclePushButton::setDisableValueChange(bool disableValueChange)
{
    m_disableValueChange = disableValueChange;
}

void SPUCirclePushButton::setNormalizedValue(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (isCheckable()) {
        // The given value is stored before the checked state is set, so setCheckedState() compares
        // against it. Given 0.3, the value becomes 1 and the signal goes out; given exactly 1,
        // nothing differs and no normalizedValueChanged() is emitted.
        const double before = m_normalizedValue;
        m_normalizedValue = value;
        setCheckedState(value != 0.0);
        if (value != before)
            update();
    } else if (value != m_normalizedValue) {
        m_normalizedValue = value;
        update();
    }
}

void SPUCirclePushButton::setCheckedState(bool checked)
{
    setChecked(checked);
    const double before = m_normalizedValue;
    if (isCheckable())
        m_normalizedValue = checked ? 1.0 : 0.0;
    if (m_normalizedValue != before) {
        update();
        emit normalizedValueChanged(m_normalizedValue);
    }
}

void SPUCirclePushButton::checkValue()
{
    if (!isCheckable())
        return;
    const double value = isChecked() ? 1.0 : 0.0;
    if (value != m_normalizedValue) {
        m_normalizedValue = value;
        update();
        emit normalizedValueChanged(m_normalizedValue);
    }
}

// Emits even when the value is unchanged, unlike setCheckedState() and checkValue().
void SPUCirclePushButton::changeValue(double value)
{
    m_normalizedValue = value;
    update();
    emit normalizedValueChanged(value);
}

QSize SPUCirclePushButton::sizeHint() const
{
    // A button with a bar asks for half a width more: a sprite 60 wide gives a hint of 90.
    const double factor = (m_leftLine || m_rightLine) ? 1.5 : 1.0;
    return QSize(static_cast<int>(m_backGroundBitmap.width() * factor), m_backGroundBitmap.height() / 2);
}

void SPUCirclePushButton::mousePressEvent(QMouseEvent* event)
{
    // Only the left button operates the button; any other press is consumed
    // here without reaching the base class or the parent.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The base class never sees this press, so the button does not go down and no click follows.
    if (m_disableValueChange) {
        changeValue(0.0);
        event->accept();
        return;
    }
    if (!isCheckable()) {
        // Flipped before the value is reported, so listeners and the repaint meet the new overlay
        // state.
        if (m_autoOverlayActivation)
            m_active = !m_active;
        changeValue(1.0);
    }
    // The base class sets the down state, which picks the pressed look, and later turns the
    // release into a click.
    QPushButton::mousePressEvent(event);
}

void SPUCirclePushButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The value returns to 0 before the base class emits clicked().
    if (!isCheckable())
        changeValue(0.0);
    QPushButton::mouseReleaseEvent(event);
}

QPixmap SPUCirclePushButton::sprite(const QString& path)
{
    // The pixmap cache is shared by the whole application, so the prefix keeps these keys apart
    // from others. An entry the cache has dropped for space is loaded again.
    const QString key = QStringLiteral("SPUCirclePushButton:") + path;
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

void SPUCirclePushButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    const int w = width();
    const int h = height();

    const QString label = text();
    // A label wider than seven tenths of the circle (a count in the
    // thousands) is drawn in a smaller size of the font, so that it stays
    // inside the ring of a checked circle.
    QFont labelFont = font();
    QFontMetrics metrics(labelFont);
    const int circleWidth = m_backGroundBitmap.isNull() ? w : std::min(w, m_backGroundBitmap.width());
    const int room = circleWidth * 7 / 10;
    const int naturalWidth = metrics.horizontalAdvance(label);
    if (room > 0 && naturalWidth > room) {
        // A font sized in points reports a pixel size of -1, hence the two branches. With a circle
        // 60 wide the room is 42, so a label 56 wide at 20 pixels shrinks to 20 * 42 / 56 = 15.
        if (labelFont.pixelSize() > 0)
            labelFont.setPixelSize(std::max(1, labelFont.pixelSize() * room / naturalWidth));
        else
            labelFont.setPointSizeF(std::max(1.0, labelFont.pointSizeF() * room / naturalWidth));
        metrics = QFontMetrics(labelFont);
    }
    const int textWidth = metrics.horizontalAdvance(label);
    // The height of the glyphs actually drawn, not of the font's line, so that digits sit in the
    // visual middle. drawText() takes the left end of the baseline: at height 60 and text height
    // 10 it lies at 29 + 5 = 34.
    const int textHeight = metrics.tightBoundingRect(label).height();
    const QPoint baseline((w - 1) / 2 - textWidth / 2, (h - 1) / 2 + textHeight / 2);

    if (!m_backGroundBitmap.isNull()) {
        // The bars come first, so the sprite covers them in the middle.
        const int barTop = (h - barHeight) / 2;
        if (m_leftLine)
            painter.fillRect(0, barTop, w / 2, barHeight, QColor(Qt::lightGray));
        if (m_rightLine)
            painter.fillRect(w / 2, barTop, w / 2, barHeight, QColor(Qt::lightGray));

        const int half = m_backGroundBitmap.height() / 2;
        // A checkable button keeps its look while held and changes it once the click toggles it.
        const bool lowerHalf = isCheckable() ? isChecked() : isDown();
        painter.drawPixmap(0, 0, m_backGroundBitmap, 0, lowerHalf ? half : 0, m_backGroundBitmap.width(), half);

        if (!isCheckable() && !m_overlayBitmap.isNull()) {
            const int overlayHalf = m_overlayBitmap.height() / 2;
            painter.drawPixmap(
                0, 0, m_overlayBitmap, 0, m_active ? overlayHalf : 0, m_overlayBitmap.width(), overlayHalf);
        }

        if (!label.isEmpty()) {
            painter.setFont(labelFont);
            painter.setPen(palette().color(QPalette::ButtonText));
            painter.drawText(baseline, label);
        }
    }

    if (!m_speakerBitmap.isNull())
        painter.drawPixmap(w - m_speakerBitmap.width(), 0, m_speakerBitmap);

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(QPalette::Dark);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
