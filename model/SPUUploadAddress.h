#pragma once

#include <QString>
#include <QUrl>

// Where closed tests are uploaded: the build's upload base address, unless
// the environment variable KORVAN_UPLOAD_BASE_URL names another one. An
// override must be https (any host), or http to a loopback host only, so
// that no test data ever crosses a network in clear.
class SPUUploadAddress
{
public:
    static QUrl baseUrl();
    // Whether `url` may replace the build's address; `reason` says why not.
    static bool isAcceptableOverride(const QUrl& url, QString* reason = nullptr);
    // The address of one test's package: base + GUID + "/".
    static QUrl testUrl(const QUrl& base, const QString& guid);
};
