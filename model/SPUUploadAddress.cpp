/*
 * Settles where uploads go in two steps: baseUrl() takes the built-in address or an accepted
 * environment override and makes its path end in a slash, and testUrl() relies on that slash when
 * it appends a GUID.
 */
#include "SPUUploadAddress.h"

#include "KorvanBuildSettings.h"

#include <QHostAddress>
#include <QtDebug>

bool SPUUploadAddress::isAcceptableOverride(const QUrl& url, QString* reason)
{
    const auto refuse = [reason](const char* text) {
        if (reason)
            *reason = QString::fromLatin1(text);
        return false;
    };
    if (!url.isValid() || url.host().isEmpty())
        return refuse("not a valid address");
    // testUrl() extends only the path, so a query or fragment kept here would trail behind the
    // GUID in each test's address.
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return refuse("the address may not hold user data, a query or a fragment");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return refuse("only http and https addresses are accepted");
    const QString host = url.host().toLower();
    const QHostAddress address(host);
    if (host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback()))
        return true;
    return refuse("http is accepted only for a loopback host; use https");
}

QUrl SPUUploadAddress::baseUrl()
{
    QUrl base(QString::fromUtf8(KorvanBuildSettings::uploadBaseUrl));
    const QString override = qEnvironmentVariable("KORVAN_UPLOAD_BASE_URL").trimmed();
    if (!override.isEmpty()) {
        const QUrl url(override, QUrl::StrictMode);
        QString reason;
        if (isAcceptableOverride(url, &reason))
            base = url;
        else
            qWarning("KORVAN_UPLOAD_BASE_URL ignored: %s", qPrintable(reason));
    }
    // A path "/api" becomes "/api/", so GUID "A1" later gives "/api/A1/" and not "/apiA1/".
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    return base;
}

QUrl SPUUploadAddress::testUrl(const QUrl& base, const QString& guid)
{
    QUrl url = base;
    url.setPath(base.path() + guid + QLatin1Char('/'));
    return url;
}
