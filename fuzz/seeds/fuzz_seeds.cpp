// Writes the seed corpora of the fuzz targets with the program's own code:
// test records and examiner profiles as the program saves them, data
// archives as the packer builds them (and a few hostile ones made with the
// same ZIP library), texts and objects as the program hands them to pages.
//
//   fuzz_seeds <fuzz folder>      (writes <fuzz folder>/corpus/<target>/*)
//
// Run it once after a change of a stored format and commit the files.

#include "FuzzSupport.h"
#include "SPUProbator.h"
#include "SPUSubTest.h"
#include "SPUTest.h"
#include "SPUUploadPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <zlib.h>

#include <cstdio>
#include <memory>

namespace {

// Used for the packer's password file and for the encrypted entries of zipOf(). Whoever reads
// these seeds needs the same value, so it cannot be changed on this side alone.
const QByteArray archivePassword("Fuzz2026");

// Set by main before the first seed is written; writeSeed() puts each target's folder below it.
QString corpusRoot;

// Marked noreturn so that code after a failed test, such as the use of a pointer in
// probatorSeeds(), needs no further branch.
[[noreturn]] void fail(const QString& message)
{
    QTextStream(stderr) << "fuzz_seeds: " << message << '\n';
    std::exit(1);
}

// An existing seed of that name is replaced, so a new run updates the corpus in place. Files whose
// names are no longer produced stay where they are.
void writeSeed(const QString& target, const QString& name, const QByteArray& data)
{
    const QString folder = corpusRoot + QLatin1Char('/') + target;
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot make %1").arg(folder));
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        fail(QStringLiteral("cannot write %1").arg(file.fileName()));
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened ends the run instead of becoming an empty seed.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return file.readAll();
}

// An empty start time stands for a timer that is not running; pageData() passes one unless
// `running` is set.
QVariantMap timer(int value, const QString& startTime)
{
    return { { QStringLiteral("value"), value }, { QStringLiteral("startTime"), startTime } };
}

// Subtest data shaped like what a test page hands back.
QVariantMap pageData(int subtest, const QString& status, bool running)
{
    // The three answers differ in kind: a whole number, a text and a fraction. The text holds
    // quotes, a line break and a tag, so that each escaping step on its way has something to do.
    QVariantMap answers;
    answers.insert(QStringLiteral("q1"), QVariantMap{ { QStringLiteral("choice"), 2 } });
    answers.insert(
        QStringLiteral("q2"), QVariantMap{ { QStringLiteral("text"), QStringLiteral("pes \"Alík\"\n<b>") } });
    answers.insert(QStringLiteral("q3"), QVariantMap{ { QStringLiteral("value"), 12.5 } });
    QVariantMap timers;
    timers.insert(QStringLiteral("t1"), timer(95, running ? QStringLiteral("2026-03-02T10:15:00") : QString()));
    // Between them the values cover the JSON kinds: numbers, texts, a boolean, a list, nested
    // objects and, under "extra", a null.
    return {
        { QStringLiteral("subtest"), subtest },
        { QStringLiteral("title"), QStringLiteral("Čtení s porozuměním") },
        { QStringLiteral("variant"), QStringLiteral("a") },
        { QStringLiteral("status"), status },
        { QStringLiteral("answers"), answers },
        { QStringLiteral("notes"), QStringLiteral("Dítě bylo unavené.") },
        { QStringLiteral("discontinued"), false },
        { QStringLiteral("points"), 7 },
        { QStringLiteral("maxPoints"), 10 },
        { QStringLiteral("parts"),
            QVariantList{ QVariantMap{ { QStringLiteral("label"), QStringLiteral("A") },
                { QStringLiteral("points"), 3 }, { QStringLiteral("maxPoints"), 5 } } } },
        { QStringLiteral("timers"), timers },
        { QStringLiteral("extra"), QVariant::fromValue(nullptr) },
    };
}

// Gives three records: one untouched, one partly filled and still ongoing, one finished with data
// in each subtest. Their order matters to serverSeeds(), which treats the first and the second
// differently.
QList<std::shared_ptr<SPUTest>> sampleTests(SPUProbator* probator)
{
    QList<std::shared_ptr<SPUTest>> tests;

    tests << std::make_shared<SPUTest>(probator, nullptr);

    auto filled = std::make_shared<SPUTest>(probator, nullptr);
    filled->setName(QStringLiteral("Jan Novák"));
    // U+2028 may stand unescaped in JSON but ended a line in older JavaScript string literals, and
    // "</script>" would close an inline script. Both make the note a useful text for the page
    // script seeds.
    filled->setNote(QStringLiteral("Poznámka: \"uvozovky\", 'apostrofy', </script>\nřádek\tdva \u2028"));
    filled->setBirthDate(QDate(2015, 3, 4).toString(Qt::TextDate));
    filled->setSpu(0);
    filled->setSex(1);
    filled->setVariant(1);
    filled->setStatus(SPUTest::Ongoing);
    filled->setSelectedQuestionIndex(4);
    // Only subtests 1, 3 and 15 get data, each with another status, and the one in 3 has a running
    // timer. The others stay as the constructor left them.
    filled->subTest(1)->setData(pageData(1, QStringLiteral("complete"), false));
    filled->subTest(3)->setData(pageData(3, QStringLiteral("partial"), true));
    filled->subTest(15)->setData(pageData(15, QStringLiteral("empty"), false));
    tests << filled;

    // Unlike the filled record, this one is given neither a note nor a birth date.
    auto closed = std::make_shared<SPUTest>(probator, nullptr);
    closed->setName(QStringLiteral("Eliška Dvořáková"));
    closed->setStatus(SPUTest::Finished);
    closed->setTrial(true);
    closed->setSex(0);
    closed->setSpu(2);
    for (int i = 1; i <= SPUTest::subTestCount(); ++i)
        closed->subTest(i)->setData(pageData(i, QStringLiteral("complete"), false));
    tests << closed;
    return tests;
}

void testRecordSeeds(const QList<std::shared_ptr<SPUTest>>& tests, const QString& scratch)
{
    int n = 0;
    for (const auto& test : tests) {
        if (!test->save(scratch))
            fail(QStringLiteral("cannot save a test"));
        // The seed is the saved file itself, read back from the folder named after the test's
        // GUID, and so has the exact bytes save() wrote.
        writeSeed(QStringLiteral("testrecord"), QStringLiteral("record-%1.json").arg(++n),
            readAll(scratch + QLatin1Char('/') + test->guid() + QStringLiteral("/test.json")));
    }
}

// The first examiner is returned to the caller, who must delete it; the tests are built with this
// pointer. The other two are freed here once their profiles have been copied.
SPUProbator* probatorSeeds(const QString& dataHome)
{
    // This path has to match the one signIn() writes to, which follows from the data folder that
    // main sets in the environment.
    const QString probators = dataHome + QStringLiteral("/Korvan/probators");
    SPUProbator* first = SPUProbator::signIn(QStringLiteral("jana nováková"), QStringLiteral("heslo"));
    if (!first)
        fail(QStringLiteral("cannot sign in"));
    writeSeed(QStringLiteral("probator"), QStringLiteral("profile-1.json"),
        readAll(SPUProbator::profilePath(probators, first->guid())));
    // Signs in with the same name in other capitals and with a doubled space. The profile is
    // looked up by the GUID this sign-in returns, so nothing here depends on whether it equals the
    // first one.
    std::unique_ptr<SPUProbator> again(SPUProbator::signIn(QStringLiteral("Jana  Nováková"), QStringLiteral("heslo")));
    if (!again)
        fail(QStringLiteral("cannot sign in again"));
    writeSeed(QStringLiteral("probator"), QStringLiteral("profile-2.json"),
        readAll(SPUProbator::profilePath(probators, again->guid())));
    std::unique_ptr<SPUProbator> other(SPUProbator::signIn(QStringLiteral("Petr Dvořák"), QStringLiteral("Ř3x!")));
    if (!other)
        fail(QStringLiteral("cannot sign in another examiner"));
    writeSeed(QStringLiteral("probator"), QStringLiteral("profile-3.json"),
        readAll(SPUProbator::profilePath(probators, other->guid())));
    return first;
}

// The keys are paths relative to `root`. Parent folders are made on the way, so the map needs no
// entries for them.
void writeTree(const QString& root, const QMap<QString, QByteArray>& files)
{
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            fail(QStringLiteral("cannot write %1").arg(path));
    }
}

// One entry written with the ZIP library directly.
struct Entry
{
    // Written into the archive as it stands, so a name such as "../x" gets through. A trailing
    // slash makes the entry a folder.
    QString name;
    QByteArray data;
    bool encrypted = true;
    // Method 0 stores the data without compressing it.
    int method = Z_DEFLATED;
    // File type bits of a Unix mode, such as 0120000 for a symbolic link. With 0 the attributes
    // stay as setPermissions() made them.
    quint32 unixType = 0;
};

// Each call builds its archive at the same path and returns the bytes, so the file is of no use
// after the next call. Entries are written in list order, which the seed with a file followed by a
// folder of the same name needs.
QByteArray zipOf(const QString& scratch, const QList<Entry>& entries)
{
    const QString path = scratch + QStringLiteral("/direct.zip");
    QFile::remove(path);
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        fail(QStringLiteral("cannot create %1").arg(path));
    for (const Entry& entry : entries) {
        QuaZipNewInfo info(entry.name);
        // Qt keeps one hex digit each for owner, user, group and others: 0x7755 is mode 755 for
        // folders and 0x6644 is mode 644 for files.
        info.setPermissions(entry.name.endsWith(QLatin1Char('/')) ? QFileDevice::Permissions(0x7755)
                                                                  : QFileDevice::Permissions(0x6644));
        // The upper half of the attributes holds the Unix mode and its top four bits the file
        // type; the mask clears just those four. For a link, 0120000 is 0xA000, which shifted by
        // 16 gives 0xA0000000, and the permission bits below are kept.
        if (entry.unixType)
            info.externalAttr = (info.externalAttr & 0x0fffffffu) | (entry.unixType << 16);
        // The checksum is computed in advance because open() needs it for the encryption header,
        // which is written before any data.
        const quint32 crc
            = quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()), uInt(entry.data.size())));
        QuaZipFile out(&zip);
        // A null password writes the entry unencrypted.
        if (!out.open(QIODevice::WriteOnly, info, entry.encrypted ? archivePassword.constData() : nullptr, crc,
                entry.method, Z_BEST_COMPRESSION)
            || out.write(entry.data) != entry.data.size())
            fail(QStringLiteral("cannot add %1").arg(entry.name));
        // Entries share the one archive file, so each must be closed before the next is opened.
        out.close();
    }
    zip.close();
    // Closing writes the central directory, so an error there shows only now, and the file is
    // complete only after this test.
    if (zip.getZipError() != UNZ_OK)
        fail(QStringLiteral("cannot finish %1").arg(path));
    return readAll(path);
}

void archiveSeeds(const QString& scratch)
{
    // An archive as the build makes the data archive, from a small tree.
    const QString tree = scratch + QStringLiteral("/tree");
    // The paths are ones that SPUArchiveExtractor::isDataArchiveEntry() accepts: "protocol.html"
    // and names below "Subtests/".
    writeTree(tree,
        { { QStringLiteral("protocol.html"), "<html><body><h1>Protokol</h1></body></html>\n" },
            { QStringLiteral("Subtests/main/00a-main.html"), "<html><body>menu</body></html>\n" },
            { QStringLiteral("Subtests/main/01a-main.html"), "<html><body><p>1</p></body></html>\n" },
            { QStringLiteral("Subtests/common/spu.js"), "function getSubtestData() { return {}; }\n" } });
    QFile passwordFile(scratch + QStringLiteral("/password"));
    if (!passwordFile.open(QIODevice::WriteOnly) || passwordFile.write(archivePassword + '\n') < 0)
        fail(QStringLiteral("cannot write the password file"));
    // Closing flushes the buffered password to disk, where the packer, a separate process, must
    // find it.
    passwordFile.close();
    const QString packed = scratch + QStringLiteral("/packed.lib");
    // The packer's path is fixed at compile time by a macro. execute() returns a negative value
    // when the program cannot be started or crashes, so the test for a nonzero result covers those
    // cases too.
    const int exitCode = QProcess::execute(
        QStringLiteral(KORVAN_PACKER), { QStringLiteral("--password-file"), passwordFile.fileName(), packed, tree });
    if (exitCode != 0)
        fail(QStringLiteral("the packer failed"));
    writeSeed(QStringLiteral("archive"), QStringLiteral("packed.lib"), readAll(packed));

    const QByteArray page("<html><body><p>Úloha</p></body></html>\n");
    // No entry is encrypted. Together they cover a folder, a compressed file, a stored file and an
    // empty file.
    writeSeed(QStringLiteral("archive"), QStringLiteral("plain.zip"),
        zipOf(scratch,
            { { QStringLiteral("Subtests/"), QByteArray(), false },
                { QStringLiteral("Subtests/main/01a-main.html"), page, false },
                { QStringLiteral("Subtests/main/01b-main.html"), page, false, 0 },
                { QStringLiteral("protocol.html"), QByteArray(), false } }));
    // Encrypted but not compressed. There is no entry for the folders "a" and "a/b", so the
    // extractor has to make them itself for "c.txt".
    writeSeed(QStringLiteral("archive"), QStringLiteral("stored.zip"),
        zipOf(scratch,
            { { QStringLiteral("a/b/c.txt"), "abc", true, 0 }, { QStringLiteral("a/d/"), QByteArray(), true, 0 } }));
    // Names and kinds the extractor must refuse, next to good entries.
    writeSeed(QStringLiteral("archive"), QStringLiteral("through-link.zip"),
        zipOf(scratch, { { QStringLiteral("good.txt"), "good", false }, { QStringLiteral("escape/x"), "x", false } }));
    // The name itself is ordinary, as are those in the archive before. They matter when the target
    // folder already holds a link called "victim" or "escape": createFile() and enterFolder() then
    // refuse to go through it.
    writeSeed(QStringLiteral("archive"), QStringLiteral("over-link.zip"),
        zipOf(scratch, { { QStringLiteral("good.txt"), "good", false }, { QStringLiteral("victim"), "bad", false } }));
    // placeForName() refuses the ".." segment. By then "good.txt" has been written, so the
    // rollback is exercised as well.
    writeSeed(QStringLiteral("archive"), QStringLiteral("parent.zip"),
        zipOf(scratch, { { QStringLiteral("good.txt"), "good", false }, { QStringLiteral("../x"), "x", false } }));
    // The link is recognised by its type bits, not by its content; the data is the path it would
    // point to. writeCurrentEntry() refuses it before anything is created.
    writeSeed(QStringLiteral("archive"), QStringLiteral("symlink.zip"),
        zipOf(scratch,
            { { QStringLiteral("good.txt"), "good", false },
                { QStringLiteral("link"), "../outside", false, Z_DEFLATED, 0120000 } }));
    // The second entry needs "a" as a folder where the first has just written a file.
    // enterFolder() cannot open it as a folder, so the extraction fails and "a" is removed again.
    writeSeed(QStringLiteral("archive"), QStringLiteral("file-then-folder.zip"),
        zipOf(scratch, { { QStringLiteral("a"), "file", false }, { QStringLiteral("a/b"), "under a file", false } }));
}

// Writes each code unit as two bytes, low byte first: "J" (U+004A) becomes 4A 00 and U+2028
// becomes 28 20. Unpaired surrogates survive this, whereas UTF-8 would replace them.
QByteArray utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

void pageScriptSeeds(const QList<std::shared_ptr<SPUTest>>& tests)
{
    // Texts that are hard to embed in a script: quotes and backslashes, script and comment tags,
    // control characters and surrogates. The fourth has its length of 7 given because it contains
    // a zero unit, which would otherwise end it. The fifth holds two lone surrogates around an
    // "x", then a valid pair.
    const QString texts[] = {
        QStringLiteral("Jan Novák"),
        QStringLiteral("it's \"quoted\" \\ back\\slash\n\r\ttab"),
        QStringLiteral("</script><script>alert(1)</script><!--"),
        QString::fromUtf16(u"\u2028\u2029\u0000\u001f\u007f\u00a0\ufeff", 7),
        QString(QChar(0xd800)) + QStringLiteral("x") + QChar(0xdc00) + QChar(0xd83d) + QChar(0xde00),
        QStringLiteral("1.8.3"),
        QStringLiteral("<div class=\"q\" id='q1'>\r\n  <p>Přečti: „Ahoj“</p>\r\n</div>\n"),
    };
    int n = 0;
    for (const QString& text : texts) {
        if (!text.isEmpty())
            writeSeed(QStringLiteral("pagescript"), QStringLiteral("text-%1").arg(++n), utf16(text));
    }
    // The protocols are numbered from 1 in a series of their own.
    n = 0;
    for (const auto& test : tests) {
        std::unique_ptr<QJsonDocument> protocol(test->toProtocolJson());
        writeSeed(QStringLiteral("pagescript"), QStringLiteral("protocol-%1.json").arg(++n),
            protocol->toJson(QJsonDocument::Compact));
    }
    writeSeed(QStringLiteral("pagescript"), QStringLiteral("subtest-data.json"),
        QJsonDocument(QJsonObject::fromVariantMap(pageData(2, QStringLiteral("partial"), true)))
            .toJson(QJsonDocument::Compact));
}

// Upload packages as the program sends them, each after the GUID of the
// address it is sent to; one is sent to another test's address.
void serverSeeds(const QList<std::shared_ptr<SPUTest>>& tests)
{
    // Counts the packages written so far: it is 0 while the first test is handled and becomes 2
    // when the second one's seed is written.
    int n = 0;
    for (const auto& test : tests) {
        // The first test gets no PDF files, so its package covers the case without protocols.
        if (n > 0) {
            // The second and later tests have their protocols.
            const QString folder = SPUTest::testsFolder() + QLatin1Char('/') + test->guid();
            QDir().mkpath(folder);
            for (const bool anonymized : { false, true }) {
                // The content begins with "%PDF-", the signature the server target expects of an
                // accepted PDF. Each file is closed at the end of its loop pass and is thus
                // complete before the package is built.
                QFile pdf(test->protocolPath(anonymized));
                if (!pdf.open(QIODevice::WriteOnly) || pdf.write("%PDF-1.4\n1 0 obj << >> endobj\n%%EOF\n") < 0)
                    fail(QStringLiteral("cannot write %1").arg(pdf.fileName()));
            }
        }
        const QByteArray package = SPUUploadPackage::of(test.get()).bytes();
        if (package.isEmpty())
            fail(QStringLiteral("cannot build a package"));
        // The server target cuts its input after 36 bytes, so the GUID stands first with nothing
        // between it and the package.
        writeSeed(QStringLiteral("server"), QStringLiteral("upload-%1").arg(++n), test->guid().toLatin1() + package);
        // The second test's package behind the first test's GUID: the package is sound, but its
        // protocol names another test than the address does.
        if (n == 2)
            writeSeed(
                QStringLiteral("server"), QStringLiteral("other-address"), tests.first()->guid().toLatin1() + package);
    }
    // The line feed ends the path that the server target takes from the first line. The 19 bytes
    // are fewer than a GUID, so the body is empty.
    writeSeed(QStringLiteral("server"), QStringLiteral("health"), QByteArrayLiteral("/korvan/api/health\n"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        fail(QStringLiteral("usage: fuzz_seeds <fuzz folder>"));
    corpusRoot = QFile::decodeName(argv[1]) + QStringLiteral("/corpus");
    // The profiles go to a data folder of this run only.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        fail(QStringLiteral("no temporary folder"));
    const QString dataHome = scratch.path() + QStringLiteral("/data");
    QDir().mkpath(dataHome);
    // Qt takes its data location from this variable on Linux, so it must be set before the
    // application starts and before the first sign-in.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    fuzzInitApplication();

    // The sign-in comes first because the sample tests are built for this examiner, and the
    // remaining steps all use those tests or the scratch folder.
    SPUProbator* probator = probatorSeeds(dataHome);
    const QList<std::shared_ptr<SPUTest>> tests = sampleTests(probator);
    const QString testsFolder = scratch.path() + QStringLiteral("/tests");
    QDir().mkpath(testsFolder);
    testRecordSeeds(tests, testsFolder);
    archiveSeeds(scratch.path());
    pageScriptSeeds(tests);
    serverSeeds(tests);
    delete probator;
    std::printf("seeds written below %s\n", qPrintable(corpusRoot));
    return 0;
}
