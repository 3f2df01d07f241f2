/*
 * Runs libmicrohttpd with a pool of threads and turns its callbacks into calls of the
 * RequestHandler. The library calls access() several times per request: once for the head, then
 * for pieces of the body, then with no data at the end. A RequestState, kept in the library's
 * per-request context pointer, carries the request from call to call until completed() logs and
 * deletes it. With more than one thread the handler can be entered concurrently, and it must
 * outlive the running server.
 */
#include "HttpServer.h"

#include "RequestHandler.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QVector>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

namespace {

// What the server keeps of one request while its body arrives.
struct RequestState
{
    QByteArray method;
    QByteArray path;
    QByteArray body;
    bool tooLarge = false;
    bool answered = false;
    // Status and note are copied from the answer because the answer is gone by the time
    // completed() writes the log line.
    int status = 0;
    // Counts dropped bytes too, so the log shows what the client sent and not what was kept.
    qint64 received = 0;
    QElapsedTimer timer;
    QString note;
};

// Worker threads log at the same time; this keeps their lines whole.
QMutex logMutex;

// Hands an answer to the library and records it in the state. The body is copied because `answer`
// is often a temporary that dies before the bytes are sent. Returning MHD_NO makes the library
// close the connection.
MHD_Result queue(MHD_Connection* connection, RequestState* state, const HttpResponse& answer)
{
    MHD_Response* response = MHD_create_response_from_buffer(
        size_t(answer.body.size()), const_cast<char*>(answer.body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.constData());
    for (const auto& header : answer.headers)
        MHD_add_response_header(response, header.first.constData(), header.second.constData());
    const MHD_Result result = MHD_queue_response(connection, unsigned(answer.status), response);
    // This gives up only the reference held here; a queued response stays alive through the
    // connection's own reference.
    MHD_destroy_response(response);
    state->answered = true;
    state->status = answer.status;
    state->note = answer.logNote;
    return result;
}

// Many clients (Qt's among them) write the request head and the body
// separately without turning off Nagle's algorithm: the body then waits for
// the acknowledgement of the head, which the kernel delays by up to 40 ms
// on a kept-alive connection. Acknowledging at once when the head is read
// removes that stall from every upload.
void acknowledgeNow(MHD_Connection* connection)
{
#ifdef TCP_QUICKACK
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info) {
        const int on = 1;
        setsockopt(info->connect_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }
#else
    Q_UNUSED(connection)
#endif
}

} // namespace

struct HttpServerCallbacks
{
    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method,
        const char* /*version*/, const char* uploadData, size_t* uploadDataSize, void** context)
    {
        HttpServer* server = static_cast<HttpServer*>(cls);
        auto* state = static_cast<RequestState*>(*context);
        // No state yet means that this is the call for the head. The body has not been delivered,
        // so this is the one moment to refuse the request without taking it in.
        if (!state) {
            state = new RequestState;
            state->timer.start();
            state->method = QByteArray(method);
            state->path = QByteArray(url);
            *context = state;
            const char* lengthText
                = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            // -1 stands for an unknown length: no Content-Length header, as with a chunked body,
            // or one that is not a number.
            qint64 declared = -1;
            if (lengthText) {
                bool ok = false;
                declared = QByteArray(lengthText).trimmed().toLongLong(&ok);
                if (!ok)
                    declared = -1;
            }
            const qint64 limit = server->m_settings.maxBodySize;
            // A client that waits for "100 Continue" is told at once that its
            // body is too large. Others are sent the answer after their body,
            // which is read and dropped, as long as it is not absurdly large:
            // many clients cannot read an answer before they have sent all.
            const char* expect = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_EXPECT);
            const bool waitsForContinue = expect && qstricmp(expect, "100-continue") == 0;
            // With the default limit of 8 MiB, a declared body of 20 MiB is read and dropped,
            // while one of 40 MiB lies above 4 * 8 = 32 MiB and is not. For a body to be dropped
            // the handler is told the limit instead of the true length, so the excess does not
            // show up early; it learns of it through tooLarge in handle().
            const bool dropBody = declared > limit && declared <= 4 * limit && !waitsForContinue;
            acknowledgeNow(connection);
            HttpResponse early;
            if (server->m_handler->answerBeforeBody(state->method, state->path, dropBody ? limit : declared, &early))
                return queue(connection, state, early);
            state->tooLarge = dropBody;
            // Space is reserved only for a length within the limit, so a header alone cannot claim
            // more memory than an accepted body would.
            if (declared > 0 && declared <= limit)
                state->body.reserve(int(declared));
            // Accepting the head without queueing an answer tells the library to go on with the
            // body.
            return MHD_YES;
        }
        // The time runs from the head and is tested only when the library calls, so it catches a
        // client that keeps sending slowly; one that falls silent meets the idle timeout instead.
        // The default of 300 seconds is compared as 300000 ms.
        if (state->timer.elapsed() > qint64(server->m_settings.requestTimeoutSeconds) * 1000) {
            state->note = QStringLiteral("request took too long");
            return MHD_NO; // drops the connection
        }
        // Setting the size to 0 reports the piece as consumed; bytes left over would be offered
        // again.
        if (*uploadDataSize > 0) {
            state->received += qint64(*uploadDataSize);
            // An answer is already queued, so what still arrives is only counted.
            if (state->answered) {
                *uploadDataSize = 0;
                return MHD_YES;
            }
            // The sum is tested before appending, so the kept body never exceeds the limit; a body
            // of exactly maxBodySize is accepted.
            if (state->tooLarge || state->body.size() + qint64(*uploadDataSize) > server->m_settings.maxBodySize) {
                // A body without a declared length went over the limit: stop
                // keeping it and answer once it has ended (the request
                // timeout bounds a body that never ends).
                state->tooLarge = true;
                // This frees what was collected. The flag set above, not the size of the now empty
                // body, keeps later pieces from being stored.
                state->body = QByteArray();
                *uploadDataSize = 0;
                return MHD_YES;
            }
            // The library's buffer is valid only during this call, so the bytes are copied.
            state->body.append(uploadData, int(*uploadDataSize));
            *uploadDataSize = 0;
            return MHD_YES;
        }
        // A second answer must not be queued for the same request.
        if (state->answered)
            return MHD_YES;
        // The body is complete here. If it was too large, the handler gets an empty body with
        // tooLarge set and has to answer from that.
        return queue(
            connection, state, server->m_handler->handle(state->method, state->path, state->body, state->tooLarge));
    }

    // The library calls this when a request ends, whether it was answered or broken off. It is the
    // only place that frees the RequestState.
    static void completed(
        void* /*cls*/, MHD_Connection* /*connection*/, void** context, MHD_RequestTerminationCode code)
    {
        auto* state = static_cast<RequestState*>(*context);
        // There is no state if the request ended before access() was called for it.
        if (!state)
            return;
        *context = nullptr;
        QString outcome;
        switch (code) {
        case MHD_REQUEST_TERMINATED_COMPLETED_OK:
            outcome = QString::number(state->status);
            break;
        case MHD_REQUEST_TERMINATED_TIMEOUT_REACHED:
            outcome = QStringLiteral("aborted (idle timeout)");
            break;
        case MHD_REQUEST_TERMINATED_CLIENT_ABORT:
            outcome = QStringLiteral("aborted (client closed the connection)");
            break;
        case MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN:
            outcome = QStringLiteral("aborted (server stopping)");
            break;
        default:
            // An answer that was queued but could not be sent keeps its status in the log, for
            // example "200, not delivered".
            outcome
                = state->answered ? QStringLiteral("%1, not delivered").arg(state->status) : QStringLiteral("aborted");
            break;
        }
        // The path holds at most a test GUID, never personal data; the
        // body and the client's address are not logged.
        HttpServer::log(QStringLiteral("%1 %2 -> %3, %4 bytes, %5 ms%6")
                            .arg(QString::fromLatin1(state->method.left(16)),
                                QString::fromLatin1(state->path.left(128).toPercentEncoding("/-_.~")), outcome)
                            .arg(state->received)
                            .arg(state->timer.elapsed())
                            .arg(state->note.isEmpty() ? QString() : QStringLiteral(": ") + state->note));
        delete state;
    }

    static void mhdLog(void* /*cls*/, const char* format, va_list args)
    {
        char text[512];
        // Longer messages are cut to 511 characters and the closing zero.
        std::vsnprintf(text, sizeof text, format, args);
        HttpServer::log(QStringLiteral("http: ") + QString::fromLocal8Bit(text).trimmed());
    }
};

HttpServer::HttpServer(RequestHandler* handler, const Settings& settings)
    : m_handler(handler)
    , m_settings(settings)
{
    // The PEM texts are handed to the library as C strings.
    if (!m_settings.tlsCertificate.isEmpty())
        m_settings.tlsCertificate.append('\0');
    // The zero is added only to a text that is present, because an empty array is what means "no
    // TLS" to start() and isTls().
    if (!m_settings.tlsKey.isEmpty())
        m_settings.tlsKey.append('\0');
}

HttpServer::~HttpServer()
{
    // The worker threads use this object through the callback argument, so they must have ended
    // before its members are destroyed.
    stop();
}

void HttpServer::log(const QString& line)
{
    // The lock is taken before the time is read, so the lines appear in the order of their time
    // stamps unless the clock is set back.
    QMutexLocker lock(&logMutex);
    const QByteArray text
        = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' ' + line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

bool HttpServer::start(QString* error)
{
    sockaddr_storage storage;
    std::memset(&storage, 0, sizeof storage);
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG;
    const QByteArray address = m_settings.address.toLatin1();
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    // Only numeric addresses are accepted, IPv4 tried first; a host name such as "localhost" fails
    // both and is refused.
    if (inet_pton(AF_INET, address.constData(), &in4->sin_addr) == 1) {
        in4->sin_family = AF_INET;
        in4->sin_port = htons(m_settings.port);
    } else if (inet_pton(AF_INET6, address.constData(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(m_settings.port);
        flags |= MHD_USE_IPv6;
    } else {
        *error = QStringLiteral("not an IP address: %1").arg(m_settings.address);
        return false;
    }
    // One of the two texts is enough to ask for TLS, so a half-finished configuration is an error
    // and does not fall back to plain HTTP.
    const bool tls = !m_settings.tlsCertificate.isEmpty() || !m_settings.tlsKey.isEmpty();
    if (tls && (m_settings.tlsCertificate.isEmpty() || m_settings.tlsKey.isEmpty())) {
        *error = QStringLiteral("TLS needs both a certificate and a key");
        return false;
    }
    if (tls)
        flags |= MHD_USE_TLS;

    QVector<MHD_OptionItem> options;
    // The logger comes first so that messages about the options after it already reach the log.
    options.append({ MHD_OPTION_EXTERNAL_LOGGER, intptr_t(&HttpServerCallbacks::mhdLog), nullptr });
    options.append({ MHD_OPTION_SOCK_ADDR, 0, &storage });
    // A setting of 0 threads is raised to 1.
    options.append({ MHD_OPTION_THREAD_POOL_SIZE, intptr_t(qMax(1u, m_settings.threads)), nullptr });
    options.append({ MHD_OPTION_CONNECTION_LIMIT, intptr_t(m_settings.connectionLimit), nullptr });
    options.append({ MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(m_settings.connectionMemoryLimit), nullptr });
    options.append({ MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(m_settings.idleTimeoutSeconds), nullptr });
    options.append({ MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&HttpServerCallbacks::completed), nullptr });
    if (tls) {
        options.append({ MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(m_settings.tlsCertificate.constData()) });
        options.append({ MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(m_settings.tlsKey.constData()) });
    }
    // The library reads the array up to this entry, so new options have to be appended before it.
    options.append({ MHD_OPTION_END, 0, nullptr });

    // The port argument is 0 because the socket address given in the options carries the port.
    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &HttpServerCallbacks::access, this, MHD_OPTION_ARRAY,
        options.data(), MHD_OPTION_END);
    if (!m_daemon) {
        *error = QStringLiteral("cannot listen on %1 port %2").arg(m_settings.address).arg(m_settings.port);
        return false;
    }
    // With port 0 the system picks the port, so the real one is asked of the running daemon.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : m_settings.port;
    return true;
}

void HttpServer::stop()
{
    // Stopping waits for the worker threads and ends open requests through completed(). The
    // pointer is cleared so that the destructor can call this again after an explicit stop.
    if (m_daemon) {
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
    }
}

QString HttpServer::urlHost() const
{
    return m_settings.address.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(m_settings.address)
                                                         : m_settings.address;
}

quint16 HttpServer::port() const
{
    return m_port;
}
