/*
 * Saves, reads and tidies the program's records and makes its folders. A save checks what stands
 * at the target, writes a temporary file beside it and renames that over the target; the reason
 * for a failure travels back through the error pointer. The Unix branch does these steps with
 * system calls, while the Windows branch leaves the temporary file to QSaveFile. On Unix,
 * temporarySuffix makes the names that isTemporaryName must recognise after an interrupted save,
 * so a change to one needs the other.
 */
#include "SPUDataFiles.h"

#include "SPUJsonText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SPUDataFiles", text);
}

// Temporary files are named like the record with a dot and six letters or
// digits appended; the same form older builds left behind.
constexpr int suffixLength = 6;

QString temporarySuffix()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix(suffixLength, QLatin1Char('x'));
    // sizeof counts the closing zero byte, so 63 - 1 = 62 is the bound, and bounded gives 0 to 61,
    // the indexes of the real characters.
    for (int i = 0; i < suffixLength; ++i)
        suffix[i] = QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet) - 1)]);
    return suffix;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

#ifndef Q_OS_WIN

// The reasons a save meets in practice, in the examiner's language; others in
// the system's words.
QString systemReason(int code)
{
    switch (code) {
    case ENOSPC:
        return tr("na disku není dost volného místa");
    case EDQUOT:
        return tr("je vyčerpána kvóta místa na disku");
    case EFBIG:
        return tr("soubor by byl větší, než systém dovoluje");
    case EROFS:
        return tr("disk je jen pro čtení");
    case EACCES:
    case EPERM:
        return tr("chybí oprávnění k zápisu");
    case ENOENT:
        return tr("složka neexistuje");
    case ENOTDIR:
        return tr("v cestě stojí soubor místo složky");
    case EIO:
        return tr("chyba čtení nebo zápisu na disk");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

QString failed(const QString& what, const QString& path, int code)
{
    return what.arg(QDir::toNativeSeparators(path)) + QStringLiteral(": ") + systemReason(code) + QLatin1Char('.');
}

bool writeAll(int fd, const char* data, qint64 size)
{
    // write may take fewer bytes than asked: of 10 bytes 4 may go first, leaving data 4 further on
    // and size 6. An empty record skips the loop and counts as written.
    while (size > 0) {
        const ssize_t done = ::write(fd, data, static_cast<size_t>(size));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        // No progress without an error would loop for ever, so it is reported as a full disk.
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

// Writes unbuffered, so every failure (a full disk, a size limit) shows at the
// write itself; syncs the file before it replaces the target and the folder
// after, so the new name and content survive a power cut together.
bool writeUnix(const QString& path, const QByteArray& data, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat status;
    // lstat looks at a link itself rather than its target. Without this check the rename below
    // would replace the link and leave the file it points to unchanged.
    if (::lstat(target.constData(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            setError(error,
                tr("Soubor %1 je symbolický odkaz; data do něj nelze uložit.").arg(QDir::toNativeSeparators(path)));
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            setError(error, tr("%1 není soubor; data do něj nelze uložit.").arg(QDir::toNativeSeparators(path)));
            return false;
        }
    } else if (errno != ENOENT) {
        setError(error, failed(tr("Soubor %1 nelze otevřít"), path, errno));
        return false;
    }

    const QString folder = QFileInfo(path).path();
    QString temporary;
    QByteArray nativeTemporary;
    int fd = -1;
    // O_EXCL refuses a name already taken, and EEXIST draws another suffix, up to 100 times; a
    // different error ends the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + QLatin1Char('.') + temporarySuffix();
        nativeTemporary = QFile::encodeName(temporary);
        // Mode 0600 keeps the content private from the first byte, and the rename carries that
        // mode to the final name.
        fd = ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        setError(error, failed(tr("Ve složce %1 nelze vytvořit soubor"), folder, errno));
        return false;
    }

    auto discard = [&](const QString& text) {
        // Taken first, as close and unlink may overwrite errno before the message is built.
        const int code = errno;
        ::close(fd);
        ::unlink(nativeTemporary.constData());
        setError(error, failed(text, path, code));
        return false;
    };
    if (!writeAll(fd, data.constData(), data.size()))
        return discard(tr("Soubor %1 se nepodařilo zapsat"));
    if (::fsync(fd) != 0)
        return discard(tr("Soubor %1 se nepodařilo zapsat na disk"));
    // close can still report a write error. The descriptor must not be closed a second time, so
    // this branch and the next clean up without discard.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(nativeTemporary.constData());
        setError(error, failed(tr("Soubor %1 se nepodařilo zapsat"), path, code));
        return false;
    }
    // Both names lie in one folder, so the switch is a single step: a reader finds the old record
    // or the new one, not a mixture.
    if (::rename(nativeTemporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(nativeTemporary.constData());
        setError(error, failed(tr("Soubor %1 se nepodařilo nahradit"), path, code));
        return false;
    }
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The record is in place; a folder that cannot be synced (some file
        // systems refuse it) does not make the write fail.
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

#else

bool writeWindows(const QString& path, const QByteArray& data, QString* error)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction()) {
        setError(
            error, tr("Soubor %1 je symbolický odkaz; data do něj nelze uložit.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (info.exists() && !info.isFile()) {
        setError(error, tr("%1 není soubor; data do něj nelze uložit.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, file.errorString());
        return false;
    }
    if (file.write(data) != data.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        // After cancelWriting, commit drops the temporary file and leaves the target as it was.
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

#endif

} // namespace

bool SPUDataFiles::writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    if (path.isEmpty()) {
        setError(error, tr("Soubor pro uložení dat není určen."));
        return false;
    }
#ifdef Q_OS_WIN
    return writeWindows(path, data, error);
#else
    // The temporary file was created for its owner only; the name it now
    // has is not touched again.
    return writeUnix(path, data, error);
#endif
}

namespace {

bool isTemporaryName(const QString& name, const QString& fileName)
{
    // For record.json, of 11 characters, a match has 11 + 1 + 6 = 18 with the dot at index 11,
    // such as record.json.k3Xz9Q. The length is tested first, so the index stays within the name.
    if (name.size() != fileName.size() + 1 + suffixLength || !name.startsWith(fileName)
        || name.at(fileName.size()) != QLatin1Char('.'))
        return false;
    for (int i = fileName.size() + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // isLetterOrNumber also accepts letters beyond ASCII, which temporarySuffix does not
        // produce. Six plain letters or digits of any kind pass, so a lasting copy must not be
        // called record.json.backup.
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

} // namespace

int SPUDataFiles::removeLeftoverTemporaryFiles(const QString& folder, const QString& fileName)
{
    int removed = 0;
#ifndef Q_OS_WIN
    // Runs for every test folder at sign-in: one pass over the folder's
    // names, a status call only for a name that matches.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    // On success the listing owns the descriptor and closedir closes it; only when fdopendir fails
    // is it closed by hand.
    DIR* listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return 0;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(QFile::decodeName(entry->d_name), fileName))
            continue;
        struct stat status;
        // Only files of our own making: a link of that name is left alone.
        if (::fstatat(dir, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && ::unlinkat(dir, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(listing);
#else
    const QFileInfoList entries = QDir(folder).entryInfoList(
        { fileName + QStringLiteral(".*") }, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || entry.isJunction() || !entry.isFile() || !isTemporaryName(entry.fileName(), fileName))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
#endif
    return removed;
}

bool SPUDataFiles::readJsonFile(const QString& path, QJsonDocument* document, QByteArray* compactText)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (compactText) {
        // The compact text parses faster than the indented one the program
        // writes, and gives the same document.
        *compactText = QByteArray();
        // If the text cannot be made compact, or its compact form does not parse, compactText ends
        // up null and the original bytes are parsed below.
        if (SPUJsonText::compact(bytes, compactText)) {
            *document = QJsonDocument::fromJson(*compactText);
            if (!document->isNull())
                return true;
            *compactText = QByteArray();
        }
    }
    *document = QJsonDocument::fromJson(bytes);
    return !document->isNull();
}

bool SPUDataFiles::makePrivatePath(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Find the first missing ancestor, so that only folders made here change.
    QStringList missing;
    QString walk = absolute;
    // With /d present and /d/a/b asked for, the walk collects /d/a/b, then /d/a, and prepending
    // leaves them parent first. The comparison with the parent stops it at the root, whose parent
    // is itself.
    while (!walk.isEmpty() && !QFileInfo::exists(walk)) {
        missing.prepend(walk);
        const QString parent = QFileInfo(walk).path();
        if (parent == walk)
            break;
        walk = parent;
    }
    if (!QDir().mkpath(absolute))
        return false;
    for (const QString& made : missing)
        restrictToOwner(made);
    // Needed when the folder was there before, as missing is then empty. Parents that already
    // existed keep their permissions.
    restrictToOwner(absolute);
    return QFileInfo(absolute).isDir();
}

void SPUDataFiles::restrictToOwner(const QString& path)
{
#ifndef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return;
    // setPermissions replaces the whole set, so group and others lose their rights. Files end as
    // 0600 and folders as 0700, since a folder cannot be entered without the execute bit.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (info.isDir())
        permissions |= QFileDevice::ExeOwner;
    QFile::setPermissions(path, permissions);
#else
    Q_UNUSED(path)
#endif
}
