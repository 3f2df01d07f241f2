#include "SPUDataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool SPUDataFiles::writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(data) != data.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    restrictToOwner(path);
    return true;
}

bool SPUDataFiles::readJsonFile(const QString& path, QJsonDocument* document)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    *document = QJsonDocument::fromJson(file.readAll());
    return !document->isNull();
}

bool SPUDataFiles::makePrivatePath(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Find the first missing ancestor, so that only folders made here change.
    QStringList missing;
    QString walk = absolute;
    while (!walk.isEmpty() && !QFileInfo::exists(walk)) {
        missing.prepend(walk);
        const QString parent = QFileInfo(walk).path();
        if (parent == walk)
            break;
        walk = parent;
    }
    if (!QDir().mkpath(absolute))
        return false;
    for (const QString& made : missing)
        restrictToOwner(made);
    restrictToOwner(absolute);
    return QFileInfo(absolute).isDir();
}

void SPUDataFiles::restrictToOwner(const QString& path)
{
#ifndef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return;
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (info.isDir())
        permissions |= QFileDevice::ExeOwner;
    QFile::setPermissions(path, permissions);
#else
    Q_UNUSED(path)
#endif
}
