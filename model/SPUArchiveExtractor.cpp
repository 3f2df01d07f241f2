#include "SPUArchiveExtractor.h"

#include "SPUDataFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <memory>
#include <vector>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 blockSize = 4096;
constexpr qint64 writeBlocks = 16;
constexpr qint64 maxArchiveInMemory = qint64(64) * 1024 * 1024;

// File type bits of the Unix mode kept in the upper half of an entry's
// external attributes.
constexpr quint32 unixTypeMask = 0170000;
constexpr quint32 unixSymbolicLink = 0120000;

// Where an entry goes below the folder it is extracted into.
struct Place
{
    QStringList folders;
    QString leaf;
    bool isFolder = false;

    QString relativePath() const
    {
        QStringList parts = folders;
        parts << leaf;
        QString path = parts.join(QLatin1Char('/'));
        if (isFolder)
            path += QLatin1Char('/');
        return path;
    }
};

// What one run may still write.
struct Budget
{
    SPUArchiveExtractor::Limits limits;
    qint64 written = 0;
    QByteArray buffer;
};

// Turns an entry name into a place below the target, or refuses it. Empty and
// "." segments are dropped; anything that could leave the target or mean
// something else on another system is refused.
bool placeForName(const QString& name, Place* place)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    QStringList segments;
    for (const QString& segment : name.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String(".."))
            return false;
#ifdef Q_OS_WIN
        // Windows drops trailing dots and spaces, so "..." or "x. " would
        // name some other file.
        if (segment.endsWith(QLatin1Char('.')) || segment.endsWith(QLatin1Char(' ')))
            return false;
#endif
        segments << segment;
    }
    if (segments.isEmpty())
        return false;
    place->isFolder = name.endsWith(QLatin1Char('/'));
    place->leaf = segments.takeLast();
    place->folders = segments;
    return true;
}

// The permissions a written file or folder gets: what the archive records,
// limited to its owner. Folders are always open to their owner, so that the
// rest of the tree can be written and removed again.
QFileDevice::Permissions ownerPermissions(QFileDevice::Permissions recorded, bool isFolder)
{
    if (isFolder)
        return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (recorded == QFileDevice::Permissions())
        return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFileDevice::Permissions permissions;
    if (recorded & (QFileDevice::ReadOwner | QFileDevice::ReadUser))
        permissions |= QFileDevice::ReadOwner;
    if (recorded & (QFileDevice::WriteOwner | QFileDevice::WriteUser))
        permissions |= QFileDevice::WriteOwner;
    if (recorded & (QFileDevice::ExeOwner | QFileDevice::ExeUser))
        permissions |= QFileDevice::ExeOwner;
    return permissions;
}

#ifndef Q_OS_WIN

// Folders and files are reached through descriptors relative to the folder
// that holds them, so that no symbolic link on the way is ever followed.
using FolderHandle = int;
using FileHandle = int;
const FolderHandle noFolder = -1;

bool isOpen(FolderHandle folder)
{
    return folder >= 0;
}

bool isOpenFile(FileHandle file)
{
    return file >= 0;
}

mode_t unixMode(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    if (permissions & QFileDevice::ReadOwner)
        mode |= S_IRUSR;
    if (permissions & QFileDevice::WriteOwner)
        mode |= S_IWUSR;
    if (permissions & QFileDevice::ExeOwner)
        mode |= S_IXUSR;
    return mode;
}

FolderHandle openRoot(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void closeFolder(FolderHandle folder)
{
    if (isOpen(folder))
        ::close(folder);
}

// Opens the folder `name` inside `parent`, creating it first when asked. An
// existing symbolic link or file of that name is refused.
FolderHandle enterFolder(FolderHandle parent, const QString& name, bool create)
{
    const QByteArray native = QFile::encodeName(name);
    if (create && ::mkdirat(parent, native.constData(), 0700) != 0 && errno != EEXIST)
        return noFolder;
    return ::openat(parent, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool setFolderPermissions(FolderHandle folder, QFileDevice::Permissions permissions)
{
    return ::fchmod(folder, unixMode(permissions)) == 0;
}

// Creates the file `name` inside `folder` for writing. An existing regular
// file is unlinked first, so that a hard link to some other file is not
// written through; a symbolic link, a folder or a device is refused.
FileHandle createFile(FolderHandle folder, const QString& name)
{
    const QByteArray native = QFile::encodeName(name);
    struct stat status;
    if (::fstatat(folder, native.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(status.st_mode) || ::unlinkat(folder, native.constData(), 0) != 0)
            return -1;
    } else if (errno != ENOENT) {
        return -1;
    }
    return ::openat(folder, native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool writeAll(FileHandle file, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t done = ::write(file, data, static_cast<size_t>(size));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= done;
    }
    return true;
}

// Applies the permissions and closes the file; false when either failed.
bool finishFile(FileHandle file, QFileDevice::Permissions permissions)
{
    const bool permitted = ::fchmod(file, unixMode(permissions)) == 0;
    const bool closed = ::close(file) == 0;
    return permitted && closed;
}

// A file that is already gone counts as removed.
bool removeFile(FolderHandle folder, const QString& name)
{
    return ::unlinkat(folder, QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT;
}

#else

// Windows: folders are reached by path, and every step is checked for
// symbolic links and junctions before it is used.
using FolderHandle = QString;
using FileHandle = std::unique_ptr<QFile>;
const FolderHandle noFolder;

bool isOpen(const FolderHandle& folder)
{
    return !folder.isEmpty();
}

bool isOpenFile(const FileHandle& file)
{
    return file != nullptr;
}

bool isLink(const QFileInfo& info)
{
    return info.isSymLink() || info.isJunction();
}

FolderHandle openRoot(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : noFolder;
}

void closeFolder(const FolderHandle&)
{
}

FolderHandle enterFolder(const FolderHandle& parent, const QString& name, bool create)
{
    const QString path = parent + QLatin1Char('/') + name;
    QFileInfo info(path);
    if (isLink(info))
        return noFolder;
    if (!info.exists() && create && !QDir(parent).mkdir(name))
        return noFolder;
    info.refresh();
    return info.isDir() && !isLink(info) ? path : noFolder;
}

bool setFolderPermissions(const FolderHandle& folder, QFileDevice::Permissions permissions)
{
    return QFile::setPermissions(folder, permissions);
}

FileHandle createFile(const FolderHandle& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    const QFileInfo info(path);
    if (isLink(info))
        return nullptr;
    if (info.exists()) {
        if (!info.isFile())
            return nullptr;
        // A read-only file cannot be deleted on Windows.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!QFile::remove(path))
            return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return nullptr;
    return file;
}

bool writeAll(const FileHandle& file, const char* data, qint64 size)
{
    return file->write(data, size) == size;
}

bool finishFile(const FileHandle& file, QFileDevice::Permissions permissions)
{
    const bool written = file->flush();
    file->close();
    return written && file->error() == QFileDevice::NoError && file->setPermissions(permissions);
}

bool removeFile(const FolderHandle& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return QFile::remove(path);
}

#endif

// The open folders from the extraction root down to the folder written into
// last. Consecutive entries of one folder reuse its handle, and a folder that
// was checked once stays the same folder even if its path is changed later.
class FolderChain
{
public:
    explicit FolderChain(FolderHandle root)
        : m_root(std::move(root))
    {
    }
    ~FolderChain()
    {
        truncate(0);
        closeFolder(m_root);
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    bool isValid() const { return isOpen(m_root); }

    // Makes `folders` (below the root) the current folder, creating missing
    // ones when `create` is set. Returns its handle, or an invalid one.
    FolderHandle walk(const QStringList& folders, bool create)
    {
        int common = 0;
        while (common < m_names.size() && common < folders.size() && m_names.at(common) == folders.at(common))
            ++common;
        truncate(common);
        for (int i = common; i < folders.size(); ++i) {
            FolderHandle next = enterFolder(current(), folders.at(i), create);
            if (!isOpen(next))
                return noFolder;
            m_names << folders.at(i);
            m_handles.push_back(std::move(next));
        }
        return current();
    }

private:
    const FolderHandle& current() const { return m_handles.empty() ? m_root : m_handles.back(); }

    void truncate(int size)
    {
        while (m_names.size() > size) {
            closeFolder(m_handles.back());
            m_handles.pop_back();
            m_names.removeLast();
        }
    }

    FolderHandle m_root;
    QStringList m_names;
    std::vector<FolderHandle> m_handles;
};

// Extracts the archive's current entry to `place` below the chain's root.
bool writeCurrentEntry(QuaZip& zip, FolderChain& chain, const Place& place, const QByteArray& password, Budget& budget)
{
    if (!zip.isOpen() || zip.getMode() != QuaZip::mdUnzip || !zip.hasCurrentFile() || !chain.isValid())
        return false;

    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info))
        return false;
    // No link is ever created: it could point anywhere.
    if (((info.externalAttr >> 16) & unixTypeMask) == unixSymbolicLink)
        return false;
    const qint64 allowed
        = qMax(qint64(0), qMin(budget.limits.maxEntrySize, budget.limits.maxTotalSize - budget.written));
    if (!place.isFolder && info.uncompressedSize > quint64(allowed))
        return false;
    const qint64 declared = place.isFolder ? 0 : qint64(info.uncompressedSize);

    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly, password.isEmpty() ? nullptr : password.constData())
        || entry.getZipError() != UNZ_OK)
        return false;

    const FolderHandle folder = chain.walk(place.folders, true);
    if (!isOpen(folder))
        return false;
    const QFileDevice::Permissions permissions = ownerPermissions(info.getPermissions(), place.isFolder);

    if (place.isFolder) {
        FolderHandle made = enterFolder(folder, place.leaf, true);
        const bool permitted = isOpen(made) && setFolderPermissions(made, permissions);
        closeFolder(made);
        return permitted;
    }

    FileHandle file = createFile(folder, place.leaf);
    if (!isOpenFile(file))
        return false;
    // The entry is read in blocks; they are gathered before being written,
    // which saves most of the write calls for larger files.
    QByteArray& buffer = budget.buffer;
    buffer.resize(int(writeBlocks * blockSize));
    qint64 filled = 0;
    qint64 written = 0;
    bool copied = true;
    while (copied && !entry.atEnd()) {
        const qint64 read = entry.read(buffer.data() + filled, blockSize);
        // A stream longer than its declared size is as damaged as a short one.
        if (read <= 0 || entry.getZipError() != UNZ_OK || read > declared - written - filled) {
            copied = false;
            break;
        }
        filled += read;
        if (filled + blockSize > buffer.size()) {
            copied = writeAll(file, buffer.constData(), filled);
            written += filled;
            filled = 0;
        }
    }
    if (copied && filled > 0) {
        copied = writeAll(file, buffer.constData(), filled);
        written += filled;
    }
    const bool finished = finishFile(file, permissions);
    entry.close();
    // A wrong password shows only here, as a CRC error of the whole entry.
    if (!copied || !finished || written != declared || entry.getZipError() != UNZ_OK) {
        removeFile(folder, place.leaf);
        return false;
    }
    budget.written += written;
    return true;
}

// Deletes the written files in write order, up to the first one that cannot
// be deleted.
void rollBack(FolderChain& chain, const QList<Place>& written)
{
    for (const Place& place : written) {
        const FolderHandle folder = chain.walk(place.folders, false);
        if (!isOpen(folder) || !removeFile(folder, place.leaf))
            return;
    }
}

} // namespace

bool SPUArchiveExtractor::isDataArchiveEntry(const QString& relativePath)
{
    static const QString pages = QStringLiteral("Subtests/");
    return relativePath == QLatin1String("protocol.html") || relativePath.startsWith(pages);
}

QStringList SPUArchiveExtractor::extractArchive(
    const QString& archivePath, const QString& targetFolder, const QByteArray& password)
{
    return extractArchive(archivePath, targetFolder, password, Limits());
}

QStringList SPUArchiveExtractor::extractArchive(
    const QString& archivePath, const QString& targetFolder, const QByteArray& password, const Limits& limits)
{
    if (targetFolder.isEmpty())
        return {};
    // An archive of ordinary size is read into memory at once: the ZIP
    // library seeks and reads in small pieces, which would otherwise be one
    // system call each.
    QByteArray content;
    QBuffer buffer(&content);
    QuaZip zip(archivePath);
    {
        QFile file(archivePath);
        const qint64 size = file.size();
        if (size <= maxArchiveInMemory && file.open(QIODevice::ReadOnly)) {
            // One byte more than the file holds shows a file that grew
            // meanwhile; the buffer is as large as the read, so no more.
            content = file.read(size + 1);
            if (file.error() != QFileDevice::NoError)
                return {};
            if (content.size() <= size)
                zip.setIoDevice(&buffer);
            else
                content.clear();
        }
    }
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    if (zip.getEntriesCount() > limits.maxEntries || !zip.goToFirstFile())
        return {};

    const QString root = QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath());
    if (!SPUDataFiles::makePrivatePath(root))
        return {};
    FolderChain chain(openRoot(root));
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');

    Budget budget;
    budget.limits = limits;
    QStringList paths;
    QSet<QString> seen;
    QList<Place> written;
    bool ok = chain.isValid();
    int entries = 0;
    while (ok) {
        Place place;
        if (++entries > limits.maxEntries || !placeForName(zip.getCurrentFileName(), &place)
            || (limits.acceptEntry && !limits.acceptEntry(place.relativePath()))
            || !writeCurrentEntry(zip, chain, place, password, budget)) {
            ok = false;
            break;
        }
        const QString path = prefix + place.relativePath();
        if (!seen.contains(path)) {
            seen.insert(path);
            paths << path;
            if (!place.isFolder)
                written << place;
        }
        if (!zip.goToNextFile())
            break;
    }
    // The end of the list is no error; a damaged central directory is.
    if (zip.getZipError() != UNZ_OK)
        ok = false;
    zip.close();
    if (zip.getZipError() != UNZ_OK)
        ok = false;
    if (!ok) {
        rollBack(chain, written);
        return {};
    }
    return paths;
}

bool SPUArchiveExtractor::extractEntry(
    QuaZip& zip, const QString& entryName, const QString& targetPath, const QByteArray& password)
{
    if (!zip.isOpen() || zip.getMode() != QuaZip::mdUnzip || targetPath.isEmpty())
        return false;
    if (!entryName.isEmpty() && !zip.setCurrentFile(entryName))
        return false;

    const QFileInfo target(QDir::cleanPath(QFileInfo(targetPath).absoluteFilePath()));
    Place place;
    place.isFolder = targetPath.endsWith(QLatin1Char('/'));
    place.leaf = target.fileName();
    if (place.leaf.isEmpty() || !SPUDataFiles::makePrivatePath(target.path()))
        return false;
    FolderChain chain(openRoot(target.path()));
    Budget budget;
    return writeCurrentEntry(zip, chain, place, password, budget);
}
