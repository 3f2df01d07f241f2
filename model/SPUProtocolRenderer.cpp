/*
 * Turns a loaded protocol page into two PDF files through WebKit's printing. The work runs in a
 * fixed order on one view: createView makes it, fill writes the test into the page by script, and
 * print produces the full protocol, changes the page and prints it again. The page itself carries
 * the state between these steps, so it must have finished loading before fill. Both outputs go
 * through printTo, which reports success after reading the start of the written file back.
 */
#include "SPUProtocolRenderer.h"

#include "SPUApplication.h"
#include "SPUDataFiles.h"
#include "SPUPageScript.h"
#include "SPUUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryFile>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

namespace {

const QByteArray pdfMagic("%PDF-");

// The folder for the printer's intermediate files: the application's private
// temporary folder, removed at exit.
QString scratchFolder()
{
    // Without an application object, or while its temporary path is still empty, the system's
    // temporary folder serves instead.
    if (SPUApplication* app = SPUApplication::instance()) {
        if (!app->tempPath().isEmpty())
            return app->tempPath();
    }
    return QDir::tempPath();
}

} // namespace

QString SPUProtocolRenderer::protocolPagePath()
{
    return dataFolderPath() + QStringLiteral("/protocol.html");
}

QString SPUProtocolRenderer::versionText()
{
    // An application version of 1.2.0 gives "1.2.0 (Windows)".
    return QCoreApplication::applicationVersion() + QStringLiteral(" (Windows)");
}

QWebView* SPUProtocolRenderer::createView()
{
    auto* view = new QWebView();
    // Qt treats the widget as shown and lays it out, yet no window appears.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    // The page is the program's own; it needs no plug-ins and opens nothing.
    QWebSettings* settings = view->settings();
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    // Without this, WebKit leaves background colours and images out of the print.
    settings->setAttribute(QWebSettings::PrintElementBackgrounds, true);
    return view;
}

void SPUProtocolRenderer::fill(QWebView* view, const QJsonObject& protocol, const QString& version)
{
    QWebFrame* frame = view->page()->mainFrame();
    // Each script has finished when evaluateJavaScript returns, so the zoom works on the filled
    // page.
    frame->evaluateJavaScript(SPUPageScript::fillWithTestStatement(protocol));
    frame->evaluateJavaScript(SPUPageScript::zoomProtocol());
    frame->evaluateJavaScript(SPUPageScript::setVersion(version));
}

bool SPUProtocolRenderer::print(
    QWebView* view, const QString& protocolPath, const QString& anonymizedPath, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setCreator(QCoreApplication::applicationName());
    if (!printTo(printer, view, protocolPath, error))
        return false;
    // The page is changed in place, so this must follow the first print; run earlier, it would
    // make both files anonymised. The view stays anonymised afterwards.
    view->page()->mainFrame()->evaluateJavaScript(SPUPageScript::annonymize());
    return printTo(printer, view, anonymizedPath, error);
}

bool SPUProtocolRenderer::printTo(QPrinter& printer, QWebView* view, const QString& path, QString* error)
{
    const QFileInfo target(path);
    if (!target.dir().exists()) {
        if (error)
            *error = QCoreApplication::translate("SPUProtocolRenderer", "Složka testu neexistuje.");
        return false;
    }
    // The printer writes where it is told as it goes; it prints into a
    // scratch file, and the protocol is replaced only by a complete PDF.
    QTemporaryFile scratch(scratchFolder() + QStringLiteral("/protocol-XXXXXX.pdf"));
    if (!scratch.open()) {
        if (error)
            *error = scratch.errorString();
        return false;
    }
    // Closing keeps the file and its name until `scratch` is destroyed. The printer opens the file
    // by name, which Windows may refuse while this handle is open.
    scratch.close();
    printer.setOutputFileName(scratch.fileName());
    view->print(&printer);
    if (printer.printerState() == QPrinter::Error) {
        if (error)
            *error = QCoreApplication::translate("SPUProtocolRenderer", "Tisk do PDF selhal.");
        return false;
    }
    // If reopening fails, `pdf` stays empty and the check below refuses it, before the target has
    // been touched.
    QByteArray pdf;
    if (scratch.open()) {
        pdf = scratch.readAll();
        scratch.close();
    }
    if (!pdf.startsWith(pdfMagic)) {
        if (error)
            *error = QCoreApplication::translate("SPUProtocolRenderer", "Tisk do PDF nevytvořil žádný dokument.");
        return false;
    }
    if (!SPUDataFiles::writeFileAtomically(path, pdf, error))
        return false;
    return isPdfFile(path);
}

bool SPUProtocolRenderer::isPdfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The size must exceed the five bytes of the mark, so a file holding just "%PDF-" is refused.
    return file.size() > pdfMagic.size() && file.read(pdfMagic.size()) == pdfMagic;
}
