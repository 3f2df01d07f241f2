// docgen: turns an HTML document into an A4 PDF.
//
//   docgen <input.html> <output.pdf>
//
// The document is laid out by the toolkit's rich-text engine, so it may use
// headings, paragraphs, lists, tables and inline styles. Images are resolved
// relative to the input file. Pages carry a footer with the page number.

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: docgen <input.html> <output.pdf>\n";
        return 1;
    }
    for (const char* face : { "Regular", "Bold", "Italic", "BoldItalic", "Semibold", "ExtraBold", "Light" })
        QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/open-sans/OpenSans-%1.ttf").arg(QLatin1String(face)));

    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "docgen: cannot read " << args.at(1) << '\n';
        return 1;
    }
    const QString html = QString::fromUtf8(in.readAll());

    const QString outPath = args.at(2);
    QDir().mkpath(QFileInfo(outPath).absolutePath());
    const QString partial = outPath + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 16, 18, 18), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Korvan"));
        writer.setTitle(QFileInfo(outPath).completeBaseName());

        QTextDocument doc;
        doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(args.at(1)).absoluteFilePath()));
        QFont font(QStringLiteral("Open Sans"));
        font.setPointSizeF(10.5);
        doc.setDefaultFont(font);
        doc.setHtml(html);

        QPainter painter(&writer);
        const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
        const qreal footer = writer.resolution() * 0.35;
        const QSizeF body(page.width(), page.height() - footer);
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setPageSize(body);
        const int pages = doc.pageCount();
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.save();
            painter.translate(0, -i * body.height());
            doc.drawContents(&painter, QRectF(0, i * body.height(), body.width(), body.height()));
            painter.restore();
            QFont small(QStringLiteral("Open Sans"));
            small.setPointSizeF(8);
            painter.setFont(small);
            painter.setPen(QColor(119, 38, 163));
            painter.drawText(QRectF(0, body.height(), body.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                QStringLiteral("%1 / %2").arg(i + 1).arg(pages));
        }
    }
    QFile::remove(outPath);
    if (!QFile::rename(partial, outPath)) {
        QTextStream(stderr) << "docgen: cannot write " << outPath << '\n';
        return 1;
    }
    return 0;
}
