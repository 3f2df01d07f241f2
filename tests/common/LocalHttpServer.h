#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: it answers every request
// with the reply a handler gives and keeps what it received.
class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };
    struct Reply
    {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        QByteArray contentType = "text/plain";
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit LocalHttpServer(QObject* parent = nullptr);

    bool listen();
    QUrl url(const QString& path = QString()) const;
    void setHandler(Handler handler);
    QList<Request> requests() const;

signals:
    void requestReceived();

private:
    void accept();
    void readFrom(QTcpSocket* socket);

    QTcpServer* m_server;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
