#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the application object, a private scratch
// folder per process, and checks that stop the run with a message.

// A failed check is a finding: it prints where and what, and aborts, so that
// libFuzzer saves the input and the corpus driver fails.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            fuzzCheckFailed(__FILE__, __LINE__, #condition);                                                           \
    } while (false)

[[noreturn]] void fuzzCheckFailed(const char* file, int line, const char* condition);

// Creates the application object once (with the program's identity).
void fuzzInitApplication();

// A folder of this process only, removed at exit. Empty folders below it are
// made on demand by the targets.
QString fuzzScratchFolder();

// Replaces the file at `path` with the bytes; aborts when that fails, since
// the target could not test anything.
void fuzzWriteFile(const QString& path, const uint8_t* data, size_t size);

QByteArray fuzzReadFile(const QString& path);

// The names of everything in `folder` (hidden and special files and links
// too), without "." and "..".
QStringList fuzzFolderEntries(const QString& folder);

// Removes `path` and everything below it without following symbolic links.
void fuzzRemoveTree(const QString& path);
