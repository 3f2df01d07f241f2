#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One upload as the server keeps it: only anonymised content and metadata.
struct StoredUpload
{
    QString guid;
    QString receipt; // the server's own id of this upload
    QString instance; // the server instance that received it
    QDateTime receivedAt; // UTC
    qint64 packageSize = 0;
    qint64 dataSize = 0;
    qint64 anonymisedPdfSize = -1; // -1: none sent
    qint64 protocolPdfSize = -1; // sent but never kept
    QByteArray anonymisedJson;
    QByteArray anonymisedPdf;
};

// Where uploads are kept. put() stores one upload in one transaction keyed
// by its GUID, replacing an earlier one; it returns only once the data is
// committed. It may be called from several threads at once.
class ResultStore
{
public:
    enum class PutResult { Created, Replaced, Failed };

    virtual ~ResultStore() = default;
    virtual PutResult put(const StoredUpload& upload, QString* error) = 0;
    virtual bool isHealthy(QString* error) = 0;
};
