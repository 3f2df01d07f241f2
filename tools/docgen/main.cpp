// docgen: turns an HTML document into an A4 PDF.
//
//   docgen <input.html> <output.pdf> [<image folder>]
//
// The document is laid out by the toolkit's rich-text engine, so it may use
// headings, paragraphs, lists, tables and inline styles. Images are resolved
// relative to the input file, or to the image folder when one is given. Pages carry a footer with the page number, and
// from the second page on a running head with the document's title (its
// <title>, else the output's file name). A block styled
// "page-break-before: always" starts a new page.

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
    if (args.size() != 3 && args.size() != 4) {
        QTextStream(stderr) << "usage: docgen <input.html> <output.pdf> [<image folder>]\n";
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
        if (args.size() == 4)
            doc.setBaseUrl(QUrl::fromLocalFile(QDir(args.at(3)).absoluteFilePath(QStringLiteral("document.html"))));
        else
            doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(args.at(1)).absoluteFilePath()));
        QFont font(QStringLiteral("Open Sans"));
        font.setPointSizeF(10.5);
        doc.setDefaultFont(font);
        doc.setHtml(html);

        QPainter painter(&writer);
        const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
        const qreal header = writer.resolution() * 0.32;
        const qreal footer = writer.resolution() * 0.35;
        const QSizeF body(page.width(), page.height() - header - footer);
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setPageSize(body);
        const int pages = doc.pageCount();
        QString title = doc.metaInformation(QTextDocument::DocumentTitle);
        if (title.isEmpty())
            title = QFileInfo(outPath).completeBaseName();
        const QColor purple(119, 38, 163);
        QFont small(QStringLiteral("Open Sans"));
        small.setPointSizeF(8);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            // Running head from the second page on: the title and a thin line.
            painter.setFont(small);
            painter.setPen(purple);
            if (i > 0) {
                const QRectF head(0, 0, body.width(), header * 0.7);
                painter.drawText(head, Qt::AlignLeft | Qt::AlignBottom, title);
                painter.drawText(head, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Korvan"));
                painter.setPen(QPen(purple, writer.resolution() / 150.0));
                painter.drawLine(QPointF(0, header * 0.8), QPointF(body.width(), header * 0.8));
            }
            painter.save();
            painter.translate(0, header - i * body.height());
            doc.drawContents(&painter, QRectF(0, i * body.height(), body.width(), body.height()));
            painter.restore();
            painter.setFont(small);
            painter.setPen(purple);
            painter.drawText(QRectF(0, header + body.height(), body.width(), footer), Qt::AlignRight | Qt::AlignBottom,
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
