// bench_extract: unpacks archives with SPUArchiveExtractor::extractArchive
// and, in the same run, with the unzip command, and prints both medians and
// their ratio. Goal: the ratio (extractArchive / unzip) is at most 1.
//
//   bench_extract [<appdata.lib>]
//
// Without an argument the build's data archive beside the bench folder
// (../bin/appdata.lib) is used. A synthetic archive of 2,000 files and about
// 50 MB, encrypted like the data archive, is timed as well, because the real
// archive is too small for a meaningful comparison.

#include "KorvanBuildSettings.h"
#include "SPUArchiveExtractor.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

// Counted rounds. compare() runs one more to warm up, so each extractor runs 8 times per archive
// and the median is the fourth of 7 sorted times.
constexpr int rounds = 7;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Text that compresses about as well as the HTML pages of the data archive.
QByteArray pageLikeText(int size, QRandomGenerator& generator)
{
    static const char* const words[] = { "<p class=\"item\">", "slovo ", "pseudoslovo ", "věta ", "čtení ", "</p>\n",
        "<td>", "</td>", "diktát ", "kočka ", "12 ", "345 ", "spuBridge.timer(", "); " };
    constexpr int wordCount = int(sizeof(words) / sizeof(words[0]));
    QByteArray text;
    // The loop overshoots by less than one word, and the longest word has 16 bytes, so 32 spare
    // bytes avoid a reallocation.
    text.reserve(size + 32);
    while (text.size() < size)
        text += words[generator.bounded(wordCount)];
    // Cuts to the exact size, possibly inside a word or a multi-byte letter; the result serves
    // only as bytes to compress.
    text.resize(size);
    return text;
}

// Writes the folder entries first, then spreads the files over them by i % folders: with 2,000
// files each of the 40 folders gets 50, and page41.html lands in f01. False as soon as a step
// fails.
bool buildSyntheticArchive(const QString& path, const QByteArray& password, int files, int fileSize)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // The fixed seed gives the same contents at every run, so results of different runs can be
    // compared.
    QRandomGenerator generator(42);
    const int folders = 40;
    for (int f = 0; f < folders; ++f) {
        // The trailing slash is what makes a zip entry a folder.
        QuaZipNewInfo info(QStringLiteral("Subtests/f%1/").arg(f, 2, 10, QLatin1Char('0')));
        info.setPermissions(QFileDevice::Permissions(0x7755));
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::WriteOnly, info, password.constData(), 0, Z_DEFLATED))
            return false;
        entry.close();
    }
    for (int i = 0; i < files; ++i) {
        const QByteArray data = pageLikeText(fileSize, generator);
        QuaZipNewInfo info(QStringLiteral("Subtests/f%1/page%2.html").arg(i % folders, 2, 10, QLatin1Char('0')).arg(i));
        info.setPermissions(QFileDevice::Permissions(0x6644));
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::WriteOnly, info, password.constData(), 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION))
            return false;
        if (entry.write(data) != data.size())
            return false;
        entry.close();
        // Closing the entry writes out the rest of the compressed data, so an error can surface
        // here although write() took every byte.
        if (entry.getZipError() != UNZ_OK)
            return false;
    }
    zip.close();
    // The zip's central directory is written on closing, so success is known only now.
    return zip.getZipError() == UNZ_OK;
}

int countFiles(const QString& root)
{
    int count = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty. An even count
// averages the two middle values: 1, 2, 3 and 10 give 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Times both extractors on one archive; false when either of them failed.
bool compare(const QString& label, const QString& archive, const QByteArray& password, const QString& unzip,
    const QString& workFolder)
{
    std::vector<double> ours;
    std::vector<double> theirs;
    int ourFiles = 0;
    int theirFiles = 0;
    // Round 0 warms the page cache and is not counted.
    for (int round = 0; round <= rounds; ++round) {
        const QString ourTarget = workFolder + QStringLiteral("/ours");
        const QString theirTarget = workFolder + QStringLiteral("/unzip");
        // Both extractors start each round without old output, and the removal stays outside the
        // timed spans.
        QDir(ourTarget).removeRecursively();
        QDir(theirTarget).removeRecursively();

        QElapsedTimer timer;
        timer.start();
        const QStringList written = SPUArchiveExtractor::extractArchive(archive, ourTarget, password);
        const double ourTime = timer.nsecsElapsed() / 1e6;
        // An empty list of written files counts as failure.
        if (written.isEmpty()) {
            out() << label << ": extractArchive failed\n";
            return false;
        }

        QDir().mkpath(theirTarget);
        QProcess process;
        // Restarted after the folder is made, so unzip's time covers starting the process,
        // extracting and waiting for its end.
        timer.restart();
        // The arguments go to the process without a shell, so paths need no quoting. -o overwrites
        // without asking; a question would leave the process waiting for an answer.
        process.start(unzip,
            { QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-P"), QString::fromLatin1(password), archive,
                QStringLiteral("-d"), theirTarget });
        // Waits up to 10 minutes, since the default of 30 seconds could cut off a slow run. False
        // also when unzip could not be started.
        const bool finished = process.waitForFinished(600000);
        const double theirTime = timer.nsecsElapsed() / 1e6;
        // The exit code means something only after a normal exit, so the exit status is tested
        // first.
        if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            out() << label << ": unzip failed: " << process.readAllStandardError() << '\n';
            return false;
        }
        if (round > 0) {
            ours.push_back(ourTime);
            theirs.push_back(theirTime);
        }
        // Overwritten in each round; the report and the result use the counts of the last one.
        ourFiles = countFiles(ourTarget);
        theirFiles = countFiles(theirTarget);
    }
    QDir(workFolder + QStringLiteral("/ours")).removeRecursively();
    QDir(workFolder + QStringLiteral("/unzip")).removeRecursively();

    const double ourMedian = median(ours);
    const double theirMedian = median(theirs);
    out() << label << " (" << QFileInfo(archive).size() / 1024 << " KiB, " << ourFiles << " files";
    if (ourFiles != theirFiles)
        out() << ", unzip wrote " << theirFiles;
    out() << "):\n";
    out() << "  extractArchive median " << QString::number(ourMedian, 'f', 1) << " ms, unzip median "
          << QString::number(theirMedian, 'f', 1) << " ms over " << rounds << " rounds\n";
    // Missing the goal is only printed. With medians of 120 and 100 ms the ratio is 1.20, yet the
    // result stays true when the file counts agree.
    out() << "  ratio extractArchive/unzip " << QString::number(ourMedian / theirMedian, 'f', 2)
          << (ourMedian <= theirMedian ? " (goal <= 1.00 met)" : " (goal <= 1.00 missed)") << '\n';
    out().flush();
    // Differing file counts fail the comparison, since the times would then measure different
    // work.
    return ourFiles == theirFiles;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString archive = args.size() > 1
        ? args.at(1)
        : QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/appdata.lib"));
    const QByteArray password(KorvanBuildSettings::archivePassword);

    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty()) {
        out() << "bench_extract: the unzip command is missing\n";
        return 1;
    }
    if (!QFileInfo::exists(archive)) {
        out() << "bench_extract: no archive at " << archive << '\n';
        return 1;
    }
    // Holds the synthetic archive and both output folders, and is removed with its contents when
    // main() returns.
    QTemporaryDir work;
    if (!work.isValid()) {
        out() << "bench_extract: no temporary folder\n";
        return 1;
    }

    bool ok = compare(QStringLiteral("appdata.lib"), archive, password, unzip, work.path());

    const QString synthetic = work.filePath(QStringLiteral("synthetic.zip"));
    // 2,000 files of 25 KiB make 51,200,000 bytes before compression.
    if (!buildSyntheticArchive(synthetic, password, 2000, 25 * 1024)) {
        out() << "bench_extract: the synthetic archive could not be built\n";
        return 1;
    }
    // compare() stands before ok so that the synthetic archive is timed even when the first
    // comparison failed; either failure makes the exit code 1.
    ok = compare(QStringLiteral("synthetic archive"), synthetic, password, unzip, work.path()) && ok;
    return ok ? 0 : 1;
}
