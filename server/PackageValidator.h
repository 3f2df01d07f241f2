#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Bounds that a package must keep before anything of it is stored.
struct PackageLimits
{
    qint64 maxBodySize = 8 * 1024 * 1024;
    qint64 maxJsonSize = 4 * 1024 * 1024;
    qint64 maxPdfSize = 16 * 1024 * 1024;
    // An entry may expand to at most this many times its compressed size,
    // once it is larger than ratioFreeSize (small entries compress freely).
    qint64 maxRatio = 100;
    qint64 ratioFreeSize = 1024 * 1024;
};

// What checking one uploaded package gives: either a refusal with the HTTP
// status and a precise reason, or the parsed protocol and the entries to keep.
struct PackageCheck
{
    bool ok = false;
    int status = 400;
    QString reason;

    QJsonObject protocol;
    QByteArray dataJson;
    QByteArray anonymisedPdf;
    bool hasAnonymisedPdf = false;
    qint64 packageSize = 0;
    qint64 protocolPdfSize = -1; // -1: the entry was not in the package
};

// Checks an uploaded package (the request body) for the test `guid`: its
// size, that it is a ZIP archive of at most "data.json", "protocol.pdf" and
// "annonymized.pdf", each within its size and expansion bounds, that
// "data.json" is the test's protocol document and that the PDFs look like
// PDFs. Needs no network and no database; any byte string is a valid input.
class PackageValidator
{
public:
    explicit PackageValidator(const PackageLimits& limits = PackageLimits());

    PackageCheck check(const QByteArray& body, const QString& guid) const;

    // The protocol document's own checks; on failure `reason` says why.
    static bool checkProtocol(const QJsonObject& protocol, const QString& guid, QString* reason);
    // A canonical test GUID: 36 characters, upper-case hex in 8-4-4-4-12.
    static bool isTestGuid(const QString& text);

    const PackageLimits& limits() const { return m_limits; }

private:
    PackageLimits m_limits;
};
