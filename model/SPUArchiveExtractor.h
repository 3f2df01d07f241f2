#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QuaZip;

// Unpacks the password-protected data archive.
//
// Entry names are relative paths below the target folder. An archive that
// names anything else (an absolute path, a drive, a ".." segment, a
// backslash, an empty name), holds a symbolic link, meets a symbolic link in
// the way on disk, or exceeds the size and count limits is refused as a
// whole: every file written by the run is deleted again and the result is
// empty. A wrong password or a damaged entry is a failure as well. Files and
// folders get at most owner read and write permission (and owner execute
// where the archive records it, and for folders).
class SPUArchiveExtractor
{
public:
    struct Limits
    {
        // Entries in the archive, folders included.
        int maxEntries = 10000;
        // Declared uncompressed size of one entry.
        qint64 maxEntrySize = qint64(512) * 1024 * 1024;
        // Bytes written by the whole run.
        qint64 maxTotalSize = qint64(512) * 1024 * 1024;
        // When set, an entry whose cleaned relative path (folders end in "/")
        // it does not accept refuses the archive as a whole.
        std::function<bool(const QString& relativePath)> acceptEntry;
    };

    // The layout of the program's data archive: the page tree below
    // "Subtests/" and the top-level "protocol.html", nothing else. Above all
    // no entry may reach the examiners' "tests" or "probators".
    static bool isDataArchiveEntry(const QString& relativePath);

    // Extracts every entry of the archive below `targetFolder` (created when
    // missing) and returns the absolute paths written, in archive order:
    // files, and folder entries with their trailing "/". Empty on any
    // failure, after the files written so far were deleted in the order they
    // were written (deletion stops at the first file that cannot be deleted;
    // folders stay).
    static QStringList extractArchive(
        const QString& archivePath, const QString& targetFolder, const QByteArray& password);
    static QStringList extractArchive(
        const QString& archivePath, const QString& targetFolder, const QByteArray& password, const Limits& limits);

    // Extracts one entry of an archive open for reading: the entry called
    // `entryName`, or the current entry when the name is empty. A
    // `targetPath` ending in "/" makes a folder; otherwise the entry's data
    // replaces the file at `targetPath`. Missing folders on the way are
    // created. A symbolic link at the target path is never followed. A file
    // that fails half-way is deleted.
    static bool extractEntry(
        QuaZip& zip, const QString& entryName, const QString& targetPath, const QByteArray& password);
};
