#include "imagegen.h"

#include <QPainterPathStroker>

namespace {

// A shape with slightly rounded corners: the path united with its own
// outline, so that it can be filled in one pass (which keeps translucent
// colours even).
QPainterPath roundedShape(const QPainterPath& shape, qreal rounding)
{
    QPainterPathStroker stroker;
    stroker.setWidth(rounding);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    return shape.united(stroker.createStroke(shape)).simplified();
}

// The outline of a stroked path as a fillable shape.
QPainterPath strokeShape(
    const QPainterPath& path, qreal width, Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(path);
}

QPainterPath line(const QPointF& from, const QPointF& to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// --- Glyphs of the small round buttons in table rows (25 x 25 frame) ---------

// Strokes lie on pixel centres and are 1.2 px wide, so that straight lines
// stay sharp at this small size.
constexpr qreal glyphStroke = 1.2;

QPainterPath protocolGlyph()
{
    // A sheet with a folded corner and three lines of text.
    QPainterPath glyph;
    const QPainterPath sheet = polygon({ { 8.5, 5.5 }, { 13.5, 5.5 }, { 16.5, 8.5 }, { 16.5, 19.5 }, { 8.5, 19.5 } });
    glyph.addPath(strokeShape(sheet, glyphStroke, Qt::FlatCap, Qt::MiterJoin));
    QPainterPath fold(QPointF(13.5, 5.5));
    fold.lineTo(13.5, 8.5);
    fold.lineTo(16.5, 8.5);
    glyph.addPath(strokeShape(fold, glyphStroke, Qt::FlatCap, Qt::MiterJoin));
    glyph.addPath(strokeShape(line({ 10.0, 11.5 }, { 15.0, 11.5 }), glyphStroke, Qt::FlatCap));
    glyph.addPath(strokeShape(line({ 10.0, 13.5 }, { 15.0, 13.5 }), glyphStroke, Qt::FlatCap));
    glyph.addPath(strokeShape(line({ 10.0, 15.5 }, { 15.0, 15.5 }), glyphStroke, Qt::FlatCap));
    glyph.addPath(strokeShape(line({ 10.0, 17.5 }, { 13.0, 17.5 }), glyphStroke, Qt::FlatCap));
    return glyph.simplified();
}

QPainterPath infoGlyph()
{
    // A lower-case "i" with a serif on top and a foot.
    QPainterPath glyph;
    glyph.addEllipse(QPointF(12.5, 6.9), 1.75, 1.75);
    QPainterPath stem;
    stem.addRect(QRectF(11.0, 10.0, 3.0, 8.0));
    stem.addRect(QRectF(10.0, 10.0, 1.5, 1.0));
    stem.addRect(QRectF(10.0, 17.0, 5.0, 1.0));
    glyph.addPath(stem.simplified());
    return glyph.simplified();
}

QPainterPath trashGlyph()
{
    QPainterPath glyph;
    // Lid with its handle.
    glyph.addRect(QRectF(7.0, 7.0, 11.0, 2.0));
    QPainterPath handle(QPointF(10.5, 7.0));
    handle.lineTo(10.5, 5.5);
    handle.lineTo(14.5, 5.5);
    handle.lineTo(14.5, 7.0);
    glyph.addPath(strokeShape(handle, glyphStroke, Qt::FlatCap, Qt::MiterJoin));
    // Tapered can with two grooves.
    QPainterPath can(QPointF(8.6, 10.0));
    can.lineTo(9.5, 19.5);
    can.lineTo(15.5, 19.5);
    can.lineTo(16.4, 10.0);
    glyph.addPath(strokeShape(can, glyphStroke, Qt::FlatCap, Qt::MiterJoin));
    for (qreal x : { 11.5, 13.5 })
        glyph.addPath(strokeShape(line({ x, 12.0 }, { x, 17.5 }), glyphStroke, Qt::FlatCap));
    return glyph.simplified();
}

QImage rowButton(const QPainterPath& glyph)
{
    return twoStateSprite(25, 25, [&](QPainter& p, bool pressed) {
        const QPointF centre(12.5, 12.5);
        if (pressed) {
            p.setBrush(palette::purple);
            p.drawEllipse(centre, 11.5, 11.5);
            p.setBrush(palette::white);
        } else {
            p.setBrush(palette::white);
            p.drawEllipse(centre, 11.5, 11.5);
            p.setBrush(palette::translucentPurple);
            p.drawPath(ringPath(centre, 11.5, 10.5));
            p.setBrush(palette::purple);
        }
        p.drawPath(glyph);
    });
}

// --- Loudspeaker of the sound badge (19 x 19) ----------------------------------

QPainterPath speakerGlyph()
{
    QPainterPath glyph;
    glyph.addPath(roundedShape(
        polygon({ { 4.3, 7.7 }, { 6.3, 7.7 }, { 8.9, 5.2 }, { 8.9, 13.8 }, { 6.3, 11.3 }, { 4.3, 11.3 } }), 0.6));
    const QPointF origin(8.7, 9.5);
    for (qreal r : { 2.9, 5.4 }) {
        QPainterPath arc;
        const QRectF box(origin.x() - r, origin.y() - r, 2 * r, 2 * r);
        arc.arcMoveTo(box, 46);
        arc.arcTo(box, 46, -92);
        glyph.addPath(strokeShape(arc, 1.2));
    }
    return glyph.simplified();
}

// --- Recorder glyphs (24 x 16) -------------------------------------------------

QImage recorderIcon(const std::function<void(QPainter&)>& draw)
{
    QImage image = newCanvas(24, 16);
    QPainter p(&image);
    prepare(p);
    draw(p);
    return image;
}

// --- Tiny pixel letters for the PDF band -----------------------------------------

// A 3 x 5 pixel letter, one string per row.
struct PixelLetter
{
    const char* rows[5];
};

const PixelLetter letterP = { { "###", "#.#", "###", "#..", "#.." } };
const PixelLetter letterD = { { "##.", "#.#", "#.#", "#.#", "##." } };
const PixelLetter letterF = { { "###", "#..", "##.", "#..", "#.." } };

void drawPixelLetters(
    QPainter& p, const QPoint& origin, std::initializer_list<PixelLetter> letters, const QColor& colour)
{
    int x = origin.x();
    for (const PixelLetter& letter : letters) {
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column)
                if (letter.rows[row][column] == '#')
                    p.fillRect(QRect(x + column, origin.y() + row, 1, 1), colour);
        x += 4;
    }
}

} // namespace

// --- Overview and administration circles ------------------------------------------

QImage bigCircle(const QColor& colour)
{
    return twoStateSprite(
        130, 130, [&](QPainter& p, bool checked) { drawStatusDisc(p, QPointF(65, 65), 58, colour, checked); });
}

QImage questButton(const QColor& colour)
{
    return twoStateSprite(
        45, 45, [&](QPainter& p, bool checked) { drawStatusDisc(p, QPointF(22.5, 22.5), 20.5, colour, checked); });
}

QImage questMenuButton()
{
    QPainterPath glyph;
    // Rows on whole pixels so the 2 px lines stay sharp.
    for (qreal y : { 16.0, 22.0, 28.0 }) {
        glyph.addEllipse(QPointF(14.6, y), 1.6, 1.6);
        glyph.addPath(strokeShape(line({ 19.0, y }, { 30.6, y }), 2.0));
    }
    return twoStateSprite(45, 45, [&](QPainter& p, bool checked) {
        drawStatusDisc(p, QPointF(22.5, 22.5), 20.5, palette::purple, checked);
        p.setBrush(palette::white);
        p.drawPath(glyph);
    });
}

QImage soundBadge(const QColor& colour)
{
    QImage image = newCanvas(19, 19);
    QPainter p(&image);
    prepare(p);
    const QPointF centre(9.5, 9.5);
    p.setBrush(palette::white);
    p.drawEllipse(centre, 9.0, 9.0);
    p.setBrush(colour);
    p.drawPath(ringPath(centre, 9.0, 7.9));
    p.drawPath(speakerGlyph());
    return image;
}

// --- Table row buttons ---------------------------------------------------------------

QImage protocolButton()
{
    return rowButton(protocolGlyph());
}

QImage infoButton()
{
    return rowButton(infoGlyph());
}

QImage trashButton()
{
    return rowButton(trashGlyph());
}

// --- Tab state arrow -----------------------------------------------------------------------

QImage stateTriangle(TriangleState state)
{
    QColor colour = palette::purple;
    if (state == TriangleState::Pressed)
        colour = palette::purple.darker(160);
    else if (state == TriangleState::Disabled)
        colour = palette::translucentPurple;

    // An equilateral triangle with slightly rounded corners, about 10 px
    // across. Its flat side lies on a pixel edge so that it stays sharp; the
    // extent is centred in the frame.
    const qreal rounding = 1.2;
    const qreal side = 8.8;
    const qreal height = side * 0.8660254;
    const qreal base = 12.5 - (height + rounding) / 2 + rounding / 2;
    const qreal flat = qRound(base - rounding / 2) + rounding / 2;
    const QPainterPath right = roundedShape(
        polygon({ { flat, 12.5 - side / 2 }, { flat + height, 12.5 }, { flat, 12.5 + side / 2 } }), rounding);
    const QPainterPath down = roundedShape(
        polygon({ { 12.5 - side / 2, flat }, { 12.5 + side / 2, flat }, { 12.5, flat + height } }), rounding);

    return twoStateSprite(25, 25, [&](QPainter& p, bool open) {
        p.setBrush(colour);
        p.drawPath(open ? down : right);
    });
}

// --- Status dots --------------------------------------------------------------------------------

QImage statusDot(const QColor& colour)
{
    QImage image = newCanvas(12, 12);
    QPainter p(&image);
    prepare(p);
    const QPointF centre(6, 6);
    p.setBrush(colour);
    p.drawEllipse(centre, 5.5, 5.5);
    p.setBrush(colour.darker(130));
    p.drawPath(ringPath(centre, 5.5, 4.6));
    return image;
}

// --- Recorder ------------------------------------------------------------------------------------

QImage recordIcon()
{
    return recorderIcon([](QPainter& p) {
        p.setBrush(palette::red);
        p.drawEllipse(QPointF(12, 8), 5.0, 5.0);
    });
}

QImage pauseIcon()
{
    return recorderIcon([](QPainter& p) {
        p.setBrush(palette::purple);
        p.drawRoundedRect(QRectF(8, 3, 3, 10), 0.6, 0.6);
        p.drawRoundedRect(QRectF(13, 3, 3, 10), 0.6, 0.6);
    });
}

QImage playIcon()
{
    return recorderIcon([](QPainter& p) {
        p.setBrush(palette::purple);
        p.drawPath(roundedShape(polygon({ { 8.5, 3.5 }, { 16.3, 8.0 }, { 8.5, 12.5 } }), 1.0));
    });
}

QImage stopIcon()
{
    return recorderIcon([](QPainter& p) {
        p.setBrush(palette::purple);
        p.drawRoundedRect(QRectF(7, 3, 10, 10), 1.6, 1.6);
    });
}

// --- PDF menu icon -----------------------------------------------------------------------------

QImage pdfIcon(bool enabled)
{
    QImage image = newCanvas(16, 16);
    QPainter p(&image);
    prepare(p);

    const QColor outline = enabled ? QColor(130, 130, 130) : QColor(185, 185, 185);
    const QColor band = enabled ? palette::red : palette::grey;
    const QColor lines = enabled ? palette::grey : QColor(205, 205, 205);

    // Sheet with a folded top right corner.
    const QPainterPath sheet = polygon({ { 2.5, 0.5 }, { 10.5, 0.5 }, { 13.5, 3.5 }, { 13.5, 15.5 }, { 2.5, 15.5 } });
    p.setBrush(palette::white);
    p.drawPath(sheet);
    p.setBrush(outline);
    p.drawPath(strokeShape(sheet, 1.0, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(QColor(232, 232, 232));
    p.drawPath(polygon({ { 10.5, 0.5 }, { 10.5, 3.5 }, { 13.5, 3.5 } }));
    p.setBrush(outline);
    QPainterPath fold(QPointF(10.5, 0.5));
    fold.lineTo(10.5, 3.5);
    fold.lineTo(13.5, 3.5);
    p.drawPath(strokeShape(fold, 1.0, Qt::FlatCap, Qt::MiterJoin));

    // Two lines of text above the band.
    p.fillRect(QRect(4, 3, 5, 1), lines);
    p.fillRect(QRect(4, 5, 7, 1), lines);

    // The band reaching over the left edge of the sheet, with "PDF" in it.
    p.fillRect(QRect(1, 7, 13, 7), band);
    drawPixelLetters(p, QPoint(2, 8), { letterP, letterD, letterF }, palette::white);
    return image;
}
