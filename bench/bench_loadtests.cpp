// Loading the tests folder at sign-in: SPUTestManager::loadTests on a folder
// of synthetic tests, against a bare loop that only reads and parses the same
// "test.json" files one after another, in the same run. loadTests reads the
// files on one thread per core; it is also timed reading them all on the
// calling thread, as on a machine with a single core. The folder grows through the sizes given
// (default 1000 2000 5000 10000 tests); at each size the bench prints both
// times (median of the rounds), their ratio, the growth against the first size,
// and the memory the loaded store takes: the peak resident size while loading
// and the heap the records keep, against the size of the JSON on disk.
// Goals: loadTests within 1.2 x the bare loop, growing linearly; the peak
// within the size of the JSON.
//
//   bench_loadtests [size ...]      KORVAN_BENCH_ROUNDS=n (default 3)

#include "BenchEnvironment.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <malloc.h>
#endif

namespace {

QJsonObject subtestData(QRandomGenerator& random, int index)
{
    QJsonArray answers;
    const int items = 12 + static_cast<int>(random.bounded(12));
    int points = 0;
    for (int i = 0; i < items; ++i) {
        const bool correct = random.bounded(4) != 0;
        points += correct ? 1 : 0;
        answers.append(QJsonObject{ { QStringLiteral("item"), i + 1 },
            { QStringLiteral("answer"), QStringLiteral("odpověď %1").arg(random.bounded(100)) },
            { QStringLiteral("correct"), correct }, { QStringLiteral("points"), correct ? 1 : 0 } });
    }
    QJsonObject timers;
    for (int t = 1; t <= 2; ++t)
        timers.insert(QStringLiteral("t%1").arg(t),
            QJsonObject{ { QStringLiteral("value"), static_cast<int>(random.bounded(300)) },
                { QStringLiteral("startTime"), QString() } });
    return QJsonObject{ { QStringLiteral("status"),
                            index % 3 == 0 ? QStringLiteral("partial") : QStringLiteral("complete") },
        { QStringLiteral("answers"), answers }, { QStringLiteral("timers"), timers },
        { QStringLiteral("score"),
            QJsonObject{ { QStringLiteral("points"), points }, { QStringLiteral("maxPoints"), items } } },
        { QStringLiteral("note"), QStringLiteral("Poznámka examinátora k subtestu %1").arg(index) } };
}

void writeTests(const QString& folder, int from, int to, const QString& examiner, const QString& other)
{
    QRandomGenerator random(20141205 + from);
    for (int n = from; n < to; ++n) {
        QJsonArray subtests;
        for (int i = 1; i <= 15; ++i)
            subtests.append(QJsonObject{ { QStringLiteral("index"), i }, { QStringLiteral("variant"), n % 2 },
                { QStringLiteral("status"), 2 }, { QStringLiteral("data"), subtestData(random, i) } });
        const QString guid = QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 16, QLatin1Char('0')).toUpper();
        const QJsonObject test{ { QStringLiteral("guid"), guid },
            { QStringLiteral("name"), QStringLiteral("Proband Číslo %1").arg(n) },
            { QStringLiteral("note"), QStringLiteral("Kontrolní vyšetření") },
            { QStringLiteral("birthDate"), QStringLiteral("2011-04-12") }, { QStringLiteral("spu"), 2 },
            { QStringLiteral("sex"), n % 2 }, { QStringLiteral("variant"), n % 2 }, { QStringLiteral("trial"), false },
            { QStringLiteral("status"), 1 + n % 4 }, { QStringLiteral("selectedQuestionIndex"), -1 },
            { QStringLiteral("dateCreated"), QStringLiteral("2014-03-05T09:07:00+01:00") },
            { QStringLiteral("probatorGUID"), n % 10 == 0 ? other : examiner },
            { QStringLiteral("subTests"), subtests } };
        QDir().mkpath(folder + QLatin1Char('/') + guid);
        QFile file(folder + QLatin1Char('/') + guid + QStringLiteral("/test.json"));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(test).toJson());
    }
}

// Resident sizes of the process in bytes, from /proc/self/status: the current
// one and the peak since the last reset.
qint64 statusBytes(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

void resetPeak()
{
    // Writing 5 sets the peak resident size back to the current one.
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

qint64 heapInUse()
{
#ifdef Q_OS_LINUX
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

void releaseFreeHeap()
{
#ifdef Q_OS_LINUX
    malloc_trim(0);
#endif
}

struct Figures
{
    int count = 0;
    qint64 bytes = 0;
    qint64 bare = 0;
    qint64 load = 0;
    qint64 loadOneThread = 0;
    qint64 peak = 0;
    qint64 held = 0;
};

QString mb(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    useBenchEnvironment(home);
    SPUApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = { 1000, 2000, 5000, 10000 };
    std::sort(sizes.begin(), sizes.end());
    const int rounds = qMax(1,
        qEnvironmentVariableIntValue("KORVAN_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("KORVAN_BENCH_ROUNDS") : 3);
    QTextStream out(stdout);

    // Signing in unpacks the data archive, which lives beside the program.
    spuApp->testManager()->setArchivePath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/appdata.lib"));
    SPUProbator* probator = SPUProbator::signIn(QStringLiteral("Bench Examiner"), QStringLiteral("bench"));
    spuApp->setProbator(probator);
    const QString folder = home.filePath(QStringLiteral("tests"));
    const QString other = SPUProbator::examinerGuid(QStringLiteral("OTHER"));

    QList<Figures> results;
    int written = 0;
    for (const int count : qAsConst(sizes)) {
        writeTests(folder, written, count, probator->guid(), other);
        written = count;
        Figures figures;
        figures.count = count;
        const QStringList folders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& f : folders)
            figures.bytes += QFileInfo(folder + QLatin1Char('/') + f + QStringLiteral("/test.json")).size();

        QList<qint64> bare, load, loadOneThread;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            int parsed = 0;
            for (const QString& f : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
                QFile file(folder + QLatin1Char('/') + f + QStringLiteral("/test.json"));
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                if (!QJsonDocument::fromJson(file.readAll()).isNull())
                    ++parsed;
            }
            bare << timer.elapsed();

            SPUTestManager store;
            store.setTestsFolder(folder);
            timer.restart();
            store.loadTests();
            load << timer.elapsed();
            if (parsed != count || store.tests().size() + store.otherTests().size() != count) {
                out << "unexpected counts: " << parsed << " parsed, " << store.tests().size() << " + "
                    << store.otherTests().size() << " loaded\n";
                return 1;
            }
            // The store saves its tests when it goes; that is not part of
            // loading, and the files stay as written for the next round.
            store.setTestsFolder(QString());
            store.clearTests();

            // As on a machine with one core: every file read by the calling
            // thread.
            SPUTestManager single;
            single.setReadingThreads(1);
            single.setTestsFolder(folder);
            timer.restart();
            single.loadTests();
            loadOneThread << timer.elapsed();
            if (single.tests().size() + single.otherTests().size() != count) {
                out << "unexpected count on one thread: " << single.tests().size() + single.otherTests().size() << "\n";
                return 1;
            }
            single.setTestsFolder(QString());
            single.clearTests();
        }
        figures.bare = median(bare);
        figures.load = median(load);
        figures.loadOneThread = median(loadOneThread);

        // Memory in a round of its own, untimed.
        {
            releaseFreeHeap();
            const qint64 heapBefore = heapInUse();
            const qint64 residentBefore = statusBytes("VmRSS:");
            resetPeak();
            SPUTestManager store;
            store.setTestsFolder(folder);
            store.loadTests();
            figures.peak = statusBytes("VmHWM:") - residentBefore;
            figures.held = heapInUse() - heapBefore;
            store.setTestsFolder(QString());
            store.clearTests();
        }
        results << figures;
        out << count << " tests (" << figures.bytes / count << " bytes of test.json each): bare " << figures.bare
            << " ms, loadTests " << figures.load << " ms, ratio "
            << QString::number(double(figures.load) / double(figures.bare), 'f', 2) << " (with one loading thread "
            << figures.loadOneThread << " ms, ratio "
            << QString::number(double(figures.loadOneThread) / double(figures.bare), 'f', 2) << "); peak "
            << mb(figures.peak) << " for " << mb(figures.bytes) << " of JSON\n";
        out.flush();
    }

    out << "\n(loadTests on " << QThread::idealThreadCount()
        << " threads; \"1 thread\": every file read by the calling thread alone)\n";
    out << "   tests   bare ms   load ms   ratio   growth   1 thread ms   ratio   JSON        peak        peak/JSON   "
           "heap kept\n";
    const Figures& first = results.first();
    bool met = true;
    for (const Figures& f : qAsConst(results)) {
        const double ratio = double(f.load) / double(f.bare);
        // Load time per test against the first size's: 1.00 is linear.
        const double growth = (double(f.load) / f.count) / (double(first.load) / first.count);
        const double memory = double(f.peak) / double(f.bytes);
        met = met && ratio <= 1.2 && memory <= 1.0 && growth <= 1.2;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11\n")
                   .arg(f.count, 8)
                   .arg(f.bare, 9)
                   .arg(f.load, 9)
                   .arg(ratio, 7, 'f', 2)
                   .arg(growth, 8, 'f', 2)
                   .arg(f.loadOneThread, 13)
                   .arg(double(f.loadOneThread) / double(f.bare), 7, 'f', 2)
                   .arg(mb(f.bytes), -11)
                   .arg(mb(f.peak), -11)
                   .arg(memory, 11, 'f', 2)
                   .arg(mb(f.held), 11);
    }
    out << "goals: loadTests <= 1.20 x bare, peak <= 1.00 x JSON, growth near 1.00: " << (met ? "met" : "NOT met")
        << "\n";
    spuApp->setProbator(nullptr);
    return 0;
}
