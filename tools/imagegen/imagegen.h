// Shared declarations of the image generator: the colour palette, drawing
// helpers and the functions that draw the individual images.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QVector>

#include <functional>

namespace palette {
const QColor purple(119, 38, 163);
const QColor lightPurple(241, 236, 245);
const QColor translucentPurple(119, 38, 163, 127);
const QColor green(58, 135, 10);
const QColor yellow(237, 188, 38);
const QColor red(168, 34, 27);
const QColor blue(28, 72, 219);
const QColor grey(160, 160, 160);
const QColor white(255, 255, 255);
} // namespace palette

// ---------------------------------------------------------------------------
// Drawing helpers (canvas.cpp)
// ---------------------------------------------------------------------------

// A fully transparent premultiplied ARGB image.
QImage newCanvas(int width, int height);

// Sets the render hints every image is drawn with.
void prepare(QPainter& p);

// Draws a two-state sprite: the normal look in the upper half and the
// pressed / checked look in the lower half, each frame being frameWidth x
// frameHeight. The callback paints one frame at (0,0).
QImage twoStateSprite(int frameWidth, int frameHeight, const std::function<void(QPainter&, bool)>& drawFrame);

// Outline of a line of text in Open Sans of the given weight and pixel size,
// with the left end of its baseline at (0,0). Kerning is applied.
QPainterPath textPath(const QString& text, QFont::Weight weight, qreal pixelSize);

// Pixel size at which the text fits the given width (measured by its ink).
qreal pixelSizeForWidth(const QString& text, QFont::Weight weight, qreal width);

// Moves a path so that its ink bounding box is centred on the point.
QPainterPath centredOn(const QPainterPath& path, const QPointF& centre);

// A filled disc with a darker rim; the checked look has a thicker rim and a
// white ring inside.
void drawStatusDisc(QPainter& p, const QPointF& centre, qreal radius, const QColor& fill, bool checked);

// A ring (annulus) between two radii.
QPainterPath ringPath(const QPointF& centre, qreal outerRadius, qreal innerRadius);

// Five-pointed star with one point upwards.
QPainterPath starPath(const QPointF& centre, qreal outerRadius);

// ---------------------------------------------------------------------------
// Buttons and small icons (buttons.cpp)
// ---------------------------------------------------------------------------
QImage bigCircle(const QColor& colour);
QImage questButton(const QColor& colour);
QImage questMenuButton();
QImage soundBadge(const QColor& colour);
QImage protocolButton();
QImage infoButton();
QImage trashButton();
enum class TriangleState { Normal, Pressed, Disabled };
QImage stateTriangle(TriangleState state);
QImage statusDot(const QColor& colour);
QImage recordIcon();
QImage pauseIcon();
QImage playIcon();
QImage stopIcon();
QImage pdfIcon(bool enabled);

// ---------------------------------------------------------------------------
// Logos and the application icon (logos.cpp)
// ---------------------------------------------------------------------------
QImage mainLogo();
QImage navbarLogo();
QImage ombrilLogo();
QImage euLogo();
QImage appIcon(int size);
