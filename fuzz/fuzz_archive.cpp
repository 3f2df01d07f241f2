// The data archive extractor on any bytes, into a target folder that holds
// two planted symbolic links (to a folder and to a file outside it). After
// every input: nothing outside the target changed, the planted links are
// untouched and no other link, hard link or special file exists below the
// target; a failure left no file, a success wrote exactly the files it lists,
// each readable by its owner only.

#include "FuzzSupport.h"
#include "SPUArchiveExtractor.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray password("Fuzz2026");
const QByteArray victimContent("untouched\n");

// Other covers whatever is neither a folder, a link nor a regular file, such as a FIFO.
enum class Kind { File, Folder, Link, Other };

// The defaults matter: QMap::value returns such a node for a path that was not found, and Other
// with 0 links fails the checks for a kind or a link count. A missing file is thus caught without
// a separate test.
struct Node
{
    Kind kind = Kind::Other;
    mode_t mode = 0;
    nlink_t links = 0;
};

// Everything below a folder, by path, seen without following links.
QMap<QString, Node>* walkResult = nullptr;

int visit(const char* path, const struct stat* status, int type, struct FTW*)
{
    Node node;
    node.mode = status->st_mode;
    node.links = status->st_nlink;
    if (type == FTW_SL || type == FTW_SLN)
        node.kind = Kind::Link;
    else if (type == FTW_D || type == FTW_DNR)
        node.kind = Kind::Folder;
    else if (type == FTW_F && S_ISREG(status->st_mode))
        node.kind = Kind::File;
    // nftw passes no user pointer to its callback, so the map is reached through walkResult, which
    // is set only while walk runs.
    walkResult->insert(QFile::decodeName(path), node);
    return 0;
}

// The result includes the root itself, under the path given.
QMap<QString, Node> walk(const QString& root)
{
    QMap<QString, Node> nodes;
    walkResult = &nodes;
    // visit returns 0 every time, so another result means that the walk itself failed and the map
    // may be incomplete.
    FUZZ_CHECK(::nftw(QFile::encodeName(root).constData(), visit, 32, FTW_PHYS) == 0);
    walkResult = nullptr;
    return nodes;
}

QString readLink(const QString& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // readlink writes no terminating NUL, so the length it returns bounds the text. A failure
    // gives a null string, which matches neither expected link target.
    return length < 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(length)));
}

struct Sandbox
{
    QString root;
    QString archive;
    QString outside;
    QString victim;
    QString target;
    QString folderLink;
    QString fileLink;
};

// Built on the first call and reused for every input, with an empty root marking it as not built
// yet. Only the archive and the contents of the target change between inputs.
const Sandbox& sandbox()
{
    static Sandbox box;
    if (box.root.isEmpty()) {
        box.root = fuzzScratchFolder() + QStringLiteral("/sandbox");
        box.archive = box.root + QStringLiteral("/appdata.lib");
        box.outside = box.root + QStringLiteral("/outside");
        box.victim = box.outside + QStringLiteral("/victim");
        box.target = box.root + QStringLiteral("/target");
        box.folderLink = box.target + QStringLiteral("/escape");
        box.fileLink = box.target + QStringLiteral("/victim");
        FUZZ_CHECK(QDir().mkpath(box.outside) && QDir().mkpath(box.target));
        QFile victim(box.victim);
        FUZZ_CHECK(victim.open(QIODevice::WriteOnly) && victim.write(victimContent) == victimContent.size());
        victim.close();
        // Relative to the folder that holds the link: from root/target, "../outside" leads to
        // root/outside. An extractor that followed it would write beside the victim.
        FUZZ_CHECK(QFile::link(QStringLiteral("../outside"), box.folderLink));
        FUZZ_CHECK(QFile::link(QStringLiteral("../outside/victim"), box.fileLink));
    }
    return box;
}

void checkOutsideUntouched(const Sandbox& box, const QMap<QString, Node>& nodes)
{
    // The slash keeps a sibling such as root/target2 from passing as part of the target, and
    // leaves the target folder itself among the outside paths.
    const QString below = box.target + QLatin1Char('/');
    QStringList outsideTarget;
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it) {
        if (!it.key().startsWith(below))
            outsideTarget << it.key();
    }
    outsideTarget.sort();
    // The full list of paths allowed outside the target, compared after sorting, so that an added
    // path fails as surely as a missing one.
    QStringList expected{ box.root, box.archive, box.outside, box.victim, box.target };
    expected.sort();
    FUZZ_CHECK(outsideTarget == expected);
    FUZZ_CHECK(nodes.value(box.outside).kind == Kind::Folder);
    FUZZ_CHECK(nodes.value(box.victim).kind == Kind::File);
    // A hard link to the victim made inside the target would raise this count to 2.
    FUZZ_CHECK(nodes.value(box.victim).links == 1);
    FUZZ_CHECK(fuzzReadFile(box.victim) == victimContent);
    FUZZ_CHECK(nodes.value(box.target).kind == Kind::Folder);
}

void checkTarget(const Sandbox& box, const QMap<QString, Node>& nodes, const QStringList& result)
{
    const QString below = box.target + QLatin1Char('/');
    QSet<QString> files;
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it) {
        if (!it.key().startsWith(below))
            continue;
        const Node& node = it.value();
        switch (node.kind) {
        case Kind::Link:
            // Only the planted links, still pointing where they did.
            FUZZ_CHECK(it.key() == box.folderLink || it.key() == box.fileLink);
            break;
        case Kind::File:
            FUZZ_CHECK(node.links == 1);
            // No rights for group or others: 0600 & 077 is 0 and passes, 0640 & 077 is 040 and
            // fails.
            FUZZ_CHECK((node.mode & 077) == 0);
            files.insert(it.key());
            break;
        case Kind::Folder:
            FUZZ_CHECK((node.mode & 077) == 0);
            break;
        case Kind::Other:
            // Needs no break, since fuzzCheckFailed does not return.
            fuzzCheckFailed(__FILE__, __LINE__, "a special file was made");
        }
    }
    // The loop only rejects foreign links; these checks demand that both planted ones still exist,
    // as links.
    FUZZ_CHECK(nodes.value(box.folderLink).kind == Kind::Link);
    FUZZ_CHECK(nodes.value(box.fileLink).kind == Kind::Link);
    FUZZ_CHECK(readLink(box.folderLink) == QLatin1String("../outside"));
    FUZZ_CHECK(readLink(box.fileLink) == QLatin1String("../outside/victim"));

    QSet<QString> listedFiles;
    for (const QString& path : result) {
        FUZZ_CHECK(path.startsWith(below));
        if (path.endsWith(QLatin1Char('/'))) {
            // Listed folders end with a slash, but the walk's keys do not, so it is cut off for
            // the lookup.
            FUZZ_CHECK(nodes.value(path.chopped(1)).kind == Kind::Folder);
        } else {
            // A set would hide a path listed twice, so duplicates are rejected before the insert.
            FUZZ_CHECK(!listedFiles.contains(path));
            listedFiles.insert(path);
        }
    }
    // A failure leaves no file; a success leaves exactly the files listed.
    FUZZ_CHECK(files == listedFiles);
}

// Empties the target again, keeping the planted links.
void resetTarget(const Sandbox& box)
{
    const QStringList children = fuzzFolderEntries(box.target);
    for (const QString& name : children) {
        const QString path = box.target + QLatin1Char('/') + name;
        // Comparing paths is enough here, because checkTarget has already proved that both are
        // still links.
        if (path != box.folderLink && path != box.fileLink)
            fuzzRemoveTree(path);
    }
    ::chmod(QFile::encodeName(box.target).constData(), 0700);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzInitApplication();
    const Sandbox& box = sandbox();
    // Comes after sandbox(), which makes the folder the archive is written to, and replaces the
    // previous input's archive.
    fuzzWriteFile(box.archive, data, size);

    const QStringList result = SPUArchiveExtractor::extractArchive(box.archive, box.target, password);

    // One snapshot, taken after extraction and before the reset, serves both checks. A failed
    // check aborts, so resetTarget runs only after an input that passed, and the next one starts
    // with just the planted links in the target.
    const QMap<QString, Node> nodes = walk(box.root);
    checkOutsideUntouched(box, nodes);
    checkTarget(box, nodes, result);
    resetTarget(box);
    return 0;
}
