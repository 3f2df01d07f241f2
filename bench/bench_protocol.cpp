// Protocol run of a test whose 15 subtests are all filled by the sample
// pages: the protocol page loaded off screen, filled, printed to the protocol
// and, anonymised, printed again (two PDFs), timed from createProtocol until
// protocolCreated and the run's deferred clean-up have been handled, as in
// the application. Baseline, measured in the same run: wkhtmltopdf
// rendering one PDF of the same filled page saved as HTML (its process start
// included, as that is what one PDF costs with it).
//
//   bench_protocol [runs, default 5] [folder to keep the last PDFs in]

#include "../tests/common/FilledSubtests.h"
#include "BenchEnvironment.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUProtocolRenderer.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWebFrame>
#include <QWebView>

#include <algorithm>
#include <memory>

namespace {

// Keeps the first three space-separated fields of the kernel's line, the averages over 1, 5 and 15
// minutes: "0.52 0.58 0.59 1/467 1234" gives "0.52 0.58 0.59". Without that file the report says
// "unknown" and the benchmark still runs.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// QFile::copy() refuses to overwrite, so an existing target is removed first. The result of
// remove() is ignored because a missing target is the normal case.
bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The protocol page filled with `test` exactly as a run fills it, saved as
// HTML beside the page.
bool saveFilledPage(SPUTest* test, const QString& target)
{
    QWebView view;
    // Loading is asynchronous; this local loop makes the function wait for it.
    QEventLoop loop;
    bool loaded = false;
    // loadFinished comes for a failed load too, so the loop ends either way and `loaded` tells the
    // two apart.
    QObject::connect(&view, &QWebView::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    view.load(QUrl::fromLocalFile(SPUProtocolRenderer::protocolPagePath()));
    loop.exec();
    if (!loaded)
        return false;
    // Needs the loaded document. toHtml() below then writes out the document as it stands after
    // filling, not the file that was read.
    test->fillProtocol(&view);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(view.page()->mainFrame()->toHtml().toUtf8()) > 0;
}

// Milliseconds one wkhtmltopdf run took to write `pdf`, or -1.
double runWkhtmltopdf(const QString& program, const QString& page, const QString& pdf, const QString& runtimeFolder)
{
    // With the old output gone, the isPdfFile() check below can accept only a file that this run
    // wrote.
    QFile::remove(pdf);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets a wkhtmltopdf built on Qt start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    // Started before the process, so its launch is counted; the check of the PDF comes after
    // `elapsed` is taken and is not.
    clock.start();
    process.start(
        program, { QStringLiteral("--quiet"), QStringLiteral("--page-size"), QStringLiteral("A4"), page, pdf });
    // False after two minutes without an exit, and also when the program could not be started;
    // both end as -1.
    const bool finished = process.waitForFinished(120000);
    const double elapsed = clock.nsecsElapsed() / 1e6;
    if (!finished || process.exitCode() != 0 || !SPUProtocolRenderer::isPdfFile(pdf))
        return -1;
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared before the application, so the temporary folder is removed only after the
    // application object is gone.
    QTemporaryDir home;
    useBenchEnvironment(home);
    SPUApplication app(argc, argv);
    QTextStream out(stdout);
    // At least three runs, for a usable median: "1" becomes 3, and so does text that is no number,
    // as toInt() gives 0 for it.
    const int runs = argc > 1 ? qMax(3, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    // __FILE__ is the path at compile time, so the source tree must still be where it was built.
    const QString archive = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../content/archive");
    if (!copyFile(archive + QStringLiteral("/protocol.html"), SPUProtocolRenderer::protocolPagePath())) {
        out << "the protocol page was not found beside the sources: " << archive << "\n";
        return 1;
    }
    const QString wkhtmltopdf = QStandardPaths::findExecutable(QStringLiteral("wkhtmltopdf"));
    if (wkhtmltopdf.isEmpty()) {
        out << "wkhtmltopdf is not installed (scripts/setup.sh installs it)\n";
        return 1;
    }

    // The test below gets a plain pointer to this object, so the probator has to outlive it;
    // clearTests() at the end runs while it still exists.
    std::unique_ptr<SPUProbator> probator(SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo")));
    auto* test = new SPUTest(probator.get(), nullptr);
    test->setName(QStringLiteral("Eliška Nováková"));
    // The setter is given text, here in Qt's text form: "Mon Apr 17 2006".
    test->setBirthDate(QDate(2006, 4, 17).toString(Qt::TextDate));
    test->setNote(QStringLiteral("Doporučila paní učitelka."));
    test->setStatus(SPUTest::ToCheck);
    if (!FilledSubtests::fillAll(test, archive + QStringLiteral("/Subtests"), QStringLiteral("Volné vyprávění dítěte."),
            QStringLiteral("Dítě spolupracovalo."))) {
        out << "a sample page gave no data\n";
        return 1;
    }
    SPUTestManager* store = app.testManager();
    if (!store->addTest(test)) {
        out << "the test could not be stored\n";
        return 1;
    }
    const QString filledPage = dataFolderPath() + QStringLiteral("/protocol-filled.html");
    // Filled and saved once, before the rounds, so each wkhtmltopdf run renders the same input and
    // filling is not part of its time.
    if (!saveFilledPage(test, filledPage)) {
        out << "the filled page could not be saved\n";
        return 1;
    }

    // A page with nothing on it: what starting wkhtmltopdf costs by itself.
    const QString emptyPage = home.filePath(QStringLiteral("empty.html"));
    {
        QFile empty(emptyPage);
        if (!empty.open(QIODevice::WriteOnly) || empty.write("<!DOCTYPE html><html><body></body></html>") <= 0) {
            out << "the empty page could not be written\n";
            return 1;
        }
    }

    QList<double> ours;
    QList<double> theirs;
    QList<double> startUps;
    // Each round measures all three one after the other, so a change in the machine's load tends
    // to touch both sides of the ratio.
    for (int run = 0; run < runs; ++run) {
        // Both PDFs go first, or the check after the run could pass on a file from the round
        // before.
        QFile::remove(test->protocolPath(false));
        QFile::remove(test->protocolPath(true));
        QEventLoop loop;
        bool ok = false;
        // Connected before createProtocol() so that the signal cannot be missed. The handler
        // refers to this round's locals, which is why it is disconnected before they go out of
        // scope.
        const QMetaObject::Connection done = QObject::connect(test, &SPUTest::protocolCreated, &loop, [&](bool isOk) {
            ok = isOk;
            loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        test->createProtocol();
        loop.exec();
        // Deferred deletions are sent explicitly while the clock runs, so the clean-up is paid for
        // in our figure.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ours << clock.nsecsElapsed() / 1e6;
        QObject::disconnect(done);
        if (!ok || !SPUProtocolRenderer::isPdfFile(test->protocolPath(true))) {
            out << "our run failed\n";
            return 1;
        }

        const QString theirPdf = home.filePath(QStringLiteral("wk.pdf"));
        QFile::remove(theirPdf);
        const double wk = runWkhtmltopdf(wkhtmltopdf, filledPage, theirPdf, home.path());
        // The suffix gives "wk.pdf.empty", so the empty page's output does not replace the wk.pdf
        // that may be kept after the loop.
        const double start = runWkhtmltopdf(wkhtmltopdf, emptyPage, theirPdf + QStringLiteral(".empty"), home.path());
        if (wk < 0 || start < 0) {
            out << "wkhtmltopdf failed\n";
            return 1;
        }
        theirs << wk;
        startUps << start;
    }
    // Each round deletes its predecessor's PDFs, so these are the ones from the last round.
    if (argc > 2) {
        const QString keep = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(keep);
        copyFile(test->protocolPath(false), keep + QStringLiteral("/protocol.pdf"));
        copyFile(test->protocolPath(true), keep + QStringLiteral("/annonymized.pdf"));
        copyFile(home.filePath(QStringLiteral("wk.pdf")), keep + QStringLiteral("/wkhtmltopdf.pdf"));
    }

    const double ourMedian = median(ours);
    const double theirMedian = median(theirs);
    out << "protocol run, 15 filled subtests, " << runs << " runs, load average " << loadAverage() << "\n";
    out << "  ours, two PDFs (protocol + anonymised): median " << QString::number(ourMedian, 'f', 1) << " ms\n";
    out << "  wkhtmltopdf, one PDF of the filled page:  median " << QString::number(theirMedian, 'f', 1) << " ms\n";
    const double startUp = median(startUps);
    out << "  wkhtmltopdf, one PDF of an empty page (its start-up): median " << QString::number(startUp, 'f', 1)
        << " ms\n";
    // With medians of 400 ms and 500 ms this prints 0.80 and "goal met"; equal medians also meet
    // it.
    out << "  ratio ours / wkhtmltopdf: " << QString::number(ourMedian / theirMedian, 'f', 2)
        << (ourMedian <= theirMedian ? " (goal met: two PDFs in no more time than their one)\n" : " (goal missed)\n");
    // The difference is a divisor and must be positive. With 400 ms against 500 ms, of which 300
    // ms is start-up, the ratio is 400 / 200 = 2.00.
    if (theirMedian > startUp) {
        out << "  ratio ours / wkhtmltopdf without its start-up: "
            << QString::number(ourMedian / (theirMedian - startUp), 'f', 2) << "\n";
    }
    QFile::remove(filledPage);
    store->clearTests();
    return 0;
}
