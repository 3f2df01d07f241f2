/*
 * Builds zip archives with QuaZip in a temporary folder and checks what the extractor makes of
 * them: content, permissions, names, links, limits, damage and passwords. init() gives each run a
 * fresh data folder to unpack into and an outside folder that must stay untouched. The extract()
 * helper turns Entry records into an archive and unpacks it, and the folder listings then show
 * what was left on disk. A refused archive is expected to return an empty list and to leave none
 * of its files behind.
 */
#include "KorvanBuildSettings.h"
#include "KorvanTestMain.h"
#include "SPUArchiveExtractor.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <zlib.h>

#include <unistd.h>

namespace {

// Used by default for both packing and unpacking, so a test names a password only where the two
// should differ.
const QByteArray testPassword("Secret12");

// QFileDevice keeps one hex digit each for owner, current user, group and others, made up of 4 for
// read, 2 for write and 1 for execute. The two masks leave out the second digit, which describes
// whoever runs the test.
const QFileDevice::Permissions ownerMask(0x7000);
const QFileDevice::Permissions groupOtherMask(0x0077);
const QFileDevice::Permissions filePermissions(0x6644);
const QFileDevice::Permissions folderPermissions(0x7755);

// One entry of an archive built by a test. Names ending in "/" are folders.
struct Entry
{
    QString name;
    QByteArray data;
    // An empty password stores the entry unencrypted.
    QByteArray password = testPassword;
    // All bits set means "not given", and writeArchive then picks a default. Zero cannot serve for
    // that, because an entry without permissions is a case under test.
    QFileDevice::Permissions permissions = QFileDevice::Permissions(-1);
    quint32 unixType = 0; // upper file-type bits of the Unix mode, e.g. 0120000 for a link
    // Z_DEFLATED compresses the data, and 0 stores it as it is.
    int method = Z_DEFLATED;
    // Raw entries store `data` as the deflated stream and declare the size
    // and CRC given here.
    bool raw = false;
    qint64 declaredSize = 0;
    quint32 declaredCrc = 0;
};

Entry file(const QString& name, const QByteArray& data)
{
    Entry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

// The caller has to write the closing "/" itself; nothing here adds it, and without it the entry
// would be an empty file.
Entry folder(const QString& name)
{
    return file(name, QByteArray());
}

// The CRC has to be known before an entry is written, because the traditional zip encryption puts
// a part of it into the header that precedes the data.
quint32 crcOf(const QByteArray& data)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

// Deflates data in one go into the bare stream that a zip entry holds. Negative window bits tell
// zlib to leave out its own header and checksum, which have no place in an archive.
QByteArray rawDeflate(const QByteArray& data)
{
    // The braces set the allocator pointers to null, which zlib requires before deflateInit2 and
    // takes as a request for its default allocator.
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the result can have, so a single call with Z_FINISH
    // completes the stream and no loop is needed.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Writes the entries in the order given and stops with false at the first error. Names are not
// checked or cleaned, which is what lets the tests produce hostile ones.
bool writeArchive(const QString& path, const QList<Entry>& entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Entry& entry : entries) {
        QuaZipNewInfo info(entry.name);
        if (entry.permissions != QFileDevice::Permissions(-1))
            info.setPermissions(entry.permissions);
        else
            info.setPermissions(entry.name.endsWith('/') ? folderPermissions : filePermissions);
        // The upper 16 bits hold the Unix mode, and its top four bits are the file type. The mask
        // clears those four, and a link's 0120000, which is 0xA000, arrives there as 0xA0000000.
        // The permission bits set above stay.
        if (entry.unixType)
            info.externalAttr = (info.externalAttr & 0x0fffffffu) | (entry.unixType << 16);
        QuaZipFile out(&zip);
        // QuaZip encrypts whenever it gets a password pointer, so an empty password has to become
        // a null one.
        const char* pw = entry.password.isEmpty() ? nullptr : entry.password.constData();
        bool ok;
        if (entry.raw) {
            // In raw mode the library copies the bytes unchanged and records this size and the
            // given CRC without checking them, so the header can contradict the stream.
            info.uncompressedSize = ulong(entry.declaredSize);
            ok = out.open(QIODevice::WriteOnly, info, pw, entry.declaredCrc, Z_DEFLATED, Z_BEST_COMPRESSION, true);
        } else {
            ok = out.open(QIODevice::WriteOnly, info, pw, crcOf(entry.data), entry.method, Z_BEST_COMPRESSION);
        }
        if (!ok || out.write(entry.data) != entry.data.size())
            return false;
        out.close();
        // Closing flushes the compressor and completes the entry, so some errors show only now.
        if (out.getZipError() != UNZ_OK)
            return false;
    }
    zip.close();
    // The archive's directory is written by close(), so success is known only after it.
    return zip.getZipError() == UNZ_OK;
}

// Everything below `root` that is not a folder (files, links, broken links),
// as relative paths.
QStringList nonFoldersBelow(const QString& root)
{
    QStringList found;
    // The System flag is needed to list broken links. Links to folders are not entered, so files
    // behind them do not appear in the result.
    QDirIterator it(
        root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // isDir() looks through a link, so without the first test a link to a folder would be
        // taken for a folder and go unreported.
        if (info.isSymLink() || !info.isDir())
            found << QDir(root).relativeFilePath(info.filePath());
    }
    // The order in which a folder is read is not fixed, and the callers compare whole lists.
    found.sort();
    return found;
}

QStringList namesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that is missing or unreadable apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Equal size and seed give equal bytes, so a failing test can be repeated. The final cut may fall
// inside a multi-byte character, which does no harm as the data is only compared as bytes.
QByteArray pseudoRandomText(int size, quint32 seed)
{
    static const char* const words[] = { "pes ", "kočka ", "dům ", "čtení ", "slovo ", "věta ", "diktát ", "\n" };
    QRandomGenerator generator(seed);
    QByteArray text;
    while (text.size() < size)
        text += words[generator.bounded(8)];
    text.resize(size);
    return text;
}

} // namespace

class TestArchive : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void extractsFilesFoldersAndContent();
    void keepsPermissionsWithinTheOwner_data();
    void keepsPermissionsWithinTheOwner();
    void refusesArchivesThatCannotBeRead_data();
    void refusesArchivesThatCannotBeRead();
    void wrongPasswordLeavesNothing_data();
    void wrongPasswordLeavesNothing();
    void undecryptableEntryRollsBackEarlierFiles();
    void refusesHostileNames_data();
    void refusesHostileNames();
    void cleansHarmlessNames();
    void refusesSymbolicLinkEntries_data();
    void refusesSymbolicLinkEntries();
    void neverFollowsExistingLinks_data();
    void neverFollowsExistingLinks();
    void replacesExistingFilesAndKeepsForeignOnes();
    void boundsEntriesAndSizes_data();
    void boundsEntriesAndSizes();
    void refusesArchivesBeyondTheDefaultBounds();
    void checksTheStreamAgainstItsDeclaredSize_data();
    void checksTheStreamAgainstItsDeclaredSize();
    void survivesDamagedArchives();
    void readsLargeArchivesFromTheFile();
    void extractsSingleEntries();
    void unpacksTheBuiltDataArchive();
    void dataLayoutKeepsToPagesAndProtocol_data();
    void dataLayoutKeepsToPagesAndProtocol();

private:
    // Extracts `entries`, packed into an archive, into the data folder.
    QStringList extract(const QList<Entry>& entries, const QByteArray& pw = testPassword,
        const SPUArchiveExtractor::Limits& limits = SPUArchiveExtractor::Limits());
    // Only the archive, the data folder and the outside folder exist in the
    // work folder, and the outside folder is as the test left it.
    void verifyNothingOutside(const QStringList& outsideBefore = QStringList());

    // Created by init() and deleted by cleanup(), so each data row works in a new folder.
    QTemporaryDir* m_dir = nullptr;
    // Only a path: the file does not exist until a test writes it.
    QString m_archive;
    QString m_data;
    // Lies beside the data folder, where a link or an absolute name can point to it.
    QString m_outside;
};

// Qt Test calls this before each test function and again for each data row, so no row sees the
// files of another.
void TestArchive::init()
{
    m_dir = new QTemporaryDir();
    QVERIFY(m_dir->isValid());
    m_archive = m_dir->filePath("archive.zip");
    m_data = m_dir->filePath("data");
    m_outside = m_dir->filePath("outside");
    QVERIFY(QDir().mkpath(m_data));
    QVERIFY(QDir().mkpath(m_outside));
}

// Runs after failed tests too. Deleting the QTemporaryDir object removes the folder with
// everything in it.
void TestArchive::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

QStringList TestArchive::extract(
    const QList<Entry>& entries, const QByteArray& pw, const SPUArchiveExtractor::Limits& limits)
{
    if (!writeArchive(m_archive, entries)) {
        qWarning("the test archive could not be written");
        // An empty list would look like a refusal and let the tests that expect one pass, so a
        // failed setup returns something else.
        return { QStringLiteral("<no archive>") };
    }
    return SPUArchiveExtractor::extractArchive(m_archive, m_data + '/', pw, limits);
}

// Needs an archive on disk, since its name is part of the expected list. A failed comparison
// leaves only this helper: Qt Test records the failure, but the calling test runs on.
void TestArchive::verifyNothingOutside(const QStringList& outsideBefore)
{
    // A file that escaped by one level, such as "../x", would appear here as an extra name.
    QCOMPARE(namesIn(m_dir->path()), QStringList({ "archive.zip", "data", "outside" }));
    QCOMPARE(nonFoldersBelow(m_outside), outsideBefore);
}

void TestArchive::extractsFilesFoldersAndContent()
{
    const QByteArray big = pseudoRandomText(100000, 7);
    const QStringList paths = extract({
        folder("Subtests/"),
        folder("Subtests/main/"),
        file("Subtests/main/00a-main.html", "<html>menu</html>"),
        file("Subtests/admin/sounds/03.mp3", big), // folders made on the way
        folder("Subtests/empty/"),
        file("protocol.html", "<html>protocol</html>"),
        file("empty.txt", QByteArray()),
        file("stored.txt", QByteArray("not compressed")),
    });
    // The list follows the order of the archive, and folders keep their closing slash.
    // "Subtests/admin" and its "sounds" folder are missing because they were made on the way and
    // have no entries of their own.
    QCOMPARE(paths,
        QStringList({
            m_data + "/Subtests/",
            m_data + "/Subtests/main/",
            m_data + "/Subtests/main/00a-main.html",
            m_data + "/Subtests/admin/sounds/03.mp3",
            m_data + "/Subtests/empty/",
            m_data + "/protocol.html",
            m_data + "/empty.txt",
            m_data + "/stored.txt",
        }));
    QCOMPARE(contentOf(m_data + "/Subtests/main/00a-main.html"), QByteArray("<html>menu</html>"));
    // This content is large enough to need several blocks if the data is copied in pieces.
    QCOMPARE(contentOf(m_data + "/Subtests/admin/sounds/03.mp3"), big);
    QCOMPARE(contentOf(m_data + "/protocol.html"), QByteArray("<html>protocol</html>"));
    QCOMPARE(contentOf(m_data + "/empty.txt"), QByteArray());
    QCOMPARE(contentOf(m_data + "/stored.txt"), QByteArray("not compressed"));
    QVERIFY(QFileInfo(m_data + "/Subtests/empty").isDir());
    QVERIFY(QDir(m_data + "/Subtests/empty").isEmpty());
    verifyNothingOutside();
}

void TestArchive::keepsPermissionsWithinTheOwner_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<int>("expected");

    // The owner's digit is kept and the others are dropped: 0x6644 becomes 0x6000.
    QTest::newRow("file rw-r--r--") << "a.txt" << 0x6644 << 0x6000;
    QTest::newRow("file rwxr-xr-x") << "a.sh" << 0x7755 << 0x7000;
    QTest::newRow("file r--r--r--") << "a.txt" << 0x4444 << 0x4000;
    QTest::newRow("file rw-rw-rw-") << "a.txt" << 0x6666 << 0x6000;
    // Rights recorded only for other users do not pass to the owner, so the file ends up with
    // none.
    QTest::newRow("file ---rwxrwx") << "a.txt" << 0x0077 << 0x0000;
    // Zero means the archive recorded nothing, unlike the row above. The file then becomes
    // readable and writable for its owner.
    QTest::newRow("file without permissions") << "a.txt" << 0 << 0x6000;
    QTest::newRow("folder rwxr-xr-x") << "d/" << 0x7755 << 0x7000;
    // A folder gets full owner rights whatever is recorded, since without write permission no file
    // could be created in it.
    QTest::newRow("folder r-xr-xr-x") << "d/" << 0x5555 << 0x7000;
    QTest::newRow("folder without permissions") << "d/" << 0 << 0x7000;
}

void TestArchive::keepsPermissionsWithinTheOwner()
{
    QFETCH(QString, name);
    QFETCH(int, recorded);
    QFETCH(int, expected);

    // The archive has no entry for "sub/", so the extractor has to make that folder itself and
    // choose its permissions.
    Entry entry = file("sub/" + name, name.endsWith('/') ? QByteArray() : QByteArray("data"));
    entry.permissions = QFileDevice::Permissions(recorded);
    const QStringList paths = extract({ entry });
    QCOMPARE(paths, QStringList({ m_data + "/sub/" + name }));
    const QFileDevice::Permissions actual = QFile::permissions(m_data + "/sub/" + name);
    QCOMPARE(int(actual & (ownerMask | groupOtherMask)), expected);
    // The folder made on the way is private as well.
    QCOMPARE(int(QFile::permissions(m_data + "/sub") & (ownerMask | groupOtherMask)), 0x7000);
}

void TestArchive::refusesArchivesThatCannotBeRead_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no archive at all

    QByteArray real;
    {
        // A _data method runs before init(), so the folders of the test are not available yet. The
        // archive is built in a temporary folder of its own and kept as bytes.
        QTemporaryDir dir;
        const QString path = dir.filePath("a.zip");
        QVERIFY(writeArchive(path, { file("a.txt", pseudoRandomText(5000, 1)), file("b.txt", "b") }));
        real = contentOf(path);
    }
    QByteArray empty;
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.zip");
        // A valid archive without entries. Its result is an empty list, just like a refusal.
        QVERIFY(writeArchive(path, {}));
        empty = contentOf(path);
    }
    QTest::newRow("missing archive") << QByteArray();
    QTest::newRow("not a zip file") << QByteArray("This is a plain text file, not an archive.\n");
    QTest::newRow("empty archive") << empty;
    // A zip file has its directory at the end, so half of the file has lost it even though the
    // first entry's data begins intact.
    QTest::newRow("archive cut short") << real.left(real.size() / 2);
}

void TestArchive::refusesArchivesThatCannotBeRead()
{
    QFETCH(QByteArray, content);
    // The row without content writes nothing, so the extractor is given a path that does not
    // exist.
    if (!content.isEmpty())
        QVERIFY(writeFile(m_archive, content));
    QVERIFY(SPUArchiveExtractor::extractArchive(m_archive, m_data, testPassword).isEmpty());
    QCOMPARE(nonFoldersBelow(m_data), QStringList());
}

void TestArchive::wrongPasswordLeavesNothing_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("deflated") << int(Z_DEFLATED);
    // Stored data decrypts to garbage without any decoding error: only the
    // CRC check when the entry is closed can tell.
    QTest::newRow("stored") << 0;
}

void TestArchive::wrongPasswordLeavesNothing()
{
    QFETCH(int, method);
    Entry first = file("a.txt", pseudoRandomText(3000, 2));
    Entry second = file("dir/b.txt", pseudoRandomText(3000, 3));
    // Both entries use the same method, so neither can fail for the other's reason.
    first.method = second.method = method;
    QVERIFY(extract({ first, second }, "Wrong123").isEmpty());
    QCOMPARE(nonFoldersBelow(m_data), QStringList());
    // Encrypted entries must also be refused when no password is given at all.
    QVERIFY(extract({ first, second }, QByteArray()).isEmpty());
    QCOMPARE(nonFoldersBelow(m_data), QStringList());
    // The same archive with the right password is fine.
    QCOMPARE(extract({ first, second }).size(), 2);
}

void TestArchive::undecryptableEntryRollsBackEarlierFiles()
{
    Entry third = file("c.txt", pseudoRandomText(3000, 4));
    // Only the last entry has another password, so the failure comes when the earlier files can
    // already have been written and have to be taken back.
    third.password = "Other123";
    const QStringList paths = extract({
        folder("dir/"),
        file("a.txt", pseudoRandomText(3000, 5)),
        file("dir/b.txt", pseudoRandomText(3000, 6)),
        third,
    });
    QVERIFY(paths.isEmpty());
    QCOMPARE(nonFoldersBelow(m_data), QStringList());
    verifyNothingOutside();
}

void TestArchive::refusesHostileNames_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("parent") << "../x";
    QTest::newRow("absolute") << "/abs";
    // The folder's real path is unknown while the rows are made, so the test puts it in for this
    // placeholder.
    QTest::newRow("absolute into the outside folder") << "@OUTSIDE@/abs";
    QTest::newRow("drive with backslash") << "C:\\x";
    QTest::newRow("drive-relative") << "C:x";
    QTest::newRow("parent after a folder") << "a/../../x";
    // The name would resolve to "x" inside the target, but a parent part is refused wherever it
    // stands and is not resolved.
    QTest::newRow("parent inside the target") << "a/../x";
    // A backslash is an ordinary file name character on Unix, yet this name has to be refused
    // there as well.
    QTest::newRow("backslash parent") << "a\\..\\x";
    QTest::newRow("empty") << "";
    QTest::newRow("dot then parent") << "./../x";
    QTest::newRow("parent folder entry") << "../x/";
    // Nothing is left of this name once the dot is dropped, so there is no path to write to.
    QTest::newRow("only a dot") << "./";
}

void TestArchive::refusesHostileNames()
{
    QFETCH(QString, name);
    name.replace("@OUTSIDE@", m_outside);
    // The machine may have such a file already, so the test checks that its presence did not
    // change, not that it is absent.
    const bool absoluteExisted = QFileInfo::exists("/abs");

    // The bad entry stands between two good ones, which shows that neither an earlier nor a later
    // file survives the refusal.
    const QStringList paths = extract({
        file("first.txt", "first"),
        file(name, "hostile"),
        file("last.txt", "last"),
    });
    QVERIFY(paths.isEmpty());
    QCOMPARE(nonFoldersBelow(m_data), QStringList());
    verifyNothingOutside();
    QCOMPARE(QFileInfo::exists("/abs"), absoluteExisted);
}

void TestArchive::cleansHarmlessNames()
{
    const QStringList paths = extract({ file("./x.txt", "x"), file("a//b.txt", "b"), folder("c/./d//") });
    // Single dots and doubled slashes vanish, and the list gives the cleaned paths: "c/./d//"
    // becomes "c/d/", still marked as a folder.
    QCOMPARE(paths, QStringList({ m_data + "/x.txt", m_data + "/a/b.txt", m_data + "/c/d/" }));
    QCOMPARE(contentOf(m_data + "/x.txt"), QByteArray("x"));
    QCOMPARE(contentOf(m_data + "/a/b.txt"), QByteArray("b"));
    QVERIFY(QFileInfo(m_data + "/c/d").isDir());
}

void TestArchive::refusesSymbolicLinkEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("link") << "link";
    QTest::newRow("link named like a folder") << "link/";
}

void TestArchive::refusesSymbolicLinkEntries()
{
    QFETCH(QString, name);
    // A zip made on Unix stores a link's target as the entry's data, so this one would lead to the
    // outside folder.
    Entry link = file(name, m_outside.toUtf8());
    // The mode alone marks the entry as a link, so the extractor has to read the attributes. The
    // row ending in "/" shows that a folder name does not hide it.
    link.unixType = 0120000;
    link.permissions = QFileDevice::Permissions(0x7777);
    QVERIFY(extract({ file("first.txt", "first"), link }).isEmpty());
    QCOMPARE(nonFoldersBelow(m_data), QStringList());
    QVERIFY(!QFileInfo(m_data + "/link").isSymLink());
    verifyNothingOutside();
}

void TestArchive::neverFollowsExistingLinks_data()
{
    QTest::addColumn<QString>("linkPath"); // below the data folder
    QTest::addColumn<QString>("linkTarget"); // below the outside folder
    QTest::addColumn<QString>("entryName");

    // An empty target means the outside folder itself, so following the link would create a.html
    // there.
    QTest::newRow("link as the folder") << "Subtests"
                                        << ""
                                        << "Subtests/a.html";
    QTest::newRow("link as a deeper folder") << "Subtests/main"
                                             << ""
                                             << "Subtests/main/a.html";
    QTest::newRow("link as a folder entry") << "Subtests"
                                            << ""
                                            << "Subtests/";
    QTest::newRow("link as the file") << "protocol.html"
                                      << "secret.txt"
                                      << "protocol.html";
    // The target does not exist, so an ordinary existence check would find the path free, and
    // writing would create new.txt outside.
    QTest::newRow("dangling link as the file") << "protocol.html"
                                               << "new.txt"
                                               << "protocol.html";
}

void TestArchive::neverFollowsExistingLinks()
{
    QFETCH(QString, linkPath);
    QFETCH(QString, linkTarget);
    QFETCH(QString, entryName);

    QVERIFY(writeFile(m_outside + "/secret.txt", "secret"));
    // Set to a known value, because following the link could also change the folder's permissions
    // without touching a file.
    QVERIFY(QFile::setPermissions(m_outside, QFileDevice::Permissions(0x7755)));
    const QString link = m_data + '/' + linkPath;
    // Makes the real parent folder that the deeper link needs; in the other rows this is the data
    // folder itself.
    QVERIFY(QDir().mkpath(QFileInfo(link).path()));
    QVERIFY(QFile::link(m_outside + (linkTarget.isEmpty() ? QString() : '/' + linkTarget), link));

    QVERIFY(extract({ file("first.txt", "first"), file(entryName, "from the archive") }).isEmpty());

    verifyNothingOutside({ "secret.txt" });
    QCOMPARE(contentOf(m_outside + "/secret.txt"), QByteArray("secret"));
    // The expected value is 0x7755 without the current user's digit, which the masks leave out.
    QCOMPARE(int(QFile::permissions(m_outside) & (ownerMask | groupOtherMask)), 0x7055);
    QVERIFY(QFileInfo(link).isSymLink());
    // The link remains as the only non-folder, so first.txt was taken back and nothing replaced
    // the link.
    QCOMPARE(nonFoldersBelow(m_data), QStringList({ linkPath }));
}

void TestArchive::replacesExistingFilesAndKeepsForeignOnes()
{
    QVERIFY(writeFile(m_data + "/protocol.html", "old protocol"));
    QVERIFY(writeFile(m_data + "/foreign.txt", "not from the archive"));
    // A hard link to a file outside is replaced, not written through.
    QVERIFY(writeFile(m_outside + "/original.txt", "original"));
    // Both names now refer to the same data on disk. Opening hard.txt and overwriting it would
    // change the outside file too, so the extractor has to put a new file in its place.
    QCOMPARE(::link(QFile::encodeName(m_outside + "/original.txt").constData(),
                 QFile::encodeName(m_data + "/hard.txt").constData()),
        0);

    const QStringList paths = extract({ file("protocol.html", "new protocol"), file("hard.txt", "from the archive") });
    QCOMPARE(paths, QStringList({ m_data + "/protocol.html", m_data + "/hard.txt" }));
    QCOMPARE(contentOf(m_data + "/protocol.html"), QByteArray("new protocol"));
    QCOMPARE(contentOf(m_data + "/hard.txt"), QByteArray("from the archive"));
    QCOMPARE(contentOf(m_data + "/foreign.txt"), QByteArray("not from the archive"));
    QCOMPARE(contentOf(m_outside + "/original.txt"), QByteArray("original"));
}

void TestArchive::boundsEntriesAndSizes_data()
{
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<qint64>("maxEntrySize");
    QTest::addColumn<qint64>("maxTotalSize");
    QTest::addColumn<bool>("fits");

    // The archive: three files of 1000 bytes and one folder.
    QTest::newRow("entries at the limit") << 4 << qint64(10000) << qint64(10000) << true;
    QTest::newRow("one entry too many") << 3 << qint64(10000) << qint64(10000) << false;
    QTest::newRow("entry size at the limit") << 10 << qint64(1000) << qint64(10000) << true;
    QTest::newRow("entry one byte too large") << 10 << qint64(999) << qint64(10000) << false;
    QTest::newRow("total at the limit") << 10 << qint64(10000) << qint64(3000) << true;
    // The first two files take 2000 of the 2999 bytes and would fit, but the third brings the sum
    // to 3000 and the whole archive is refused.
    QTest::newRow("total one byte too large") << 10 << qint64(10000) << qint64(2999) << false;
}

void TestArchive::boundsEntriesAndSizes()
{
    QFETCH(int, maxEntries);
    QFETCH(qint64, maxEntrySize);
    QFETCH(qint64, maxTotalSize);
    QFETCH(bool, fits);

    SPUArchiveExtractor::Limits limits;
    limits.maxEntries = maxEntries;
    limits.maxEntrySize = maxEntrySize;
    limits.maxTotalSize = maxTotalSize;
    const QStringList paths = extract({ folder("d/"), file("d/a", pseudoRandomText(1000, 8)),
                                          file("b", pseudoRandomText(1000, 9)), file("c", pseudoRandomText(1000, 10)) },
        testPassword, limits);
    if (fits) {
        QCOMPARE(paths.size(), 4);
        QCOMPARE(nonFoldersBelow(m_data), QStringList({ "b", "c", "d/a" }));
    } else {
        QVERIFY(paths.isEmpty());
        QCOMPARE(nonFoldersBelow(m_data), QStringList());
    }
}

void TestArchive::refusesArchivesBeyondTheDefaultBounds()
{
    // An entry that claims more than 512 MiB is refused before anything of it
    // is written.
    const QByteArray data = pseudoRandomText(1000, 11);
    Entry huge = file("huge.bin", rawDeflate(data));
    huge.raw = true;
    // Only the header claims 513 MiB; the stream holds 1000 bytes, so the test stays small and the
    // refusal has to rest on the declared size.
    huge.declaredSize = qint64(513) * 1024 * 1024;
    huge.declaredCrc = crcOf(data);
    QVERIFY(extract({ file("first.txt", "first"), huge }).isEmpty());
    QCOMPARE(nonFoldersBelow(m_data), QStringList());

    // More than 10,000 entries.
    QList<Entry> many;
    // The loop includes 10000, which makes 10,001 entries, one more than the default allows.
    for (int i = 0; i <= 10000; ++i) {
        Entry entry = folder(QStringLiteral("f%1/").arg(i));
        // Empty folders need neither encryption nor compression, and leaving both out keeps this
        // large archive cheap to build.
        entry.password.clear();
        entry.method = 0;
        many << entry;
    }
    QVERIFY(extract(many).isEmpty());
    // Folders count here too, which nonFoldersBelow would overlook: none of the 10,000 that fit
    // may be left.
    QVERIFY(QDir(m_data).isEmpty());
    many.removeLast();
    QCOMPARE(extract(many).size(), 10000);
}

void TestArchive::checksTheStreamAgainstItsDeclaredSize_data()
{
    QTest::addColumn<int>("declaredSize");
    QTest::addColumn<int>("crcOver"); // bytes of the real data the declared CRC covers
    QTest::addColumn<bool>("fits");

    // The real data is 10000 bytes.
    QTest::newRow("honest") << 10000 << 10000 << true;
    // Reading stops after 100 bytes, and their CRC does not match the declared one, which covers
    // all 10000.
    QTest::newRow("stream longer than declared") << 100 << 10000 << false;
    // The stream ends after 10000 of the promised 20000 bytes. The CRC is right for the real data,
    // so only the size can give it away.
    QTest::newRow("stream shorter than declared") << 20000 << 10000 << false;
    // The library stops reading at the declared size; what is written then
    // matches the declared size and CRC.
    QTest::newRow("stream longer, CRC of the declared part") << 100 << 100 << true;
}

void TestArchive::checksTheStreamAgainstItsDeclaredSize()
{
    QFETCH(int, declaredSize);
    QFETCH(int, crcOver);
    QFETCH(bool, fits);

    const QByteArray data = pseudoRandomText(10000, 12);
    Entry entry = file("entry.bin", rawDeflate(data));
    entry.raw = true;
    entry.declaredSize = declaredSize;
    // Covers the first crcOver bytes: 10000 gives the true CRC of the data, 100 that of its
    // beginning.
    entry.declaredCrc = crcOf(data.left(crcOver));
    const QStringList paths = extract({ file("first.txt", "first"), entry });
    if (fits) {
        QCOMPARE(paths.size(), 2);
        // In the honest row this is the whole data, and in the last row only its first 100 bytes.
        QCOMPARE(contentOf(m_data + "/entry.bin"), data.left(declaredSize));
    } else {
        QVERIFY(paths.isEmpty());
        QCOMPARE(nonFoldersBelow(m_data), QStringList());
    }
}

void TestArchive::survivesDamagedArchives()
{
    const QList<QByteArray> contents
        = { pseudoRandomText(4000, 13), pseudoRandomText(300, 14), pseudoRandomText(2000, 15) };
    QVERIFY(writeArchive(m_archive,
        { folder("Subtests/"), file("Subtests/a.html", contents.at(0)), file("Subtests/b.html", contents.at(1)),
            file("protocol.html", contents.at(2)) }));
    const QByteArray intact = contentOf(m_archive);
    // The fixed seed gives the same 400 damaged archives in every run, so a failing round can be
    // repeated.
    QRandomGenerator generator(2024);
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = intact;
        // Between 1 and 4 bytes are replaced. A new value may happen to equal the old one, so a
        // round can also leave the archive intact.
        const int changes = 1 + int(generator.bounded(4));
        for (int i = 0; i < changes; ++i)
            damaged[int(generator.bounded(damaged.size()))] = char(generator.bounded(256));
        // Every tenth round also cuts the file at a random place, possibly down to nothing.
        if (round % 10 == 0)
            damaged.truncate(int(generator.bounded(damaged.size())));
        QVERIFY(writeFile(m_archive, damaged));
        // A target of its own for each round, so the remains of one cannot be mistaken for the
        // result of another.
        const QString target = m_dir->filePath(QStringLiteral("round%1").arg(round));
        const QStringList paths = SPUArchiveExtractor::extractArchive(m_archive, target, testPassword);
        // Both outcomes are allowed. A refusal must leave no files, and a success must deliver
        // genuine data.
        if (paths.isEmpty()) {
            QCOMPARE(nonFoldersBelow(target), QStringList());
        } else {
            // Damage that goes unnoticed (times, names, attributes) never
            // changes the data written.
            for (const QString& path : paths) {
                QVERIFY2(path.startsWith(target + '/') && QFileInfo::exists(path), qPrintable(path));
                // The content is compared with all three originals and not by name, because damage
                // may have changed the name of the entry.
                if (!path.endsWith('/'))
                    QVERIFY2(contents.contains(contentOf(path)), qPrintable(path));
            }
        }
        QDir(target).removeRecursively();
    }
}

void TestArchive::readsLargeArchivesFromTheFile()
{
    // Data before the archive proper (as in a self-extracting archive) makes
    // the file larger than what is read into memory at once.
    const QList<Entry> entries = { folder("Subtests/"), file("Subtests/a.html", pseudoRandomText(5000, 16)),
        file("protocol.html", pseudoRandomText(3000, 17)) };
    QVERIFY(writeArchive(m_archive, entries));
    const QByteArray archive = contentOf(m_archive);
    const QString large = m_dir->filePath("large.zip");
    {
        QFile file(large);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Extends the file with 65 MiB of zeros in front of the archive. The offsets recorded
        // inside it are then too small by that amount, and the reader has to make up for it.
        QVERIFY(file.resize(qint64(65) * 1024 * 1024));
        // resize() does not move the write position, so without this the archive would overwrite
        // the beginning.
        QVERIFY(file.seek(file.size()));
        QCOMPARE(file.write(archive), qint64(archive.size()));
    }
    const QStringList expected = SPUArchiveExtractor::extractArchive(m_archive, m_data, testPassword);
    QCOMPARE(expected.size(), 3);
    const QString other = m_dir->filePath("other");
    QStringList paths = SPUArchiveExtractor::extractArchive(large, other, testPassword);
    // The two results differ only in their target folder, so the prefix is exchanged before they
    // are compared.
    paths.replaceInStrings(other, m_data);
    QCOMPARE(paths, expected);
    QCOMPARE(contentOf(other + "/Subtests/a.html"), entries.at(1).data);
    QCOMPARE(contentOf(other + "/protocol.html"), entries.at(2).data);

    // A damaged entry fails there as well.
    QByteArray damaged = archive;
    // The first occurrence of the name is in the header before the entry's data, while the
    // directory that repeats it comes at the end. XOR with a non-zero value is sure to change the
    // byte.
    damaged[damaged.indexOf("protocol.html") + 40] = char(damaged[damaged.indexOf("protocol.html") + 40] ^ 0x55);
    {
        QFile file(large);
        // ReadWrite keeps the content, whereas WriteOnly alone would truncate the file and lose
        // the 65 MiB in front.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(qint64(65) * 1024 * 1024));
        QCOMPARE(file.write(damaged), qint64(damaged.size()));
    }
    // Removes the files of the successful run, which would otherwise be found by the check for
    // leftovers.
    QDir(other).removeRecursively();
    QVERIFY(SPUArchiveExtractor::extractArchive(large, other, testPassword).isEmpty());
    QCOMPARE(nonFoldersBelow(other), QStringList());
    QFile::remove(large);
}

void TestArchive::extractsSingleEntries()
{
    QVERIFY(writeArchive(m_archive, { file("a.txt", "alpha"), file("b.txt", "beta"), folder("dir/") }));
    QuaZip zip(m_archive);
    QVERIFY(!SPUArchiveExtractor::extractEntry(zip, "a.txt", m_data + "/a.txt", testPassword)); // not open
    QVERIFY(zip.open(QuaZip::mdUnzip));

    // Entries are found by name, so the second can be taken first. The missing folder "new" is
    // made on the way.
    QVERIFY(SPUArchiveExtractor::extractEntry(zip, "b.txt", m_data + "/new/b.txt", testPassword));
    QCOMPARE(contentOf(m_data + "/new/b.txt"), QByteArray("beta"));
    QVERIFY(zip.goToFirstFile());
    // Without a name the current entry is used, here the first one, to which the archive was moved
    // just before.
    QVERIFY(SPUArchiveExtractor::extractEntry(zip, QString(), m_data + "/first.txt", testPassword));
    QCOMPARE(contentOf(m_data + "/first.txt"), QByteArray("alpha"));
    QVERIFY(SPUArchiveExtractor::extractEntry(zip, "dir/", m_data + "/made/", testPassword));
    QVERIFY(QFileInfo(m_data + "/made").isDir());

    QVERIFY(!SPUArchiveExtractor::extractEntry(zip, "missing.txt", m_data + "/missing.txt", testPassword));
    QVERIFY(!SPUArchiveExtractor::extractEntry(zip, "a.txt", m_data + "/wrong.txt", "Wrong123"));
    // A failed decryption must not leave an empty or half-written file at the target.
    QVERIFY(!QFileInfo::exists(m_data + "/wrong.txt"));

    // A link at the target path is left alone.
    QVERIFY(writeFile(m_outside + "/secret.txt", "secret"));
    QVERIFY(QFile::link(m_outside + "/secret.txt", m_data + "/link.txt"));
    QVERIFY(!SPUArchiveExtractor::extractEntry(zip, "a.txt", m_data + "/link.txt", testPassword));
    QCOMPARE(contentOf(m_outside + "/secret.txt"), QByteArray("secret"));
    zip.close();
}

void TestArchive::unpacksTheBuiltDataArchive()
{
    const QString archive = QStringLiteral(KORVAN_BIN_DIR "/appdata.lib");
    QVERIFY(QFileInfo::exists(archive));
    // The archive keeps to the layout the program accepts at sign-in.
    SPUArchiveExtractor::Limits limits;
    // The filter sees entry names and refuses the archive if one lies outside the allowed layout,
    // so this also tests how the real archive was packed.
    limits.acceptEntry = &SPUArchiveExtractor::isDataArchiveEntry;
    const QStringList paths = SPUArchiveExtractor::extractArchive(
        archive, m_data + '/', QByteArray(KorvanBuildSettings::archivePassword), limits);
    QVERIFY(paths.contains(m_data + "/protocol.html"));
    QVERIFY(contentOf(m_data + "/protocol.html").size() > 0);

    // Everything of the packed source tree is there, byte for byte.
    const QString source = QStringLiteral(KORVAN_SOURCE_DIR "/content/archive");
    // The pages folder is optional in the source tree, so its entry is demanded only if the folder
    // is there.
    if (QFileInfo(source + "/Subtests").isDir())
        QVERIFY(paths.contains(m_data + "/Subtests/"));
    // The comparison goes from the source to the archive: a source item that was not packed is
    // reported, but an additional entry in the archive is not.
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int compared = 0;
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(source).relativeFilePath(info.filePath());
        if (info.isDir()) {
            // Folders are listed with a closing slash, which relativeFilePath does not add.
            QVERIFY2(paths.contains(m_data + '/' + relative + '/'), qPrintable(relative));
        } else {
            QVERIFY2(paths.contains(m_data + '/' + relative), qPrintable(relative));
            QCOMPARE(contentOf(m_data + '/' + relative), contentOf(info.filePath()));
        }
        ++compared;
    }
    // With an empty or missing source tree the loop would compare nothing and still pass.
    QVERIFY(compared > 0);
    for (const QString& path : paths)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    // The wrong password unpacks nothing from it.
    QTemporaryDir other;
    QVERIFY(SPUArchiveExtractor::extractArchive(archive, other.path(), "Wrong123").isEmpty());
    QCOMPARE(nonFoldersBelow(other.path()), QStringList());
}

// Two things are allowed: whatever lies below "Subtests/", and the file "protocol.html" at the
// top. The refused rows are near misses of these, or paths in the data folder where the archive
// has no business.
void TestArchive::dataLayoutKeepsToPagesAndProtocol_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a page") << "Subtests/main/00a-main.html" << true;
    QTest::newRow("the pages folder") << "Subtests/" << true;
    // The leading dot does not count, in line with the cleaning of names during extraction.
    QTest::newRow("a page behind a dot") << "./Subtests/key/01-key.html" << true;
    QTest::newRow("the protocol page") << "protocol.html" << true;
    QTest::newRow("a test record") << "tests/0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9/test.json" << false;
    QTest::newRow("the tests folder") << "tests/" << false;
    QTest::newRow("a profile") << "probators/b44ee014-d312-565c-90b1-b1830de6007b/probator.json" << false;
    QTest::newRow("another top-level file") << "readme.txt" << false;
    // Without the slash this would be a plain file in the place of the pages folder.
    QTest::newRow("a file named like the pages folder") << "Subtests" << false;
    QTest::newRow("other letter case") << "subtests/main/x.html" << false;
    QTest::newRow("protocol page below a folder") << "x/protocol.html" << false;
    QTest::newRow("protocol page as a folder") << "protocol.html/" << false;
}

void TestArchive::dataLayoutKeepsToPagesAndProtocol()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // A real record lies in the data folder already.
    const QString record = m_data + "/tests/0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9/test.json";
    QVERIFY(QDir().mkpath(QFileInfo(record).path()));
    QVERIFY(writeFile(record, "{\"name\": \"Eva\"}"));
    SPUArchiveExtractor::Limits limits;
    limits.acceptEntry = &SPUArchiveExtractor::isDataArchiveEntry;
    const QStringList paths = extract(
        {
            file("Subtests/main/00a-main.html", "menu"),
            name.endsWith('/') ? folder(name) : file(name, "entry"),
            file("protocol.html", "protocol"),
        },
        testPassword, limits);
    QCOMPARE(paths.isEmpty(), !accepted);
    // Checked in every row: the record must keep its content whether the archive is accepted,
    // refused or rolled back.
    QCOMPARE(contentOf(record), QByteArray("{\"name\": \"Eva\"}"));
    if (accepted) {
        QCOMPARE(contentOf(m_data + "/protocol.html"), QByteArray("protocol"));
    } else {
        QVERIFY(!QFileInfo::exists(m_data + "/Subtests/main/00a-main.html"));
        QVERIFY(!QFileInfo::exists(m_data + "/protocol.html"));
    }
    verifyNothingOutside();
}

KORVAN_TEST_MAIN(TestArchive)
#include "tst_archive.moc"
