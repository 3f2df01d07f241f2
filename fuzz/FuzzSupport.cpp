/*
 * Sets up what the fuzz targets run in: one Qt application object, one scratch folder, and helpers
 * to write, read, list and delete files there. The application and the folder are made on first
 * use and kept for all later inputs, so a target must remove its own leftovers between inputs. A
 * failed check ends the process through fuzzCheckFailed, while reading and deleting let errors
 * pass silently.
 */
#include "FuzzSupport.h"
#include "SPUApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

void fuzzCheckFailed(const char* file, int line, const char* condition)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

void fuzzInitApplication()
{
    // Static, because QCoreApplication keeps references to argc and argv that must stay valid as
    // long as the object lives.
    static int argc = 1;
    static char name[] = "korvan-fuzz";
    static char* argv[] = { name, nullptr };
    if (QCoreApplication::instance())
        return;
    SPUApplication::setIdentity();
    // Lives until the process ends, like the application's own object.
    new QCoreApplication(argc, argv);
    // Damaged input makes the toolkit warn for every input; millions of
    // warnings would drown the fuzzer's own output and slow it down.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
}

QString fuzzScratchFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvan-fuzz-XXXXXX"));
        FUZZ_CHECK(folder->isValid());
        // libFuzzer leaves through exit(); the folder goes with the process.
        std::atexit([] { folder.reset(); });
    }
    return folder->path();
}

void fuzzWriteFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    file.close();
}

QByteArray fuzzReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

namespace {

int removeOne(const char* path, const struct stat* status, int type, struct FTW*)
{
    // The depth-first walk reports a folder as FTW_DP after its contents, so it is already empty
    // when rmdir runs. Anything else, links included, is unlinked itself.
    if (type == FTW_DP) {
        ::rmdir(path);
    } else {
        (void)status;
        ::unlink(path);
    }
    return 0;
}

int openFolder(const char* path, const struct stat* status, int type, struct FTW*)
{
    // Folders without owner rights could not be emptied.
    if (type == FTW_D || type == FTW_DNR)
        ::chmod(path, (status->st_mode & 07777) | S_IRWXU);
    // Any other value would stop the walk early.
    return 0;
}

} // namespace

void fuzzRemoveTree(const QString& path)
{
    // Two walks, in this order: the first goes from the top down and gives the owner full rights
    // on folders, the second deletes from the bottom up.
    const QByteArray native = QFile::encodeName(path);
    ::nftw(native.constData(), openFolder, 32, FTW_PHYS);
    ::nftw(native.constData(), removeOne, 32, FTW_PHYS | FTW_DEPTH);
}

QStringList fuzzFolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}
