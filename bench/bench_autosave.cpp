// The write of an open subtest page's answers while it is open: a test whose
// 15 subtests were all answered in their real pages, one page open, one
// answer changed per round, then SPUTestPartsWidget::autosave() with the
// event loop's pending work. Baseline measured in the same run: one bare
// SPUDataFiles::writeFileAtomically of the same "test.json" bytes. Also the
// cost of a tick that finds nothing changed (read the page and compare).
//
//   bench_autosave [rounds, default 40]

#include "BenchEnvironment.h"
#include "SPUApplication.h"
#include "SPUDataFiles.h"
#include "SPUEditTestWidget.h"
#include "SPUProbator.h"
#include "SPUSubTest.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTestPartsWidget.h"
#include "SPUWebView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWebFrame>
#include <QWebPage>

#include <algorithm>

namespace {

// Answers every item of a page: a text or a count, the first enabled point
// or option button, and a note.
const char* const fillEverything = R"((function () {
    var i, items = document.querySelectorAll('.spu-item');
    for (i = 0; i < items.length; ++i) {
        var f = items[i].querySelector('.spu-field');
        if (f) { f.value = f.className.indexOf('spu-number') >= 0 ? '3' : 'odpověď dítěte ' + i; f.oninput(); }
        var b = items[i].querySelector('.spu-pt:not([disabled]), .spu-option:not([disabled])');
        if (b) b.click();
    }
    var notes = document.getElementById('notes');
    notes.value = 'Dítě pracovalo soustředěně, u delších položek potřebovalo povzbudit.';
    notes.oninput();
})();)";

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    useBenchEnvironment(home);
    SPUApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 40;

    // The benchmarks sit beside the build's bin folder, which holds the
    // sample data archive.
    spuApp->testManager()->setArchivePath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/appdata.lib"));
    spuApp->setProbator(SPUProbator::signIn(QStringLiteral("Měření Rychlosti"), QStringLiteral("heslo")));
    spuApp->testManager()->waitForUnpacking();
    auto* test = new SPUTest(spuApp->probator(), nullptr);
    test->setName(QStringLiteral("Proband Měřený"));
    test->setStatus(SPUTest::Ongoing);
    spuApp->testManager()->addTest(test);
    spuApp->testManager()->setCurrentTest(test->guid());

    SPUEditTestWidget screen;
    screen.resize(1200, 900);
    screen.show();
    SPUTestPartsWidget* parts = screen.testPartsWidget();
    QWebFrame* frame = parts->testView()->page()->mainFrame();
    for (int id = 1; id <= SPUTest::subTestCount(); ++id) {
        screen.showSubtest(id);
        if (!QTest::qWaitFor([parts] { return parts->isPageReady(); }, 20000)) {
            out << "subtest " << id << " did not load\n";
            return 1;
        }
        frame->evaluateJavaScript(QString::fromUtf8(fillEverything));
        parts->saveSubtestData();
    }
    int filled = 0;
    for (const SPUSubTest* subtest : test->subTests())
        filled += subtest->status() != SPUSubTest::Empty ? 1 : 0;
    screen.showSubtest(1);
    static_cast<void>(QTest::qWaitFor([parts] { return parts->isPageReady(); }, 20000));
    parts->autosave();

    const QString path = spuApp->testsPath() + QLatin1Char('/') + test->guid() + QStringLiteral("/test.json");
    QList<qint64> saves;
    QList<qint64> unchanged;
    QList<qint64> bare;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        frame->evaluateJavaScript(QStringLiteral("(function (n) { var e = document.getElementById('notes'); "
                                                 "e.value = 'Poznámka, verze ' + n; e.oninput(); })(%1);")
                                      .arg(round));
        QElapsedTimer clock;
        clock.start();
        failures += parts->autosave() ? 0 : 1;
        QCoreApplication::processEvents();
        saves << clock.nsecsElapsed();

        clock.restart();
        parts->autosave();
        QCoreApplication::processEvents();
        unchanged << clock.nsecsElapsed();

        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        file.close();
        clock.restart();
        SPUDataFiles::writeFileAtomically(path, bytes);
        bare << clock.nsecsElapsed();
    }
    const double size = QFile(path).size() / 1024.0;
    const double save = median(saves) / 1e6;
    const double write = median(bare) / 1e6;
    out << "subtests answered: " << filled << " of " << SPUTest::subTestCount() << ", test.json "
        << QString::number(size, 'f', 1) << " KiB, " << rounds << " rounds\n";
    out << "autosave with a changed answer:  " << QString::number(save, 'f', 2) << " ms (median)\n";
    out << "autosave, nothing changed:       " << QString::number(median(unchanged) / 1e6, 'f', 2) << " ms (median)\n";
    out << "baseline, bare atomic write:     " << QString::number(write, 'f', 2) << " ms (median)\n";
    out << "ratio autosave / bare write:     " << QString::number(save / write, 'f', 2) << "\n";
    if (failures)
        out << "failed saves: " << failures << "\n";
    screen.hide();
    return failures ? 1 : 0;
}
