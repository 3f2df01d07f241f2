// Loading the tests folder at sign-in: SPUTestManager::loadTests on a folder
// of synthetic tests, against a bare loop that only reads and parses the same
// "test.json" files. Prints both times (median of several rounds) and their
// ratio; the goal is loadTests within 1.5 x the bare loop.
//
//   bench_loadtests [number of tests, default 10000]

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

#include <algorithm>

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

void writeTests(const QString& folder, int count, const QString& examiner, const QString& other)
{
    QRandomGenerator random(20141205);
    for (int n = 0; n < count; ++n) {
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

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setApplicationName(QStringLiteral("Korvan"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora University"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.8.3"));
    SPUApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTextStream out(stdout);

    // Signing in unpacks the data archive, which lives beside the program.
    spuApp->testManager()->setArchivePath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/appdata.lib"));
    SPUProbator* probator = SPUProbator::signIn(QStringLiteral("Bench Examiner"), QStringLiteral("bench"));
    spuApp->setProbator(probator);
    const QString folder = home.filePath(QStringLiteral("tests"));
    writeTests(folder, count, probator->guid(), SPUProbator::examinerGuid(QStringLiteral("OTHER")));
    qint64 bytes = 0;
    const QStringList folders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& f : folders)
        bytes += QFileInfo(folder + QLatin1Char('/') + f + QStringLiteral("/test.json")).size();
    out << "tests: " << count << ", " << bytes / count << " bytes of test.json each\n";

    QList<qint64> bare, load;
    for (int round = 0; round < 5; ++round) {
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
        // The store saves its tests when it goes; that is not part of loading.
        store.clearTests();
    }
    const qint64 b = median(bare), l = median(load);
    out << "bare read+parse: " << b << " ms\n";
    out << "loadTests:       " << l << " ms\n";
    out << "ratio:           " << QString::number(double(l) / double(b), 'f', 2) << " (goal <= 1.50)\n";
    spuApp->setProbator(nullptr);
    return 0;
}
