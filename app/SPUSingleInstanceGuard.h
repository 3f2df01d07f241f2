#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Keeps a second copy of the program from running at the same time. A copy
// holds a small shared-memory segment while it runs; the segment and the
// semaphore that serialises access to it are named by hashes of one key.
// A segment left behind by a copy that crashed is cleared when the next
// guard is built.
class SPUSingleInstanceGuard
{
public:
    explicit SPUSingleInstanceGuard(const QString& key);
    ~SPUSingleInstanceGuard();

    SPUSingleInstanceGuard(const SPUSingleInstanceGuard&) = delete;
    SPUSingleInstanceGuard& operator=(const SPUSingleInstanceGuard&) = delete;

    bool isAnotherRunning();
    bool tryToRun();
    void release();

    // SHA-1 of the UTF-8 bytes of key followed by those of salt, lower-case hex.
    static QString keyHash(const QString& key, const QString& salt);

private:
    const QString m_key;
    const QString m_memLockKey;
    const QString m_sharedMemKey;
    QSharedMemory m_sharedMem;
    QSystemSemaphore m_memLock;
};
