#pragma once

#include <QString>
#include <QtGlobal>

// The checks the entry function makes before the main window opens, and the
// boxes with which it refuses to start.
class SPUStartup
{
public:
    static constexpr qint64 minimumFreeBytes = 52428800; // 50 MiB

    // The data folder must be an existing, writable folder.
    static bool isUsableDataFolder(const QString& path);

    // The data folder's storage must be known and hold at least 50 MiB.
    static bool hasEnoughFreeSpace(bool storageValid, qint64 bytesAvailable);

    static QString anotherCopyRunningText();
    static QString dataFolderNotWritableText();
    static QString notEnoughSpaceText();
    static QString oldWindowsText();

    // A modal box without parent, titled "Korvan", with one OK button.
    static void showStartupBox(bool critical, const QString& text);

    // Registers the OpenSans family kept in the resources.
    static void registerFonts();
};
