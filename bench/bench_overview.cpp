// The overview at many tests: a refill of SPUOverViewWidget's table (the
// refresh the store's testListChanged() starts) and a search keystroke, each
// run as the application runs it: the timed part includes the event loop's
// pending work (layout, paint, deferred deletions of widgets). The baseline,
// measured in the same run, is a refill of the same rows into a plain item
// model shown in a plain table, without cell widgets.
//
//   bench_overview [--rounds N] [--screenshots FOLDER] [row counts, default
//                  "1000 2000 5000 10000"]
//
// With --screenshots, the window at the largest count is saved as PNG files
// in FOLDER afterwards: as shown, scrolled, sorted by date, filtered by a
// status circle and searched (run under a real X server to see the window
// as the examiner does).
//
// Goals: the refill at 10,000 rows at most 3 x the baseline and under 0.5 s;
// a search keystroke at 10,000 rows under 0.1 s; the refill growing linearly
// with the rows.

#include "BenchEnvironment.h"
#include "MainWindow.h"
#include "SPUApplication.h"
#include "SPUOverViewWidget.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTestTableModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>

namespace {

// Everything the event loop has to do after a change: posted events,
// deferred deletions, layout and paint.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The same items as the overview's rows, without the cell widgets. The
// status dots are made once, as the overview's model makes them.
void plainRefill(QStandardItemModel& model, const QList<SPUTest*>& tests)
{
    static const QIcon dots[] = { SPUTestTableModel::statusIcon(0), SPUTestTableModel::statusIcon(1),
        SPUTestTableModel::statusIcon(2), SPUTestTableModel::statusIcon(3), SPUTestTableModel::statusIcon(4) };
    model.removeRows(0, model.rowCount());
    for (const SPUTest* test : tests) {
        auto* date = new QStandardItem();
        date->setData(test->dateCreated(), Qt::DisplayRole);
        const int status = test->status();
        model.appendRow({ new QStandardItem(test->name()), date, new QStandardItem(QStringLiteral("Základní")),
            new QStandardItem(
                status >= 0 && status <= 4 ? dots[status] : QIcon(), SPUTestTableModel::statusText(status)) });
    }
}

template <typename Work> double timed(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    settle();
    return double(timer.nsecsElapsed()) / 1e6;
}

QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 1 : 0) + QStringLiteral(" ms");
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    useBenchEnvironment(home);
    SPUApplication app(argc, argv);
    QTextStream out(stdout);
    QList<int> counts;
    int rounds = 5;
    QString screenshots;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--rounds") && i + 1 < argc)
            rounds = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        else if (argument == QLatin1String("--screenshots") && i + 1 < argc)
            screenshots = QString::fromLocal8Bit(argv[++i]);
        else
            counts << argument.toInt();
    }
    if (counts.isEmpty())
        counts = { 1000, 2000, 5000, 10000 };

    spuApp->testManager()->setArchivePath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/appdata.lib"));
    SPUProbator* probator = SPUProbator::signIn(QStringLiteral("Bench Examiner"), QStringLiteral("bench"));
    spuApp->setProbator(probator);
    MainWindow window;
    window.resize(1024, 700);
    window.show();
    window.changeWidget(MainWindow::OverviewPage);
    settle();
    SPUOverViewWidget* overview = window.overviewWidget();
    auto* search = overview->findChild<QLineEdit*>(QStringLiteral("lineEditSearch"));

    QTableView plainView;
    QStandardItemModel plainModel(0, 5);
    plainView.setModel(&plainModel);
    plainView.resize(1000, 500);
    plainView.show();

    const QString names[] = { QStringLiteral("Adam Černý"), QStringLiteral("Běla Šťastná"),
        QStringLiteral("Cyril Malý"), QStringLiteral("Dana Veselá"), QStringLiteral("Emil Novotný") };
    struct Result
    {
        int rows;
        double refill;
        double plain;
        double keystroke;
        double storeSearch;
    };
    QList<Result> results;
    int onDisk = 0;
    for (int count : counts) {
        // As at a sign-in: the tests are on disk and the store loads them.
        for (; onDisk < count; ++onDisk) {
            SPUTest test(probator, nullptr);
            test.setName(names[onDisk % 5] + QLatin1Char(' ') + QString::number(onDisk));
            test.setStatus(1 + onDisk % 4);
            test.save(spuApp->testsPath());
        }
        spuApp->testManager()->clearTests();
        spuApp->testManager()->loadTests();
        overview->testListChanged();
        settle();
        const QList<SPUTest*> tests = spuApp->testManager()->tests();

        QList<double> refill, plain, keystroke, storeSearch;
        for (int round = 0; round < rounds; ++round) {
            refill << timed([&] { overview->testListChanged(); });
            plain << timed([&] { plainRefill(plainModel, tests); });
        }
        for (int round = 0; round < rounds; ++round) {
            timed([&] { search->clear(); });
            keystroke << timed([&] { search->setText(QStringLiteral("c")); });
        }
        for (int round = 0; round < rounds; ++round)
            storeSearch << timed([&] { spuApp->testManager()->tests(-1, QStringLiteral("c")); });
        search->clear();
        settle();
        const Result result{ count, median(refill), std::max(0.01, median(plain)), median(keystroke),
            median(storeSearch) };
        results << result;
        out << count << " rows: refill " << ms(result.refill) << ", plain refill " << ms(result.plain)
            << ", refill / plain = " << QString::number(result.refill / result.plain, 'f', 2)
            << ", search keystroke (\"c\") " << ms(result.keystroke) << " (of it the store's search "
            << ms(result.storeSearch) << ")\n";
        out.flush();
    }

    if (results.size() > 1) {
        const Result& first = results.first();
        out << "growth against " << first.rows << " rows (linear = rows ratio):\n";
        for (const Result& result : qAsConst(results)) {
            out << "  " << result.rows << " rows: rows x" << QString::number(double(result.rows) / first.rows, 'f', 1)
                << ", refill x" << QString::number(result.refill / first.refill, 'f', 1) << ", keystroke x"
                << QString::number(result.keystroke / first.keystroke, 'f', 1) << "\n";
        }
    }
    for (const Result& result : qAsConst(results)) {
        if (result.rows != 10000)
            continue;
        const bool ratioMet = result.refill <= 3 * result.plain;
        const bool refillMet = result.refill < 500;
        const bool keystrokeMet = result.keystroke < 100;
        out << "goal refill <= 3 x plain at 10000 rows: " << (ratioMet ? "met" : "NOT met") << "\n";
        out << "goal refill < 500 ms at 10000 rows: " << (refillMet ? "met" : "NOT met") << "\n";
        out << "goal search keystroke < 100 ms at 10000 rows: " << (keystrokeMet ? "met" : "NOT met") << "\n";
    }
    if (results.size() > 1) {
        const Result& first = results.first();
        const Result& last = results.last();
        const double rowsRatio = double(last.rows) / first.rows;
        const bool linear = last.refill / first.refill <= 1.5 * rowsRatio;
        out << "goal linear growth (refill x" << QString::number(last.refill / first.refill, 'f', 1) << " for rows x"
            << QString::number(rowsRatio, 'f', 1) << "): " << (linear ? "met" : "NOT met") << "\n";
    }
    out.flush();

    if (!screenshots.isEmpty()) {
        QDir().mkpath(screenshots);
        auto* table = overview->findChild<QTableView*>(QStringLiteral("tableViewTests"));
        const auto shoot = [&](const QString& name) {
            settle();
            const QString path = screenshots + QLatin1Char('/') + name;
            out << (window.grab().save(path, "PNG") ? "saved " : "could not save ") << path << "\n";
        };
        overview->testListChanged();
        shoot(QStringLiteral("overview-all.png"));
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
        shoot(QStringLiteral("overview-scrolled.png"));
        table->horizontalHeader()->setSortIndicator(SPUTestTableModel::DateColumn, Qt::DescendingOrder);
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        shoot(QStringLiteral("overview-sorted-by-date-end.png"));
        QTest::mouseClick(overview->findChild<QWidget*>(QStringLiteral("circleToCheck")), Qt::LeftButton);
        shoot(QStringLiteral("overview-filter-to-check.png"));
        QTest::mouseClick(overview->findChild<QWidget*>(QStringLiteral("circleToCheck")), Qt::LeftButton);
        search->setText(QStringLiteral("malý 12"));
        shoot(QStringLiteral("overview-search.png"));
        search->clear();
        settle();
    }
    out.flush();
    spuApp->testManager()->clearTests();
    QDir(spuApp->testsPath()).removeRecursively();
    window.logout();
    return 0;
}
