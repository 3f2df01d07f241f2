// The results server without its sockets: package validation and request
// handling on any input. The first 36 bytes are the test GUID of the upload
// address, the rest is the request body (the package). Checked: a package is
// accepted exactly when validation accepts it, a refusal stores nothing and
// gives the validation's status and reason, what is stored is anonymised,
// and no log note carries the child's name or the note. The input's first
// line is also sent as a path with every method, which must answer with a
// known status and store nothing.

#include "FuzzSupport.h"
#include "PackageValidator.h"
#include "RequestHandler.h"
#include "SqlResultStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>

namespace {

// The real SQLite store, with a record of the last upload handed to it.
class RecordingStore : public ResultStore
{
public:
    // The settings are built in a lambda because m_store is a member and needs a finished Settings
    // value before the constructor body runs.
    explicit RecordingStore(const QString& path)
        : m_store([&path] {
            SqlResultStore::Settings settings;
            settings.database = path;
            return settings;
        }())
    {
        QString error;
        FUZZ_CHECK(m_store.open(&error));
    }

    // The upload is counted and copied before it is forwarded, so even an upload the SQLite store
    // fails on shows that the handler reached storage.
    PutResult put(const StoredUpload& upload, QString* error) override
    {
        ++puts;
        last = upload;
        return m_store.put(upload, error);
    }
    bool isHealthy(QString* error) override { return m_store.isHealthy(error); }

    // Grows for the whole life of the process, so a check compares it with the value taken just
    // before its own request.
    int puts = 0;
    StoredUpload last;

private:
    SqlResultStore m_store;
};

struct Server
{
    // The handler is given a raw pointer to this store, so the store is declared first and would
    // be destroyed last.
    std::unique_ptr<RecordingStore> store;
    std::unique_ptr<RequestHandler> handler;
    // The same limits serve the handler and the validator that LLVMFuzzerTestOneInput calls
    // directly; with different limits their verdicts could not be compared.
    PackageLimits limits;
};

// One server answers the whole run and its database keeps earlier uploads. A GUID may therefore be
// stored already when an input arrives, and checkUpload accepts 200 as well as 201.
Server& server()
{
    // Never destroyed: the toolkit's database registry is gone before the
    // static objects of this file would be.
    static Server* instance = [] {
        auto* made = new Server;
        made->store = std::make_unique<RecordingStore>(fuzzScratchFolder() + QStringLiteral("/results.sqlite"));
        made->handler = std::make_unique<RequestHandler>(made->store.get(), made->limits, QStringLiteral("fuzz"));
        return made;
    }();
    return *instance;
}

bool isKnownStatus(int status)
{
    // No 5xx status is listed, so an internal error of the server counts as a failed check.
    return status == 200 || status == 201 || status == 400 || status == 404 || status == 405 || status == 413;
}

// A missing header gives an empty array, which equals the UTF-8 form of an empty reason.
// checkUpload can thus compare accepted and refused answers with one line.
QByteArray reasonHeader(const HttpResponse& response)
{
    for (const auto& header : response.headers) {
        if (header.first == "X-Korvan-Reason")
            return header.second;
    }
    return QByteArray();
}

// Whether `text` shows `secret`; short secrets could occur by chance.
bool shows(const QString& text, const QString& secret)
{
    // The length test also keeps out the empty string, which QString::contains() finds in every
    // text; a package without a name would otherwise look like a leak.
    return secret.size() >= 6 && text.contains(secret);
}

// A refusal needs only a proper status and a reason. An accepted package has its promises tested
// again one by one from the raw body, the GUID and the limits.
void checkValidation(const PackageCheck& check, const QByteArray& body, const QString& guid)
{
    if (!check.ok) {
        FUZZ_CHECK(check.status == 400 || check.status == 413);
        FUZZ_CHECK(!check.reason.isEmpty());
        return;
    }
    FUZZ_CHECK(check.status == 200 && check.reason.isEmpty());
    FUZZ_CHECK(PackageValidator::isTestGuid(guid));
    FUZZ_CHECK(body.size() <= server().limits.maxBodySize);
    FUZZ_CHECK(check.packageSize == body.size());
    FUZZ_CHECK(check.protocol.value(QStringLiteral("guid")).toString() == guid);
    FUZZ_CHECK(check.dataJson.size() <= server().limits.maxJsonSize);
    // The JSON text and the parsed object are two forms of one protocol; later code uses either,
    // so they must not differ.
    FUZZ_CHECK(QJsonDocument::fromJson(check.dataJson).object() == check.protocol);
    QString reason;
    // The protocol rules are run once more on their own, which shows that check() accepts nothing
    // that checkProtocol() refuses.
    FUZZ_CHECK(PackageValidator::checkProtocol(check.protocol, guid, &reason));
    if (check.hasAnonymisedPdf) {
        FUZZ_CHECK(check.anonymisedPdf.startsWith("%PDF-"));
        FUZZ_CHECK(check.anonymisedPdf.size() <= server().limits.maxPdfSize);
    } else {
        FUZZ_CHECK(check.anonymisedPdf.isEmpty());
    }
    // Below 5, the length of the "%PDF-" signature, -1 is the only size allowed.
    FUZZ_CHECK(check.protocolPdfSize == -1 || check.protocolPdfSize >= 5);
}

// Sends the body through the handler and measures the answer against `check`, which must come from
// the same body and GUID. The branches go from address to GUID to package, so the first thing
// wrong decides which refusal is expected.
void checkUpload(const QByteArray& guidBytes, const QByteArray& body, const PackageCheck& check)
{
    Server& s = server();
    const int putsBefore = s.store->puts;
    const QByteArray path = RequestHandler::uploadPrefix + guidBytes + '/';
    const HttpResponse response = s.handler->handle("PUT", path, body);
    const QString guid = QString::fromLatin1(guidBytes);

    const QJsonObject proband = check.protocol.value(QStringLiteral("proband")).toObject();
    const QString name = proband.value(QStringLiteral("name")).toString();
    const QString note = check.protocol.value(QStringLiteral("note")).toString();
    // Missing keys give empty strings, which shows() ignores, so this holds for refused packages
    // too.
    FUZZ_CHECK(!shows(response.logNote, name) && !shows(response.logNote, note));
    FUZZ_CHECK(reasonHeader(response) == response.reason.toUtf8());

    // A slash among the 36 bytes splits the address into more parts: "ab/cd" becomes the prefix
    // followed by "ab/cd/", which is no upload address.
    if (guidBytes.isEmpty() || guidBytes.contains('/')) {
        FUZZ_CHECK(response.status == 404);
    } else if (!PackageValidator::isTestGuid(guid)) {
        FUZZ_CHECK(response.status == 400 && response.reason == QLatin1String("Invalid test GUID"));
    } else if (!check.ok) {
        FUZZ_CHECK(response.status == check.status && response.reason == check.reason);
    } else {
        FUZZ_CHECK(response.status == 201 || response.status == 200);
        FUZZ_CHECK(s.store->puts == putsBefore + 1);
        // The pattern is anchored at both ends, so a name or note next to the receipt fails here
        // even when it is too short for shows().
        static const QRegularExpression logPattern(QStringLiteral("^(created|replaced) receipt [0-9a-f-]{36}$"));
        FUZZ_CHECK(logPattern.match(response.logNote).hasMatch());
        const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
        FUZZ_CHECK(answer.value(QStringLiteral("guid")).toString() == guid);
        // `last` belongs to this request, because the count has just been seen to grow by exactly
        // one.
        FUZZ_CHECK(answer.value(QStringLiteral("receipt")).toString() == s.store->last.receipt);

        // Only anonymised content is kept.
        const StoredUpload& stored = s.store->last;
        FUZZ_CHECK(stored.guid == guid);
        FUZZ_CHECK(stored.anonymisedPdf == check.anonymisedPdf);
        // The recorded size is that of the checked JSON, not of the anonymised text that is kept.
        FUZZ_CHECK(stored.dataSize == check.dataJson.size());
        const QJsonDocument kept = QJsonDocument::fromJson(stored.anonymisedJson);
        FUZZ_CHECK(kept.isObject());
        const QJsonObject object = kept.object();
        FUZZ_CHECK(!object.contains(QStringLiteral("note")));
        const QJsonObject keptProband = object.value(QStringLiteral("proband")).toObject();
        FUZZ_CHECK(!keptProband.contains(QStringLiteral("name")));
        FUZZ_CHECK(!keptProband.contains(QStringLiteral("birthDate")));
        FUZZ_CHECK(!object.value(QStringLiteral("probator")).toObject().contains(QStringLiteral("name")));
        FUZZ_CHECK(object.value(QStringLiteral("guid")).toString() == guid);
        return;
    }
    // Only the three refusals get here, since the accepted case returns above.
    FUZZ_CHECK(s.store->puts == putsBefore);
    FUZZ_CHECK(isKnownStatus(response.status));
}

void checkRouting(const QByteArray& path, const QByteArray& body)
{
    static const QByteArray methods[] = { "GET", "HEAD", "PUT", "POST", "DELETE", "OPTIONS" };
    Server& s = server();
    for (const QByteArray& method : methods) {
        const int putsBefore = s.store->puts;
        HttpResponse early;
        // The early answer knows the size of the body but not its bytes. If one is given, reading
        // the body must not change the status or the reason.
        const bool answered = s.handler->answerBeforeBody(method, path, body.size(), &early);
        const HttpResponse response = s.handler->handle(method, path, body);
        FUZZ_CHECK(isKnownStatus(response.status));
        if (answered)
            FUZZ_CHECK(early.status == response.status && early.reason == response.reason);
        if (!path.startsWith(RequestHandler::uploadPrefix) && path != RequestHandler::healthPath)
            FUZZ_CHECK(response.status == 404);
        if (path == RequestHandler::healthPath)
            FUZZ_CHECK(response.status == ((method == "GET" || method == "HEAD") ? 200 : 405));
        // PUT is left out because the path may be a real upload address with an acceptable package
        // behind it.
        if (method != "PUT")
            FUZZ_CHECK(s.store->puts == putsBefore);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzInitApplication();
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    // Shorter input is no special case: 10 bytes give a GUID of 10 bytes and an empty body.
    const QByteArray guidBytes = input.left(36);
    const QByteArray body = input.mid(36);
    const QString guid = QString::fromLatin1(guidBytes);

    const PackageCheck check = PackageValidator(server().limits).check(body, guid);
    checkValidation(check, body, guid);
    checkUpload(guidBytes, body, check);

    const int lineEnd = input.indexOf('\n');
    // The path ends at the first line feed or after 200 bytes, whichever comes first: a line feed
    // at index 18 gives 18 bytes, one at index 500 gives 200. These bytes overlap the GUID and the
    // body used above.
    checkRouting(input.left(lineEnd < 0 ? 200 : qMin(lineEnd, 200)), body);
    return 0;
}
