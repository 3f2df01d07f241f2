#pragma once

#include <QString>

// What the program needs from the operating system beyond the toolkit. The
// Windows calls live here, behind Q_OS_WIN; elsewhere the nearest equivalent
// of the platform is used.
class SPUPlatform
{
public:
    // The folder for all users' application data, with "/" separators: on
    // Windows the shell's common application data folder (ProgramData), on
    // other systems the user's writable generic data location. Empty when the
    // platform cannot name one.
    static QString commonAppDataFolder();

    // True on Windows releases older than Windows Vista; always false on
    // other systems.
    static bool isWindowsOlderThanVista();

    // Files and folders the process creates from now on are private to the
    // user (umask 077 on Unix; on Windows the data folder's ACLs decide).
    static void restrictNewFilesToOwner();
};
