#include "imagegen.h"

#include <QPainterPathStroker>
#include <QtMath>

namespace {

// --- The Korvan mark: an open book with four status dots rising above it ------

struct MarkLook
{
    QColor leftPage;
    QColor rightPage;
    // Draws a ring of this colour around each dot (for dark backgrounds).
    QColor dotRing = Qt::transparent;
};

struct MarkShapes
{
    QPainterPath leftPage;
    QPainterPath rightPage;
    QVector<QPointF> dotCentres;
    qreal dotRadius = 0;
    QRectF bounds;
};

// The mark in its own units (about 100 wide). The compact variant, for small
// sizes, has bigger dots and a wider spine so that it stays legible.
MarkShapes markShapes(bool compact)
{
    MarkShapes shapes;

    const qreal spine = compact ? 45.0 : 46.5;
    QPainterPath left(QPointF(spine, 58.0));
    left.quadTo(28.0, 46.0, 4.0, 50.0);
    left.lineTo(4.0, 86.0);
    left.quadTo(28.0, 82.0, spine, 94.0);
    left.closeSubpath();
    shapes.leftPage = left;
    shapes.rightPage = QTransform(-1, 0, 0, 1, 100, 0).map(left);

    const QPointF arcCentre(50.0, compact ? 63.0 : 67.0);
    const qreal arcRadius = compact ? 44.0 : 45.0;
    shapes.dotRadius = compact ? 10.0 : 8.0;
    const QVector<qreal> angles
        = compact ? QVector<qreal>{ 146.0, 109.0, 71.0, 34.0 } : QVector<qreal>{ 142.0, 108.0, 72.0, 38.0 };
    for (qreal angle : angles) {
        const qreal a = qDegreesToRadians(angle);
        shapes.dotCentres.append(QPointF(arcCentre.x() + arcRadius * qCos(a), arcCentre.y() - arcRadius * qSin(a)));
    }

    QRectF bounds = shapes.leftPage.boundingRect().united(shapes.rightPage.boundingRect());
    for (const QPointF& c : shapes.dotCentres)
        bounds = bounds.united(
            QRectF(c.x() - shapes.dotRadius, c.y() - shapes.dotRadius, 2 * shapes.dotRadius, 2 * shapes.dotRadius));
    shapes.bounds = bounds;
    return shapes;
}

// Draws the mark scaled to fit the box, centred in it. Returns the rectangle
// the mark actually covers.
QRectF drawMark(QPainter& p, const QRectF& box, const MarkLook& look, bool compact = false)
{
    const MarkShapes shapes = markShapes(compact);
    const qreal scale = qMin(box.width() / shapes.bounds.width(), box.height() / shapes.bounds.height());
    const QSizeF size = shapes.bounds.size() * scale;
    const QPointF origin(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2);

    p.save();
    p.translate(origin);
    p.scale(scale, scale);
    p.translate(-shapes.bounds.topLeft());
    p.setPen(Qt::NoPen);

    p.setBrush(look.leftPage);
    p.drawPath(shapes.leftPage);
    p.setBrush(look.rightPage);
    p.drawPath(shapes.rightPage);

    const QColor dotColours[] = { palette::red, palette::yellow, palette::green, palette::blue };
    for (int i = 0; i < shapes.dotCentres.size(); ++i) {
        const QPointF c = shapes.dotCentres.at(i);
        if (look.dotRing.alpha() > 0) {
            p.setBrush(look.dotRing);
            p.drawEllipse(c, shapes.dotRadius + 2.5, shapes.dotRadius + 2.5);
        }
        p.setBrush(dotColours[i]);
        p.drawEllipse(c, shapes.dotRadius, shapes.dotRadius);
    }
    p.restore();
    return QRectF(origin, size);
}

const MarkLook markOnLight = { palette::purple, QColor(160, 102, 192) };

// Grey with a hint of the purple, for small lines of text on white.
const QColor subtitleGrey(104, 94, 112);

// Fills a text path whose ink starts at x and whose baseline is at y.
void drawText(QPainter& p, const QPainterPath& text, qreal x, qreal baseline, const QColor& colour)
{
    p.setBrush(colour);
    p.drawPath(text.translated(x - text.boundingRect().left(), baseline));
}

// --- Ombril: an umbrella over the name -------------------------------------------

const QColor ombrilTeal(0, 118, 126);
const QColor ombrilLightTeal(64, 170, 170);
const QColor ombrilDark(22, 66, 76);
const QColor ombrilGrey(96, 108, 114);

void drawUmbrella(QPainter& p, const QRectF& box)
{
    // Drawn in 100 x 100 units.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 100.0, box.height() / 100.0);
    p.setPen(Qt::NoPen);

    const qreal rim = 54.0;
    const QPointF tip(50.0, 12.0);
    QPainterPath canopy(QPointF(4.0, rim));
    canopy.cubicTo(4.0, 28.0, 26.0, 12.0, 50.0, 12.0);
    canopy.cubicTo(74.0, 12.0, 96.0, 28.0, 96.0, rim);
    // Scalloped lower edge, from right to left.
    const int scallops = 4;
    const qreal step = 92.0 / scallops;
    for (int i = 0; i < scallops; ++i) {
        const qreal x0 = 96.0 - i * step;
        canopy.quadTo(x0 - step / 2, rim - 9.0, x0 - step, rim);
    }
    canopy.closeSubpath();

    p.setBrush(ombrilTeal);
    p.drawPath(canopy);

    // Every other panel lighter, bounded by curved ribs from the tip.
    p.save();
    p.setClipPath(canopy);
    p.setBrush(ombrilLightTeal);
    auto rib = [&](QPainterPath& path, qreal x, bool fromTip) {
        const QPointF bottom(x, rim);
        const QPointF control(50.0 + (x - 50.0) * 1.08, 22.0);
        if (fromTip)
            path.quadTo(control, bottom);
        else
            path.quadTo(control, tip);
    };
    for (int panel : { 1, 3 }) {
        const qreal xa = 4.0 + panel * step;
        const qreal xb = xa + step;
        QPainterPath path(tip);
        rib(path, xa, true);
        path.lineTo(xb, rim);
        rib(path, xb, false);
        path.closeSubpath();
        p.drawPath(path);
    }
    p.restore();

    // Finial, shaft and the hooked handle.
    QPainterPathStroker stroker;
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setWidth(5.5);
    QPainterPath shaft(QPointF(50.0, rim - 4.0));
    shaft.lineTo(50.0, 82.0);
    shaft.arcTo(QRectF(34.0, 74.0, 16.0, 16.0), 0.0, -180.0);
    p.setBrush(ombrilGrey);
    p.drawPath(stroker.createStroke(shaft));
    stroker.setWidth(4.5);
    QPainterPath finial(QPointF(50.0, 12.0));
    finial.lineTo(50.0, 6.0);
    p.setBrush(ombrilTeal);
    p.drawPath(stroker.createStroke(finial));
    p.restore();
}

// --- The EU emblem -------------------------------------------------------------------------

const QColor euBlue(0, 51, 153);
const QColor euYellow(255, 204, 0);
const QColor euText(16, 32, 76);

void drawEuFlag(QPainter& p, const QRectF& flag)
{
    p.setPen(Qt::NoPen);
    p.setBrush(euBlue);
    p.drawRect(flag);
    // Twelve upright stars on a circle of a third of the flag height; each
    // star's outer radius is an eighteenth of the height.
    const qreal circle = flag.height() / 3.0;
    const qreal star = flag.height() / 18.0;
    p.setBrush(euYellow);
    for (int i = 0; i < 12; ++i) {
        const qreal a = qDegreesToRadians(30.0 * i);
        const QPointF c(flag.center().x() + circle * qSin(a), flag.center().y() - circle * qCos(a));
        p.drawPath(starPath(c, star));
    }
}

QImage iconImage(int size, bool withDotRings)
{
    QImage image = newCanvas(size, size);
    QPainter p(&image);
    prepare(p);
    const qreal s = size;
    p.setBrush(palette::purple);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.22, s * 0.22);
    MarkLook look = { palette::white, palette::lightPurple };
    if (withDotRings)
        look.dotRing = palette::white;
    const qreal inset = size <= 16 ? 1.5 : s * 0.14;
    drawMark(p, QRectF(inset, inset, s - 2 * inset, s - 2 * inset), look, size < 48);
    return image;
}

} // namespace

QImage mainLogo()
{
    const int width = 330;
    const int height = 110;
    QImage image = newCanvas(width, height);
    QPainter p(&image);
    prepare(p);

    const QRectF mark = drawMark(p, QRectF(6, 10, 88, 90), markOnLight);

    const QString subtitle = QStringLiteral("Diagnostika specifických poruch učení");
    const qreal left = mark.right() + 14;
    const qreal column = width - 6 - left;

    const QPainterPath name = textPath(QStringLiteral("Korvan"), QFont::ExtraBold,
        pixelSizeForWidth(QStringLiteral("Korvan"), QFont::ExtraBold, column));
    const QPainterPath sub = textPath(subtitle, QFont::DemiBold, pixelSizeForWidth(subtitle, QFont::DemiBold, column));

    // Name and subtitle as one block, centred on the mark.
    const QRectF nameInk = name.boundingRect();
    const QRectF subInk = sub.boundingRect();
    const qreal gap = 9;
    const qreal blockHeight = nameInk.height() + gap + subInk.height();
    const qreal top = mark.center().y() - blockHeight / 2;
    const qreal nameBaseline = top - nameInk.top();
    const qreal subBaseline = top + nameInk.height() + gap - subInk.top();

    drawText(p, name, left, nameBaseline, palette::purple);
    drawText(p, sub, left + 1, subBaseline, subtitleGrey);
    return image;
}

QImage navbarLogo()
{
    QImage image = newCanvas(96, 25);
    QPainter p(&image);
    prepare(p);
    const QRectF mark = drawMark(p, QRectF(0.5, 1.0, 27, 23), markOnLight, true);
    const qreal left = mark.right() + 3.5;
    const QString word = QStringLiteral("Korvan");
    const QPainterPath name = textPath(word, QFont::ExtraBold, pixelSizeForWidth(word, QFont::ExtraBold, 95.5 - left));
    const QRectF ink = name.boundingRect();
    drawText(p, name, left, mark.bottom() - ink.bottom() - 0.5, palette::purple);
    return image;
}

QImage ombrilLogo()
{
    const int width = 220;
    const int height = 60;
    QImage image = newCanvas(width, height);
    QPainter p(&image);
    prepare(p);

    drawUmbrella(p, QRectF(3, 5, 50, 50));

    // The name with the kind of service in two lines below it.
    const qreal left = 62;
    const QPainterPath name = textPath(QStringLiteral("Ombril"), QFont::Bold, 29);
    const QPainterPath sub1 = textPath(QStringLiteral("pedagogicko-psychologické"), QFont::Normal, 10.5);
    const QPainterPath sub2 = textPath(QStringLiteral("poradenství"), QFont::Normal, 10.5);
    drawText(p, name, left, 27, ombrilDark);
    drawText(p, sub1, left + 0.5, 41, ombrilGrey);
    drawText(p, sub2, left + 0.5, 53, ombrilGrey);
    return image;
}

QImage euLogo()
{
    const int width = 220;
    const int height = 60;
    QImage image = newCanvas(width, height);
    QPainter p(&image);
    prepare(p);

    const QRectF flag(4, 6, 72, 48);
    drawEuFlag(p, flag);

    const QString first = QStringLiteral("Spolufinancováno");
    const QString second = QStringLiteral("Evropskou unií");
    const qreal left = flag.right() + 10;
    const qreal size = qMin<qreal>(17.0, pixelSizeForWidth(first, QFont::DemiBold, width - 4 - left));
    const QPainterPath line1 = textPath(first, QFont::DemiBold, size);
    const QPainterPath line2 = textPath(second, QFont::DemiBold, size);
    // Two lines centred on the flag, by cap height of the first and baseline
    // of the second.
    const qreal capHeight = size * 0.714;
    const qreal lineStep = size * 1.3;
    const qreal firstBaseline = flag.center().y() - (lineStep - capHeight) / 2;
    drawText(p, line1, left, firstBaseline, euText);
    drawText(p, line2, left, firstBaseline + lineStep, euText);
    return image;
}

QImage appIcon(int size)
{
    return iconImage(size, size >= 48);
}
