// packer: builds the password-protected data archive.
//
//   packer --password-file <file> <archive> <folder> [<folder> ...]
//
// Every file below each folder is stored under its path relative to that
// folder, every sub-folder as an entry ending in "/". Entries are deflated and
// encrypted with the password read from the file's first line. Files are added
// in sorted order so the archive's layout does not depend on the file system.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <zlib.h>

#include <cstdio>

namespace {

void fail(const QString& message)
{
    QTextStream(stderr) << "packer: " << message << '\n';
    std::exit(1);
}

QStringList collect(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    return paths;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 4 || args.at(0) != QLatin1String("--password-file"))
        fail(QStringLiteral("usage: packer --password-file <file> <archive> <folder>..."));

    QFile passwordFile(args.at(1));
    if (!passwordFile.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(args.at(1)));
    const QByteArray password = passwordFile.readLine().trimmed();
    if (password.isEmpty())
        fail(QStringLiteral("empty password"));

    const QString archivePath = args.at(2);
    const QString partial = archivePath + QStringLiteral(".part");
    QFile::remove(partial);
    QuaZip zip(partial);
    if (!zip.open(QuaZip::mdCreate))
        fail(QStringLiteral("cannot create %1").arg(partial));

    int entries = 0;
    for (const QString& root : args.mid(3)) {
        const QDir rootDir(root);
        if (!rootDir.exists())
            fail(QStringLiteral("no such folder %1").arg(root));
        for (const QString& path : collect(root)) {
            const QFileInfo info(path);
            QString name = rootDir.relativeFilePath(path);
            QByteArray data;
            if (info.isDir()) {
                name += QLatin1Char('/');
            } else {
                QFile in(path);
                if (!in.open(QIODevice::ReadOnly))
                    fail(QStringLiteral("cannot read %1").arg(path));
                data = in.readAll();
            }
            QuaZipNewInfo newInfo(name, path);
            newInfo.setPermissions(info.isDir() ? QFileDevice::Permissions(0x7755) : QFileDevice::Permissions(0x6644));
            // The CRC argument stays 0: the entries carry a data descriptor, so
            // the password check byte must come from the entry's time, which
            // QuaZip only uses when no CRC is given. Other ZIP tools reject the
            // password otherwise.
            QuaZipFile out(&zip);
            if (!out.open(QIODevice::WriteOnly, newInfo, password.constData(), 0, Z_DEFLATED, Z_BEST_COMPRESSION))
                fail(QStringLiteral("cannot add %1").arg(name));
            if (out.write(data) != data.size())
                fail(QStringLiteral("cannot write %1").arg(name));
            out.close();
            if (out.getZipError() != UNZ_OK)
                fail(QStringLiteral("cannot finish %1").arg(name));
            ++entries;
        }
    }
    zip.close();
    if (zip.getZipError() != 0)
        fail(QStringLiteral("cannot finish %1").arg(partial));
    if (entries == 0)
        fail(QStringLiteral("nothing to pack"));
    QFile::remove(archivePath);
    if (!QFile::rename(partial, archivePath))
        fail(QStringLiteral("cannot move the archive to %1").arg(archivePath));
    return 0;
}
