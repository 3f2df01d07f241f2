#pragma once

#include "SPUApplication.h"

#include <QCoreApplication>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>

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

// The middle one of a benchmark's rounds (the upper middle of an even count).
template <typename T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}
