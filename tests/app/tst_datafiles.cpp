/*
 * Exercises the writing of record files against real file system conditions: a write either
 * replaces the whole file or leaves the old one untouched, with a reason in the error text.
 * Failures are provoked for real, by a tiny mounted file system that is filled up or by a lowered
 * file size limit of the process. Links and folders in the file's place are refused, and abandoned
 * temporary files are cleared away. The small mount is kept in the test object's members, set by
 * mountSmallFileSystem() and undone by cleanup(), which Qt Test calls after every test row.
 */
#include "KorvanTestMain.h"
#include "SPUDataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A marker instead of an empty array keeps a file that cannot be opened from comparing equal
    // to an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

bool writePlain(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The flush belongs to the result: write() may only have filled the buffer, and a full disk
    // would show up later.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// A JSON-like record of about `size` bytes.
QByteArray record(int size, char fill)
{
    QByteArray bytes("{\n    \"note\": \"");
    // The opening takes 15 bytes and the closing 4, so a size of 2000 gets 1981 fill bytes and
    // comes out exact. Below 19 the fill is empty and the record stays at 19 bytes.
    bytes += QByteArray(qMax(0, size - bytes.size() - 4), fill);
    bytes += "\"\n}\n";
    return bytes;
}

// Lowers the file size limit for as long as it lives; writes beyond it fail
// with EFBIG instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        small.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler; the other way round, a write in between
        // could still end the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit a second time, possibly while another object still relies on
    // the lowered one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isActive() const { return m_ok; }

private:
    struct rlimit m_saved;
    void (*m_handler)(int);
    bool m_ok = false;
};

} // namespace

class TestDataFiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void writesAndReplaces();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void refusesLinksAndFolders_data();
    void refusesLinksAndFolders();
    void leftoverTemporaryFilesAreRemoved();

private:
    // Mounts a tmpfs of `kilobytes` at a fresh folder; empty when mounting is
    // not permitted here.
    QString mountSmallFileSystem(int kilobytes);

    // Owned by the test object and null when no mount was tried; cleanup() deletes it.
    QTemporaryDir* m_mountBase = nullptr;
    QString m_mounted;
};

QString TestDataFiles::mountSmallFileSystem(int kilobytes)
{
    // Mounting normally needs root, so other users get the empty result at once and the caller
    // skips the row.
    if (geteuid() != 0)
        return QString();
    m_mountBase = new QTemporaryDir();
    const QString point = m_mountBase->filePath(QStringLiteral("small"));
    QDir().mkpath(point);
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(point).constData(), "tmpfs", 0, options.constData()) != 0)
        return QString();
    // Set only after the mount has succeeded, so cleanup() never unmounts a plain folder. The base
    // folder is stored earlier and is therefore removed even when mounting fails.
    m_mounted = point;
    return point;
}

void TestDataFiles::cleanup()
{
    // Unmounting comes before the base folder is deleted, since a mount point in use cannot be
    // removed. MNT_DETACH takes the mount out of the tree even if something still holds a file
    // open on it.
    if (!m_mounted.isEmpty())
        ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    m_mounted.clear();
    delete m_mountBase;
    m_mountBase = nullptr;
}

void TestDataFiles::writesAndReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.json"));
    QString error = QStringLiteral("untouched");
    QVERIFY(SPUDataFiles::writeFileAtomically(path, "first", &error));
    QCOMPARE(readAll(path), QByteArray("first"));
    QVERIFY(SPUDataFiles::writeFileAtomically(path, record(200000, 'b'), &error));
    QCOMPARE(readAll(path), record(200000, 'b'));
    // A successful write leaves the caller's error text alone, so callers must go by the return
    // value and not by the text.
    QCOMPARE(error, QStringLiteral("untouched"));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The record is readable by its owner alone; no bit for the group or for others may be set.
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    // Hidden files are listed as well, so a temporary file left under a dotted name would be
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{ QStringLiteral("test.json") });

    // Without its folder nothing is written, and the reason says so.
    QVERIFY(!SPUDataFiles::writeFileAtomically(dir.filePath(QStringLiteral("missing/test.json")), "x", &error));
    QVERIFY(error.contains(QStringLiteral("missing")));
    QVERIFY2(error.endsWith(QStringLiteral("složka neexistuje.")), qPrintable(error));
}

void TestDataFiles::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<int>("size");
    // Small records used to sit in a write buffer whose failed flush went
    // unnoticed; large ones failed at the write itself.
    QTest::newRow("full file system, small record") << true << 5000;
    QTest::newRow("full file system, large record") << true << 300000;
    QTest::newRow("file size limit, small record") << false << 5300;
    QTest::newRow("file size limit, large record") << false << 300000;
}

void TestDataFiles::failedWriteKeepsTheOldFile()
{
    QFETCH(bool, fullDisk);
    QFETCH(int, size);
    QTemporaryDir plain;
    QString folder = plain.path();
    if (fullDisk) {
        folder = mountSmallFileSystem(64);
        if (folder.isEmpty())
            QSKIP("mounting a small file system is not permitted here");
    }
    const QString path = folder + QStringLiteral("/test.json");
    const QByteArray before = record(2000, 'a');
    // 2000 bytes fit both the 64 KiB file system and the 3000-byte limit used below, so this
    // preparation succeeds and only the new record fails.
    QVERIFY(writePlain(path, before));

    QString error;
    bool written = true;
    if (fullDisk) {
        // Fill the rest of the file system.
        QFile filler(folder + QStringLiteral("/filler"));
        // Unbuffered, so that each write reports what the file system really took; a buffer could
        // accept blocks that no longer fit.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // The first short or failed write ends the loop, which is the sign that the disk is full.
        while (filler.write(block) == block.size()) { }
        filler.close();
        written = SPUDataFiles::writeFileAtomically(path, record(size, 'b'), &error);
    } else {
        // The limit lies between the old record of 2000 bytes and the new ones of 5300 or more. It
        // ends with this block, so the checks afterwards run under the normal limit.
        FileSizeLimit limit(3000);
        QVERIFY(limit.isActive());
        written = SPUDataFiles::writeFileAtomically(path, record(size, 'b'), &error);
    }
    QVERIFY(!written);
    // The reason is given in the examiner's words.
    const QString reason = fullDisk ? QStringLiteral("na disku není dost volného místa")
                                    : QStringLiteral("soubor by byl větší, než systém dovoluje");
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(readAll(path), before);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("filler"));
    // Only the old record may remain: a failed write has to take its own temporary file away too.
    QCOMPARE(left, QStringList{ QStringLiteral("test.json") });
}

void TestDataFiles::refusesLinksAndFolders_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a file outside") << QStringLiteral("link");
    QTest::newRow("dangling link") << QStringLiteral("dangling");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void TestDataFiles::refusesLinksAndFolders()
{
    QFETCH(QString, kind);
    QTemporaryDir data;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("elsewhere.json"));
    const QString path = data.filePath(QStringLiteral("test.json"));
    if (kind == QLatin1String("link")) {
        QVERIFY(writePlain(target, "outside"));
        QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("dangling")) {
        // The target is never created here, so a write that followed the link would bring it into
        // being outside the data folder.
        QVERIFY(QFile::link(target, path));
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    QString error;
    QVERIFY(!SPUDataFiles::writeFileAtomically(path, "new record", &error));
    QVERIFY(!error.isEmpty());
    if (kind == QLatin1String("link"))
        QCOMPARE(readAll(target), QByteArray("outside"));
    else
        QVERIFY(!QFileInfo::exists(target));
    // The link must still be a link: replacing it by a regular file would also count as a failure.
    QCOMPARE(QFileInfo(path).isSymLink(), kind != QLatin1String("folder"));
}

void TestDataFiles::leftoverTemporaryFilesAreRemoved()
{
    QTemporaryDir data;
    QTemporaryDir outside;
    const QString folder = data.path();
    QVERIFY(writePlain(folder + QStringLiteral("/test.json"), "record"));
    QVERIFY(writePlain(folder + QStringLiteral("/test.json.aB3xY9"), "half a record"));
    QVERIFY(writePlain(folder + QStringLiteral("/test.json.Q1w2E3"), ""));
    QVERIFY(writePlain(folder + QStringLiteral("/test.json.bak"), "not ours"));
    QVERIFY(writePlain(folder + QStringLiteral("/3.wav"), "recording"));
    QVERIFY(writePlain(outside.filePath(QStringLiteral("kept")), "outside"));
    // This name has the same six-character ending as the leftovers above, but it is a link, so it
    // has to stay along with its target.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("kept")), folder + QStringLiteral("/test.json.L1nk00")));

    // The two removed are the names ending in aB3xY9 and Q1w2E3, whether empty or not; ".bak" does
    // not have the form of a temporary name.
    QCOMPARE(SPUDataFiles::removeLeftoverTemporaryFiles(folder, QStringLiteral("test.json")), 2);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // entryList() sorts without regard to case by default; this sort goes by character code and
    // puts "L1nk00" before "bak", as in the expected list.
    left.sort();
    QCOMPARE(left,
        (QStringList{ QStringLiteral("3.wav"), QStringLiteral("test.json"), QStringLiteral("test.json.L1nk00"),
            QStringLiteral("test.json.bak") }));
    QCOMPARE(readAll(outside.filePath(QStringLiteral("kept"))), QByteArray("outside"));
}

KORVAN_TEST_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
