/*
 * Shared base for drawing the images: transparent canvases, painter setup, the two-frame sprite
 * layout, and outlines for text, rings and stars. newCanvas and prepare come first in any drawing,
 * and twoStateSprite runs both before calling back for each frame. The path functions only return
 * geometry, which the caller fills with its own brush, while drawStatusDisc paints directly and
 * leaves its last brush set on the painter.
 */
#include "imagegen.h"

#include <QtMath>

namespace {
// Text outlines are taken at a large size and scaled down, so the result does
// not depend on hinting or on the pixel grid of small sizes.
constexpr int referencePixelSize = 256;
} // namespace

QImage newCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Without this, the default pen would add a thin black outline to every filled shape.
    p.setPen(Qt::NoPen);
}

QImage twoStateSprite(int frameWidth, int frameHeight, const std::function<void(QPainter&, bool)>& drawFrame)
{
    QImage image = newCanvas(frameWidth, 2 * frameHeight);
    QPainter p(&image);
    prepare(p);
    for (bool lower : { false, true }) {
        // Save and restore keep the first frame's offset, clip and brush out of the second. The
        // clip is set after the translation, so it is in frame coordinates and stops one state
        // from spilling into the other.
        p.save();
        p.translate(0, lower ? frameHeight : 0);
        p.setClipRect(QRect(0, 0, frameWidth, frameHeight));
        drawFrame(p, lower);
        p.restore();
    }
    return image;
}

QPainterPath textPath(const QString& text, QFont::Weight weight, qreal pixelSize)
{
    QFont font(QStringLiteral("Open Sans"));
    font.setWeight(weight);
    font.setPixelSize(referencePixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferMatch));
    font.setKerning(true);

    QPainterPath path;
    path.addText(0, 0, font, text);
    const qreal scale = pixelSize / referencePixelSize;
    return QTransform::fromScale(scale, scale).map(path);
}

qreal pixelSizeForWidth(const QString& text, QFont::Weight weight, qreal width)
{
    const qreal inkWidth = textPath(text, weight, referencePixelSize).boundingRect().width();
    // Outlines scale linearly, so one measurement is enough: ink 512 wide at size 256 fits a width
    // of 100 at size 50. Text without ink gets the reference size, avoiding a division by zero.
    return inkWidth > 0 ? referencePixelSize * width / inkWidth : referencePixelSize;
}

QPainterPath centredOn(const QPainterPath& path, const QPointF& centre)
{
    return path.translated(centre - path.boundingRect().center());
}

QPainterPath ringPath(const QPointF& centre, qreal outerRadius, qreal innerRadius)
{
    QPainterPath ring;
    // The area inside both ellipses counts as outside, which leaves the hole; winding fill would
    // cover it.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(centre, outerRadius, outerRadius);
    ring.addEllipse(centre, innerRadius, innerRadius);
    return ring;
}

void drawStatusDisc(QPainter& p, const QPointF& centre, qreal radius, const QColor& fill, bool checked)
{
    // Rim and ring widths grow with the disc so that the big overview circles
    // and the small subtest buttons look alike.
    const qreal unit = radius / 20.0;

    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);

    if (!checked) {
        const qreal rim = qMax<qreal>(1.0, 1.0 * unit);
        p.setBrush(fill.darker(118));
        p.drawPath(ringPath(centre, radius, radius - rim));
        return;
    }

    const qreal rim = qMax<qreal>(1.5, 2.0 * unit);
    p.setBrush(fill.darker(145));
    p.drawPath(ringPath(centre, radius, radius - rim));

    // For radius 58, unit is 2.9, rim 5.8 and the gap 4.64, so the white ring runs from 47.56 in
    // to 43.79.
    const qreal ringOuter = radius - rim - qMax<qreal>(1.0, 1.6 * unit);
    const qreal ringWidth = qMax<qreal>(1.25, 1.3 * unit);
    p.setBrush(palette::white);
    p.drawPath(ringPath(centre, ringOuter, ringOuter - ringWidth));
}

QPainterPath starPath(const QPointF& centre, qreal outerRadius)
{
    // Inner radius of a regular pentagram.
    const qreal innerRadius = outerRadius * qSin(qDegreesToRadians(18.0)) / qSin(qDegreesToRadians(54.0));
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2 == 0) ? outerRadius : innerRadius;
        // Y grows downwards, so -90 degrees puts the first outer point at the top.
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        const QPointF point(centre.x() + r * qCos(angle), centre.y() + r * qSin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    return star;
}
