#pragma once

#include <QByteArray>
#include <QString>

struct MHD_Daemon;
class RequestHandler;

// The network side of the server: GNU libmicrohttpd does the HTTP (and TLS
// through GnuTLS); every complete request goes to the RequestHandler.
class HttpServer
{
public:
    struct Settings
    {
        QString address = QStringLiteral("127.0.0.1"); // IPv4 or IPv6 text
        quint16 port = 8080; // 0: any free port
        QByteArray tlsCertificate; // PEM; both given: HTTPS
        QByteArray tlsKey;
        unsigned connectionLimit = 128; // shared out among the threads
        unsigned threads = 4;
        size_t connectionMemoryLimit = 64 * 1024; // MHD's own buffers per connection
        unsigned idleTimeoutSeconds = 30; // a silent connection is dropped
        unsigned requestTimeoutSeconds = 300; // a request is dropped after this long
        qint64 maxBodySize = 8 * 1024 * 1024;
    };

    HttpServer(RequestHandler* handler, const Settings& settings);
    ~HttpServer();

    bool start(QString* error);
    void stop();
    quint16 port() const;
    bool isTls() const { return !m_settings.tlsCertificate.isEmpty(); }
    // The address as it goes into a URL (IPv6 in brackets).
    QString urlHost() const;

    // The one log line of a request, to standard error.
    static void log(const QString& line);

private:
    RequestHandler* m_handler;
    Settings m_settings;
    MHD_Daemon* m_daemon = nullptr;
    quint16 m_port = 0;

    friend struct HttpServerCallbacks;
};
