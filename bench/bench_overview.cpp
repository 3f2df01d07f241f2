// The overview's refill: SPUOverViewWidget showing 2,000 and 10,000 tests
// (the model's addtests with one cell widget per row), a search keystroke,
// and, as the baseline measured in the same run, a refill of the same rows
// into a plain item model without cell widgets.
//
//   bench_overview [row counts, default "2000 10000"]

#include "MainWindow.h"
#include "SPUApplication.h"
#include "SPUOverViewWidget.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTestTableModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The same items as the overview's rows, without the cell widgets.
void plainRefill(QStandardItemModel& model, const QList<SPUTest*>& tests)
{
    model.removeRows(0, model.rowCount());
    for (const SPUTest* test : tests) {
        auto* date = new QStandardItem();
        date->setData(test->dateCreated(), Qt::DisplayRole);
        model.appendRow({ new QStandardItem(test->name()), date, new QStandardItem(QStringLiteral("Základní")),
            new QStandardItem(
                SPUTestTableModel::statusIcon(test->status()), SPUTestTableModel::statusText(test->status())) });
    }
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setApplicationName(QStringLiteral("Korvan"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora University"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.8.3"));
    SPUApplication app(argc, argv);
    QTextStream out(stdout);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = { 2000, 10000 };

    spuApp->testManager()->setArchivePath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/appdata.lib"));
    SPUProbator* probator = SPUProbator::signIn(QStringLiteral("Bench Examiner"), QStringLiteral("bench"));
    spuApp->setProbator(probator);
    MainWindow window;
    window.resize(1024, 700);
    window.show();
    window.changeWidget(MainWindow::OverviewPage);
    SPUOverViewWidget* overview = window.overviewWidget();
    auto* search = overview->findChild<QLineEdit*>(QStringLiteral("lineEditSearch"));

    const QString names[] = { QStringLiteral("Adam Černý"), QStringLiteral("Běla Šťastná"),
        QStringLiteral("Cyril Malý"), QStringLiteral("Dana Veselá"), QStringLiteral("Emil Novotný") };
    for (int count : counts) {
        // As at a sign-in: the tests are on disk and the store loads them.
        for (int n = 0; n < count; ++n) {
            SPUTest test(probator, nullptr);
            test.setName(names[n % 5] + QLatin1Char(' ') + QString::number(n));
            test.setStatus(1 + n % 4);
            test.save(spuApp->testsPath());
        }
        QElapsedTimer signIn;
        signIn.start();
        spuApp->testManager()->loadTests();
        QCoreApplication::processEvents();
        const qint64 loadAndShow = signIn.elapsed();
        const QList<SPUTest*> tests = spuApp->testManager()->tests();

        QList<qint64> refill, keystroke, plain;
        QTableView plainView;
        QStandardItemModel plainModel(0, 5);
        plainView.setModel(&plainModel);
        plainView.resize(1000, 500);
        plainView.show();
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            overview->model()->addtests(tests);
            QCoreApplication::processEvents();
            refill << timer.elapsed();

            timer.restart();
            plainRefill(plainModel, tests);
            QCoreApplication::processEvents();
            plain << timer.elapsed();
        }
        for (int round = 0; round < 3; ++round) {
            search->clear();
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            search->setText(QStringLiteral("c"));
            QCoreApplication::processEvents();
            keystroke << timer.elapsed();
        }
        search->clear();
        const qint64 r = median(refill), p = std::max<qint64>(1, median(plain)), k = median(keystroke);
        out << count << " rows: sign-in load and first refill " << loadAndShow << " ms, refill " << r
            << " ms, search keystroke (\"c\") " << k << " ms, plain refill " << p
            << " ms, refill / plain = " << QString::number(double(r) / double(p), 'f', 1) << "\n";
        out.flush();
        spuApp->testManager()->clearTests();
        QDir(spuApp->testsPath()).removeRecursively();
    }
    window.logout();
    return 0;
}
