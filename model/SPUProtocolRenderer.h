#pragma once

#include <QJsonObject>
#include <QString>

class QPrinter;
class QWebView;

// The machinery of one protocol run: the off-screen view of the protocol
// page, the calls that fill it, and the printer that turns it into the
// protocol and, after the page has anonymised itself, into its anonymised
// form. A run succeeds only when both files were written whole and hold a PDF;
// a file is replaced only by a complete new one.
class SPUProtocolRenderer
{
public:
    // The protocol page unpacked into the data folder.
    static QString protocolPagePath();
    // The text the page shows as the version that made the protocol.
    static QString versionText();

    // A new view without parent that is never shown; the caller owns it.
    static QWebView* createView();

    // The three filling calls, in the page's main frame.
    static void fill(QWebView* view, const QJsonObject& protocol, const QString& version);

    // Prints the filled page to `protocolPath`, lets the page anonymise
    // itself and prints it again to `anonymizedPath`, both with one
    // high-resolution A4 printer. False, with a reason in `error`, unless
    // both files were written and are non-empty PDFs.
    static bool print(
        QWebView* view, const QString& protocolPath, const QString& anonymizedPath, QString* error = nullptr);

    // Whether `path` is a non-empty file that starts like a PDF.
    static bool isPdfFile(const QString& path);

private:
    static bool printTo(QPrinter& printer, QWebView* view, const QString& path, QString* error);
};
