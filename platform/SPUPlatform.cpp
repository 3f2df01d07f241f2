/*
 * Answers questions to the operating system through functions without state, whose Windows or
 * other branch is chosen at compile time.
 */
#include "SPUPlatform.h"

#include <QDir>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#ifdef Q_OS_WIN
#include <QOperatingSystemVersion>
#include <qt_windows.h>
#include <shlobj.h>
#endif

QString SPUPlatform::commonAppDataFolder()
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return QDir::fromNativeSeparators(QString::fromWCharArray(buffer));
    return QString();
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

bool SPUPlatform::isWindowsOlderThanVista()
{
#ifdef Q_OS_WIN
    return QOperatingSystemVersion::current() < QOperatingSystemVersion(QOperatingSystemVersion::Windows, 6, 0);
#else
    return false;
#endif
}

void SPUPlatform::restrictNewFilesToOwner()
{
#ifndef Q_OS_WIN
    // The mask belongs to the whole process and affects only later creations: a file requested
    // with mode 0666 gets 0600, a folder with 0777 gets 0700.
    umask(077);
#endif
}
