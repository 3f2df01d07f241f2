#pragma once

#include "PackageValidator.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class ResultStore;

struct HttpResponse
{
    int status = 500;
    // The precise reason of a refusal; sent in the body and in the
    // "X-Korvan-Reason" header.
    QString reason;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    // Goes to the request's log line only: never personal data.
    QString logNote;
};

// Answers the server's requests without any network: the HTTP layer hands
// it the method, the path and the whole body.
class RequestHandler
{
public:
    RequestHandler(ResultStore* store, const PackageLimits& limits, const QString& instance);

    // An answer that needs no body (wrong path or method, bad GUID, a
    // declared length over the limit), given before the body is read;
    // false when the body is needed. `declaredLength` is -1 when unknown.
    bool answerBeforeBody(
        const QByteArray& method, const QByteArray& path, qint64 declaredLength, HttpResponse* response) const;
    // The answer to a complete request. `bodyTooLarge` tells that the body
    // went over the limit and was not kept.
    HttpResponse handle(
        const QByteArray& method, const QByteArray& path, const QByteArray& body, bool bodyTooLarge = false) const;

    // For fault tests: uploads of these GUIDs fail as if the database did.
    void setFailingGuids(const QSet<QString>& guids) { m_failingGuids = guids; }

    static const QByteArray uploadPrefix;
    static const QByteArray healthPath;

private:
    enum class Route { Upload, Health, Unknown };
    Route route(const QByteArray& path, QString* guid) const;
    HttpResponse upload(const QString& guid, const QByteArray& body) const;
    HttpResponse health() const;

    ResultStore* m_store;
    PackageValidator m_validator;
    QString m_instance;
    QSet<QString> m_failingGuids;
};

HttpResponse makeResponse(int status, const QString& reason, const QByteArray& body = QByteArray());
