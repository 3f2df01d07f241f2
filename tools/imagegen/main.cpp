// Draws every image the program uses and writes them into one directory.
//
//   QT_QPA_PLATFORM=offscreen imagegen <outdir>
//
// All images are drawn with QPainter from code; the only input are the Open
// Sans font files, so the output is the same on every run.

#include "imagegen.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageWriter>
#include <QtEndian>

#include <cstdio>
#include <utility>

namespace {

const char* const fontDirectory = "/usr/share/fonts/truetype/open-sans/";
const char* const fontFiles[]
    = { "OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf", "OpenSans-ExtraBold.ttf" };

// Messages go to stderr with the program's name in front. The function only reports, so the caller
// must set its own failure flag or exit code.
void complain(const QString& message)
{
    std::fprintf(stderr, "imagegen: %s\n", qPrintable(message));
}

// A font that fails to load does not end the loop, so one run names every font that is missing.
// main() stops on false before drawing anything, because text would otherwise be drawn in a
// substitute font.
bool loadFonts()
{
    bool ok = true;
    for (const char* file : fontFiles) {
        const QString path = QString::fromLatin1(fontDirectory) + QString::fromLatin1(file);
        // addApplicationFont() returns an id from 0 upwards, or -1 when the file cannot be read as
        // a font.
        if (QFontDatabase::addApplicationFont(path) < 0) {
            complain(QStringLiteral("cannot load font %1").arg(path));
            ok = false;
        }
    }
    return ok;
}

// Encodes one image as a single-image ICO with Qt's ico writer.
QByteArray encodeIco(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    // The empty array returned on failure is shorter than the 22 bytes joinIcoFiles() asks for, so
    // one failed image makes the whole join fail.
    if (!writer.write(image))
        return QByteArray();
    return buffer.data();
}

// Qt's ico writer leaves the padding at the end of each row of the AND mask
// uninitialised. Clearing it keeps the icon file the same on every run.
void clearMaskPadding(QByteArray& dib)
{
    // Only a 40-byte info header with 32 bits per pixel (the field at offset 14) is handled. Image
    // data of another kind is left as it is.
    const int infoSize = 40;
    if (dib.size() < infoSize || qFromLittleEndian<quint32>(dib.constData()) != quint32(infoSize)
        || qFromLittleEndian<quint16>(dib.constData() + 14) != 32)
        return;
    const qint32 width = qFromLittleEndian<qint32>(dib.constData() + 4);
    // The height in an icon's bitmap header counts the colour rows and the mask rows together: a
    // 48 pixel icon stores 96.
    const qint32 height = qFromLittleEndian<qint32>(dib.constData() + 8) / 2;
    if (width <= 0 || height <= 0)
        return;
    // The mask follows the colour pixels, which take 4 bytes each and so need no row padding.
    const qint64 maskStart = infoSize + qint64(width) * height * 4;
    // The mask has one bit per pixel and its rows are padded to whole 32-bit words. A width of 48
    // gives (48 + 31) / 32 * 4 = 8 bytes per row, of which (48 + 7) / 8 = 6 are used.
    const int maskRow = (width + 31) / 32 * 4;
    const int usedBytes = (width + 7) / 8;
    // A mask that would run past the end of the data is not touched, so the loop below stays
    // inside the array.
    if (maskStart + qint64(maskRow) * height > dib.size())
        return;
    for (qint32 row = 0; row < height; ++row) {
        char* bits = dib.data() + maskStart + qint64(row) * maskRow;
        // The leftmost pixel is the highest bit, so the unused bits are the low ones. With a width
        // of 20, 20 % 8 is 4 and the mask 0xf0 keeps the upper four bits. Widths divisible by 8
        // have no partly used byte.
        if (width % 8 != 0)
            bits[usedBytes - 1] = char(uchar(bits[usedBytes - 1]) & uchar(0xff << (8 - width % 8)));
        for (int i = usedBytes; i < maskRow; ++i)
            bits[i] = 0;
    }
}

// Qt's ico writer stores one image per file. The single-image files are
// joined here into one icon directory: header, one 16-byte entry per image,
// then the image data with the offsets in the entries moved accordingly.
QByteArray joinIcoFiles(const QVector<QByteArray>& files)
{
    const int headerSize = 6;
    const int entrySize = 16;
    // Each input must hold the directory header, one entry and an image count of 1, because the
    // loop below reads just the first entry. An empty result means failure.
    for (const QByteArray& file : files) {
        if (file.size() < headerSize + entrySize || qFromLittleEndian<quint16>(file.constData() + 4) != 1)
            return QByteArray();
    }

    // Zero filling leaves the reserved field at offset 0 right; the type (1 for an icon) and the
    // image count follow it.
    QByteArray header(headerSize, '\0');
    qToLittleEndian<quint16>(1, header.data() + 2);
    qToLittleEndian<quint16>(quint16(files.size()), header.data() + 4);

    QByteArray entries;
    QByteArray data;
    // Image data begins after all the entries: with four images at 6 + 4 * 16 = 70.
    const int dataStart = headerSize + entrySize * files.size();
    for (const QByteArray& file : files) {
        QByteArray entry = file.mid(headerSize, entrySize);
        const quint32 size = qFromLittleEndian<quint32>(entry.constData() + 8);
        const quint32 offset = qFromLittleEndian<quint32>(entry.constData() + 12);
        // The sum is taken in 64 bits, so a large offset and size cannot wrap round and pass the
        // check.
        if (quint64(offset) + size > quint64(file.size()))
            return QByteArray();
        // data does not hold this image yet, so its present size is where the image will start. If
        // the first of four images has 1128 bytes, the second one's offset becomes 70 + 1128 =
        // 1198.
        qToLittleEndian<quint32>(quint32(dataStart + data.size()), entry.data() + 12);
        entries += entry;
        QByteArray dib = file.mid(int(offset), int(size));
        // The padding is cleared in place without changing the length, so the size copied with the
        // entry still holds.
        clearMaskPadding(dib);
        data += dib;
    }
    return header + entries + data;
}

// Writes images into one directory and remembers whether any of them failed. A failure is reported
// but does not stop the later images; main() asks ok() once at the end. m_ok goes from true to
// false and is not set back.
class Output
{
public:
    explicit Output(const QDir& dir)
        : m_dir(dir)
    {
    }

    void png(const QString& name, const QImage& image)
    {
        const QString path = m_dir.filePath(name);
        if (!image.save(path, "PNG"))
            fail(path, QStringLiteral("the PNG writer failed"));
    }

    // Images must be passed from smallest to largest, because the fallback takes the last one. The
    // fallback still counts as success if it can be written.
    void ico(const QString& name, const QVector<QImage>& images)
    {
        const QString path = m_dir.filePath(name);
        QVector<QByteArray> files;
        for (const QImage& image : images)
            files.append(encodeIco(image));
        QByteArray icon = joinIcoFiles(files);
        if (icon.isEmpty()) {
            // Fall back to the largest size alone.
            icon = joinIcoFiles({ encodeIco(images.last()) });
        }
        QFile file(path);
        // The tests run from left to right, so an existing file is not truncated when there is no
        // icon to write. flush() brings out errors that buffered data would otherwise show only
        // when the file is closed, after the result has been decided.
        if (icon.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(icon) != icon.size() || !file.flush())
            fail(path, file.errorString());
    }

    bool ok() const { return m_ok; }

private:
    void fail(const QString& path, const QString& reason)
    {
        complain(QStringLiteral("cannot write %1: %2").arg(path, reason));
        m_ok = false;
    }

    QDir m_dir;
    bool m_ok = true;
};

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before fonts are loaded and text is drawn. It also takes
    // Qt's own options out of the argument list, so the count below sees only the program's
    // arguments.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    // With --desktop-icons only the program's icon is written, as PNG files
    // <size>.png for the desktop's icon theme.
    const bool desktopIcons = args.size() == 3 && args.at(1) == QLatin1String("--desktop-icons");
    // Without the option both forms leave the program name and the directory, so one check serves
    // both.
    if (desktopIcons)
        args.removeAt(1);
    if (args.size() != 2) {
        complain(QStringLiteral("usage: imagegen [--desktop-icons] <output directory>"));
        // Wrong usage exits with 2, a failure while working with 1.
        return 2;
    }
    if (!loadFonts())
        return 1;

    const QString outDir = args.at(1);
    // mkpath() also succeeds when the directory is already there, so a repeated run writes over
    // the earlier images.
    if (!QDir().mkpath(outDir)) {
        complain(QStringLiteral("cannot create directory %1").arg(outDir));
        return 1;
    }
    Output out{ QDir(outDir) };
    if (desktopIcons) {
        for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
            out.png(QStringLiteral("%1.png").arg(size), appIcon(size));
        return out.ok() ? 0 : 1;
    }

    const std::pair<const char*, QColor> bigCircles[] = {
        { "purple", palette::purple },
        { "red", palette::red },
        { "yellow", palette::yellow },
        { "green", palette::green },
        { "blue", palette::blue },
    };
    for (const auto& [name, colour] : bigCircles)
        out.png(QStringLiteral("circle_big_%1_inone.png").arg(QLatin1String(name)), bigCircle(colour));

    const std::pair<const char*, QColor> subtestColours[]
        = { { "purple", palette::purple }, { "yellow", palette::yellow }, { "green", palette::green } };
    for (const auto& [name, colour] : subtestColours) {
        out.png(QStringLiteral("quest_%1.png").arg(QLatin1String(name)), questButton(colour));
        out.png(QStringLiteral("sound_%1.png").arg(QLatin1String(name)), soundBadge(colour));
    }
    out.png(QStringLiteral("quest_purple_menu.png"), questMenuButton());

    out.png(QStringLiteral("icn_prot.png"), protocolButton());
    out.png(QStringLiteral("icn_info.png"), infoButton());
    out.png(QStringLiteral("btn_trash.png"), trashButton());

    out.png(QStringLiteral("icn_triangle.png"), stateTriangle(TriangleState::Normal));
    out.png(QStringLiteral("icn_triangle_pressed.png"), stateTriangle(TriangleState::Pressed));
    out.png(QStringLiteral("icn_triangle_disabled.png"), stateTriangle(TriangleState::Disabled));

    const std::pair<const char*, QColor> dotColours[] = { { "red", palette::red }, { "yellow", palette::yellow },
        { "green", palette::green }, { "blue", palette::blue } };
    for (const auto& [name, colour] : dotColours)
        out.png(QStringLiteral("dot_%1.png").arg(QLatin1String(name)), statusDot(colour));

    out.png(QStringLiteral("icn_rec.png"), recordIcon());
    out.png(QStringLiteral("icn_pause.png"), pauseIcon());
    out.png(QStringLiteral("icn_play.png"), playIcon());
    out.png(QStringLiteral("icn_stop.png"), stopIcon());

    out.png(QStringLiteral("pdf.png"), pdfIcon(true));
    out.png(QStringLiteral("pdfg.png"), pdfIcon(false));

    out.png(QStringLiteral("logo_spu.png"), mainLogo());
    out.png(QStringLiteral("logo_spu_navbar.png"), navbarLogo());
    out.png(QStringLiteral("logo_ombril.png"), ombrilLogo());
    out.png(QStringLiteral("logo_eu.png"), euLogo());

    // The sizes stand in rising order because Output::ico() falls back to the last one.
    out.ico(QStringLiteral("icon_app.ico"), { appIcon(16), appIcon(32), appIcon(48), appIcon(256) });

    return out.ok() ? 0 : 1;
}
