/*
 * Decides for each request of the program's web views whether Qt may serve it. createRequest lets
 * a GET or HEAD through to the base class when isAllowed accepts its address, and gives every
 * other request a RefusedReply that holds no data and reports its error from the event loop.
 * isAllowed compares fully resolved paths and asks allowedFolders at each file request, so a
 * changed list counts from the next request on.
 */
#include "SPUNetworkAccessManager.h"

#include "SPUUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {

// The answer to a refused request: no data, access denied, finished as soon
// as the caller has had a chance to connect.
class RefusedReply : public QNetworkReply
{
public:
    RefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setError(ContentAccessDenied, QStringLiteral("Access denied"));
        setFinished(true);
        // With this as the timer's context object, a reply deleted before the event loop runs gets
        // no call.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(ContentAccessDenied);
            emit finished();
        });
    }

    void abort() override { }
    qint64 bytesAvailable() const override { return 0; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

QString canonicalFolder(const QString& folder)
{
    // canonicalFilePath returns an empty string for a folder that does not exist; isAllowed skips
    // such an entry.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : QDir::cleanPath(canonical);
}

} // namespace

SPUNetworkAccessManager::SPUNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
    setObjectName(QStringLiteral("SPUNetworkAccessManager"));
}

SPUNetworkAccessManager* SPUNetworkAccessManager::shared()
{
    // The application object deletes the manager as its child; QPointer then turns null instead of
    // dangling, and a later call would make a new one.
    static QPointer<SPUNetworkAccessManager> manager;
    if (!manager)
        manager = new SPUNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

QStringList SPUNetworkAccessManager::allowedFolders() const
{
    // An empty list that was set on purpose allows no folder at all, so the flag and not the list
    // tells whether the default applies.
    return m_foldersSet ? m_allowedFolders : QStringList{ dataFolderPath() };
}

void SPUNetworkAccessManager::setAllowedFolders(const QStringList& folders)
{
    m_allowedFolders = folders;
    m_foldersSet = true;
}

bool SPUNetworkAccessManager::isAllowed(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("qrc"))
        return true;
    if (scheme != QLatin1String("file") || !url.isLocalFile())
        return false;
    // A file on another machine ("file://host/share/...") is no local file.
    if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return false;
    // Symbolic links and ".." are resolved first, so no path leaves the
    // folders through them. A missing file is refused as well.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (file.isEmpty())
        return false;
    for (const QString& folder : allowedFolders()) {
        const QString root = canonicalFolder(folder);
        // The slash ends the folder name: root /data/spu takes /data/spu/a.html but not
        // /data/spu2/a.html.
        if (!root.isEmpty() && (file == root || file.startsWith(root + QLatin1Char('/'))))
            return true;
    }
    return false;
}

QNetworkReply* SPUNetworkAccessManager::createRequest(
    Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    const QUrl url = request.url();
    if ((op == GetOperation || op == HeadOperation) && isAllowed(url))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    qInfo().noquote() << "Web view: request refused, scheme" << url.scheme() << "host" << url.host();
    emit requestRefused(url.scheme(), url.host());
    return new RefusedReply(op, request, this);
}
