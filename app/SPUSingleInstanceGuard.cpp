/*
 * Takes the existence of a shared-memory segment as the sign that a copy runs; nothing is read
 * from or written to its bytes. The semaphore is held around the steps that look for, make or
 * leave the segment.
 */
#include "SPUSingleInstanceGuard.h"

#include <QCryptographicHash>

QString SPUSingleInstanceGuard::keyHash(const QString& key, const QString& salt)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key.toUtf8());
    hash.addData(salt.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

SPUSingleInstanceGuard::SPUSingleInstanceGuard(const QString& key)
    : m_key(key)
    , m_memLockKey(keyHash(key, QStringLiteral("_memLockKey")))
    , m_sharedMemKey(keyHash(key, QStringLiteral("_sharedmemKey")))
    , m_sharedMem(m_sharedMemKey)
    , m_memLock(m_memLockKey, 1, QSystemSemaphore::Open)
{
    // Attaching and detaching once removes a segment that a crashed copy
    // left behind: the last detach of a segment destroys it.
    m_memLock.acquire();
    {
        // The inner block ends this object, and so detaches it, while the semaphore is still held.
        QSharedMemory leftover(m_sharedMemKey);
        leftover.attach();
    }
    m_memLock.release();
}

SPUSingleInstanceGuard::~SPUSingleInstanceGuard()
{
    release();
}

bool SPUSingleInstanceGuard::isAnotherRunning()
{
    // A segment this guard holds itself is not another copy's.
    if (m_sharedMem.isAttached())
        return false;
    m_memLock.acquire();
    const bool running = m_sharedMem.attach();
    if (running)
        m_sharedMem.detach();
    m_memLock.release();
    return running;
}

bool SPUSingleInstanceGuard::tryToRun()
{
    if (isAnotherRunning())
        return false;
    m_memLock.acquire();
    // The semaphore was free for a moment after the check, so another copy may have come first;
    // create then fails because the segment exists. On success it also attaches.
    const bool created = m_sharedMem.create(8);
    m_memLock.release();
    if (!created) {
        release();
        return false;
    }
    return true;
}

void SPUSingleInstanceGuard::release()
{
    m_memLock.acquire();
    if (m_sharedMem.isAttached())
        m_sharedMem.detach();
    m_memLock.release();
}
