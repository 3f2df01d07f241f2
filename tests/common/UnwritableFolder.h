#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// Ways to make a folder the program cannot write into, for a process that
// may run as root (for whom permission bits stop nothing).
namespace UnwritableFolder {

enum class Kind {
    ReadOnlyMount, // the folder is bound onto itself read-only
    FileInPlace, // a plain file stands where the folder should be
    FileSizeLimit, // RLIMIT_FSIZE caps every file at a few bytes
};

// Keeps `folder` unwritable for as long as it lives, in the way `kind` says.
class Scope
{
public:
    Scope(Kind kind, const QString& folder)
        : m_kind(kind)
        , m_folder(folder)
    {
        switch (kind) {
        case Kind::ReadOnlyMount: {
            QDir().mkpath(folder);
            const QByteArray native = QFile::encodeName(folder);
            if (geteuid() != 0 || ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0)
                return;
            m_mounted = true;
            m_active = ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
            break;
        }
        case Kind::FileInPlace: {
            QDir(folder).removeRecursively();
            QFile file(folder);
            m_active = file.open(QIODevice::WriteOnly) && file.write("not a folder") > 0;
            break;
        }
        case Kind::FileSizeLimit: {
            if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
                return;
            m_handler = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit tiny = m_saved;
            tiny.rlim_cur = 16;
            m_active = setrlimit(RLIMIT_FSIZE, &tiny) == 0;
            break;
        }
        }
    }
    ~Scope() { release(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // False when this way is not available here (mounting needs root and
    // the permission to mount).
    bool isActive() const { return m_active; }

    // Makes the folder writable again.
    void release()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        m_mounted = false;
        if (m_kind == Kind::FileSizeLimit && m_active) {
            setrlimit(RLIMIT_FSIZE, &m_saved);
            std::signal(SIGXFSZ, m_handler);
        }
        if (m_kind == Kind::FileInPlace && m_active) {
            QFile::remove(m_folder);
            QDir().mkpath(m_folder);
        }
        m_active = false;
    }

private:
    Kind m_kind;
    QString m_folder;
    bool m_active = false;
    bool m_mounted = false;
    struct rlimit m_saved = {};
    void (*m_handler)(int) = nullptr;
};

} // namespace UnwritableFolder

Q_DECLARE_METATYPE(UnwritableFolder::Kind)
