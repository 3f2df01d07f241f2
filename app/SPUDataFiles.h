#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

// The one place where the program writes its data files and makes its data
// folders. A file is written to a temporary file beside the target and renamed
// over it only when everything was written, so a crash or a full disk leaves
// the previous complete file. On Unix, files and folders made here are
// readable by their owner only: they hold personal data of children.
class SPUDataFiles
{
public:
    // Replaces the file at `path` with `data`. The folder must exist. On
    // failure `error`, when given, gets a reason the examiner can read.
    // The data reach the disk before they replace the old file, and every
    // failed step is reported; the old file then stays as it was. A symbolic
    // link or anything but a plain file at `path` is refused.
    static bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

    // Removes the temporary files that interrupted writes of `fileName` left
    // in `folder`; answers how many were removed.
    static int removeLeftoverTemporaryFiles(const QString& folder, const QString& fileName);

    // Reads a JSON data file; false when it is missing, unreadable or not
    // JSON (a null document). With `compactText`, the text is made compact
    // first (no white space between tokens), parsed in that form and handed
    // back; it stays null when the text could not be made compact.
    static bool readJsonFile(const QString& path, QJsonDocument* document, QByteArray* compactText = nullptr);

    // Creates `path` with all missing parents; every folder created gets
    // owner-only permissions, and so does `path` itself.
    static bool makePrivatePath(const QString& path);

    // Restricts an existing file or folder to its owner.
    static void restrictToOwner(const QString& path);
};
