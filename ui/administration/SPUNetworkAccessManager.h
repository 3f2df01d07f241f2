#pragma once

#include <QNetworkAccessManager>
#include <QStringList>

// The network access of every web view of the program. Content pages need
// no network: a request is served only when it reads a local file inside one
// of the allowed folders (the data folder unless set otherwise) or a
// resource compiled into the program. Every other scheme, host or path ends
// at once with QNetworkReply::ContentAccessDenied and never leaves the
// process.
class SPUNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit SPUNetworkAccessManager(QObject* parent = nullptr);

    // The one manager the program's views share, made on first use and owned
    // by the application object.
    static SPUNetworkAccessManager* shared();

    QStringList allowedFolders() const;
    void setAllowedFolders(const QStringList& folders);

    bool isAllowed(const QUrl& url) const;

signals:
    // A request was refused; carries only the scheme and host, never a path
    // or query (they may hold what a page was showing).
    void requestRefused(const QString& scheme, const QString& host);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    QStringList m_allowedFolders;
    bool m_foldersSet = false;
};
