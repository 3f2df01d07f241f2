#pragma once

#include "SPUApplication.h"
#include <QCoreApplication>
#include <QTemporaryDir>

// Every benchmark runs the program's code on a data folder and settings of
// its own below `home`, offscreen unless a platform is given, with the
// program's identity set before the application object takes its folders.
inline void useBenchEnvironment(const QTemporaryDir& home)
{
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SPUApplication::setIdentity();
}
