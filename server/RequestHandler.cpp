/*
 * Turns a request's method, path and body into a status, headers and a body, for two routes: a
 * health check and the upload of one package. handle() first runs answerBeforeBody(), the same
 * checks that can be made before the body is read, so upload() meets only a PUT with a well-formed
 * GUID. An upload is then validated, anonymised and handed to the store, whose result picks the
 * status. Database errors go to the log note, while the client gets a general reason.
 */
#include "RequestHandler.h"

#include "ProtocolAnonymiser.h"
#include "ResultStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

const QByteArray RequestHandler::uploadPrefix = QByteArrayLiteral("/korvan/api/test/");
const QByteArray RequestHandler::healthPath = QByteArrayLiteral("/korvan/api/health");

// A null `body` means "send the reason as text": 404 with "Not found" gives the body "Not found"
// and a newline. A body that is empty but not null is sent as it is. Without a reason, as in the
// healthy answer, no reason header is added.
HttpResponse makeResponse(int status, const QString& reason, const QByteArray& body)
{
    HttpResponse response;
    response.status = status;
    response.reason = reason;
    response.body = body.isNull() ? reason.toUtf8() + '\n' : body;
    if (!reason.isEmpty())
        response.headers.append({ QByteArrayLiteral("X-Korvan-Reason"), reason.toUtf8() });
    response.logNote = reason;
    return response;
}

RequestHandler::RequestHandler(ResultStore* store, const PackageLimits& limits, const QString& instance)
    : m_store(store)
    , m_validator(limits)
    , m_instance(instance)
{
}

// Writes `guid` only for an upload path. The prefix has 17 characters, so a path of 54 with its
// closing slash leaves 54 - 17 - 1 = 36 for the GUID. With nothing between prefix and slash the
// path is unknown.
RequestHandler::Route RequestHandler::route(const QByteArray& path, QString* guid) const
{
    if (path == healthPath)
        return Route::Health;
    if (path.startsWith(uploadPrefix) && path.endsWith('/') && path.size() > uploadPrefix.size() + 1) {
        const QByteArray middle = path.mid(uploadPrefix.size(), path.size() - uploadPrefix.size() - 1);
        if (middle.contains('/'))
            return Route::Unknown;
        // Anything between the prefix and the closing slash is a GUID to
        // check, so a wrong one gets a precise answer rather than "not found".
        *guid = QString::fromLatin1(middle.left(64));
        // An over-long text becomes empty, so its first 64 characters are never checked as if they
        // were the whole.
        if (middle.size() > 64)
            guid->clear();
        return Route::Upload;
    }
    return Route::Unknown;
}

bool RequestHandler::answerBeforeBody(
    const QByteArray& method, const QByteArray& path, qint64 declaredLength, HttpResponse* response) const
{
    QString guid;
    switch (route(path, &guid)) {
    case Route::Unknown:
        *response = makeResponse(404, QStringLiteral("Not found"));
        return true;
    case Route::Health:
        if (method != "GET" && method != "HEAD") {
            *response = makeResponse(405, QStringLiteral("Method not allowed"));
            response->headers.append({ QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD") });
            return true;
        }
        return false;
    case Route::Upload:
        if (method != "PUT") {
            *response = makeResponse(405, QStringLiteral("Method not allowed"));
            response->headers.append({ QByteArrayLiteral("Allow"), QByteArrayLiteral("PUT") });
            return true;
        }
        if (!PackageValidator::isTestGuid(guid)) {
            *response = makeResponse(400, QStringLiteral("Invalid test GUID"));
            return true;
        }
        // An unknown length of -1 passes here; handle() repeats the test with the real size. A
        // body of exactly the limit is accepted.
        if (declaredLength > m_validator.limits().maxBodySize) {
            *response = makeResponse(413, QStringLiteral("Package too large"));
            return true;
        }
        return false;
    }
    return false;
}

HttpResponse RequestHandler::handle(
    const QByteArray& method, const QByteArray& path, const QByteArray& body, bool bodyTooLarge) const
{
    HttpResponse early;
    // A body that was not kept has no useful size, so limit + 1 stands in for it and leads to the
    // 413 answer. A wrong method or GUID is still reported first.
    if (answerBeforeBody(method, path, bodyTooLarge ? m_validator.limits().maxBodySize + 1 : body.size(), &early))
        return early;
    QString guid;
    if (route(path, &guid) == Route::Health)
        return health();
    return upload(guid, body);
}

HttpResponse RequestHandler::health() const
{
    QString error;
    // A null store counts as unhealthy, and the order of the test keeps it from being called.
    if (!m_store || !m_store->isHealthy(&error)) {
        HttpResponse response = makeResponse(503, QStringLiteral("Service unavailable"));
        response.logNote = QStringLiteral("database: ") + error;
        return response;
    }
    HttpResponse response = makeResponse(200, QString(), QByteArrayLiteral("{\"status\":\"ok\"}\n"));
    response.contentType = "application/json";
    return response;
}

HttpResponse RequestHandler::upload(const QString& guid, const QByteArray& body) const
{
    const PackageCheck check = m_validator.check(body, guid);
    if (!check.ok)
        return makeResponse(check.status, check.reason);

    StoredUpload upload;
    upload.guid = guid;
    // Each attempt gets a new receipt, so sending the same GUID again replaces the old receipt
    // too.
    upload.receipt = QUuid::createUuid().toString(QUuid::WithoutBraces);
    upload.instance = m_instance;
    upload.receivedAt = QDateTime::currentDateTimeUtc();
    upload.packageSize = check.packageSize;
    upload.dataSize = check.dataJson.size();
    // -1 keeps "no PDF sent" apart from a PDF of zero bytes.
    upload.anonymisedPdfSize = check.hasAnonymisedPdf ? check.anonymisedPdf.size() : -1;
    upload.protocolPdfSize = check.protocolPdfSize;
    // Only the anonymised form of the protocol reaches the store; of the raw JSON just the size is
    // passed on.
    upload.anonymisedJson = QJsonDocument(ProtocolAnonymiser::anonymise(check.protocol)).toJson(QJsonDocument::Compact);
    upload.anonymisedPdf = check.anonymisedPdf;

    QString error;
    // Starting from Failed means that the branches which never reach the store need only set the
    // error text.
    ResultStore::PutResult result = ResultStore::PutResult::Failed;
    if (m_failingGuids.contains(guid))
        error = QStringLiteral("injected fault");
    else if (m_store)
        result = m_store->put(upload, &error);
    else
        error = QStringLiteral("no store");
    if (result == ResultStore::PutResult::Failed) {
        HttpResponse response = makeResponse(500, QStringLiteral("Internal server error"));
        response.logNote = QStringLiteral("storing failed: ") + error;
        return response;
    }
    // 201 tells the client that the GUID was new, 200 that an earlier upload was replaced.
    const bool created = result == ResultStore::PutResult::Created;
    QJsonObject answer;
    answer.insert(QStringLiteral("guid"), guid);
    answer.insert(QStringLiteral("receipt"), upload.receipt);
    answer.insert(QStringLiteral("stored"), created ? QStringLiteral("created") : QStringLiteral("replaced"));
    HttpResponse response;
    response.status = created ? 201 : 200;
    response.body = QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
    response.contentType = "application/json";
    response.logNote
        = QStringLiteral("%1 receipt %2").arg(answer.value(QLatin1String("stored")).toString(), upload.receipt);
    return response;
}
