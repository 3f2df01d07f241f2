/*
 * Decides whether an uploaded ZIP package may be accepted and hands back its contents. check()
 * goes from cheap tests to costly ones: GUID, size and signature, then the archive's directory,
 * then each entry unpacked under a size bound, and last the JSON, whose fields checkProtocol()
 * verifies. The first failure ends the work through refuse() with an HTTP status and a reason. The
 * validator keeps nothing but its limits between calls.
 */
#include "PackageValidator.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace {

const QString dataEntry = QStringLiteral("data.json");
const QString protocolEntry = QStringLiteral("protocol.pdf");
const QString anonymisedEntry = QStringLiteral("annonymized.pdf");

// A refusal is built from a new PackageCheck, so entries already unpacked do not travel with it.
PackageCheck refuse(int status, const QString& reason)
{
    PackageCheck check;
    check.ok = false;
    check.status = status;
    check.reason = reason;
    return check;
}

bool isDateTimeText(const QJsonValue& value)
{
    return value.isString() && QDateTime::fromString(value.toString(), Qt::ISODate).isValid();
}

bool checkOptionalWord(
    const QJsonObject& object, const char* key, const QStringList& words, QString* reason, const QString& where)
{
    // A missing key is accepted, but a JSON null is not undefined and is refused like a wrong
    // word.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    if (!value.isString() || !words.contains(value.toString())) {
        *reason
            = QStringLiteral("%1\"%2\" must be one of %3").arg(where, QLatin1String(key), words.join(QLatin1Char('/')));
        return false;
    }
    return true;
}

} // namespace

PackageValidator::PackageValidator(const PackageLimits& limits)
    : m_limits(limits)
{
}

bool PackageValidator::isTestGuid(const QString& text)
{
    // The pattern is compiled once and shared by all calls. Lower-case digits are refused, so a
    // GUID has only one accepted spelling.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    // In a regular expression "$" also matches before a final line break. The length, 32 digits
    // and 4 hyphens, rules out such a text of 37 characters.
    return text.size() == 36 && pattern.match(text).hasMatch();
}

// Checks the types and values of the known fields and stops at the first fault, leaving its text
// in `reason`. Keys it does not know are ignored, so a newer sender may add some.
bool PackageValidator::checkProtocol(const QJsonObject& protocol, const QString& guid, QString* reason)
{
    const auto fail = [reason](const QString& text) {
        *reason = text;
        return false;
    };
    const QJsonValue guidValue = protocol.value(QLatin1String("guid"));
    if (!guidValue.isString())
        return fail(QStringLiteral("data.json: \"guid\" is missing"));
    if (guidValue.toString() != guid)
        return fail(QStringLiteral("data.json: \"guid\" differs from the address"));
    if (!protocol.value(QLatin1String("dataVersion")).isString())
        return fail(QStringLiteral("data.json: \"dataVersion\" must be a string"));
    const QJsonValue closed = protocol.value(QLatin1String("dateClosed"));
    // Null is accepted, but a missing key is undefined rather than null and is refused.
    if (!closed.isNull() && !isDateTimeText(closed))
        return fail(QStringLiteral("data.json: \"dateClosed\" must be a date-time or null"));
    // A record read from a damaged file may carry an empty creation date;
    // such a test can still be sent, its age is then unknown.
    const QJsonValue created = protocol.value(QLatin1String("dateCreated"));
    if (!created.isString() || (!created.toString().isEmpty() && !isDateTimeText(created)))
        return fail(QStringLiteral("data.json: \"dateCreated\" must be a date-time"));
    if (!protocol.value(QLatin1String("note")).isString())
        return fail(QStringLiteral("data.json: \"note\" must be a string"));
    if (!protocol.value(QLatin1String("trial")).isBool())
        return fail(QStringLiteral("data.json: \"trial\" must be true or false"));
    if (!checkOptionalWord(protocol, "variant", { QStringLiteral("first"), QStringLiteral("repeated") }, reason,
            QStringLiteral("data.json: ")))
        return false;

    const QJsonValue probandValue = protocol.value(QLatin1String("proband"));
    if (!probandValue.isObject())
        return fail(QStringLiteral("data.json: \"proband\" must be an object"));
    const QJsonObject proband = probandValue.toObject();
    if (!proband.value(QLatin1String("name")).isString())
        return fail(QStringLiteral("data.json: \"proband.name\" must be a string"));
    const QJsonValue birth = proband.value(QLatin1String("birthDate"));
    // The birth date may be left out, but an empty string is not a date and is refused.
    if (!birth.isUndefined() && (!birth.isString() || !QDate::fromString(birth.toString(), Qt::ISODate).isValid()))
        return fail(QStringLiteral("data.json: \"proband.birthDate\" must be a date"));
    const QStringList answers = { QStringLiteral("yes"), QStringLiteral("no"), QStringLiteral("unknown") };
    const QStringList sexes = { QStringLiteral("male"), QStringLiteral("female"), QStringLiteral("unknown") };
    if (!checkOptionalWord(proband, "sex", sexes, reason, QStringLiteral("data.json: proband ")))
        return false;
    if (!checkOptionalWord(proband, "spu", answers, reason, QStringLiteral("data.json: proband ")))
        return false;

    const QJsonValue probatorValue = protocol.value(QLatin1String("probator"));
    if (!probatorValue.isObject())
        return fail(QStringLiteral("data.json: \"probator\" must be an object"));
    const QJsonObject probator = probatorValue.toObject();
    for (const char* key : { "guid", "name" }) {
        // Both keys are optional; if present they must be strings, and null does not count as one.
        const QJsonValue value = probator.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isString())
            return fail(QStringLiteral("data.json: \"probator.%1\" must be a string").arg(QLatin1String(key)));
    }

    const QJsonValue subtestValue = protocol.value(QLatin1String("subtestData"));
    if (!subtestValue.isObject())
        return fail(QStringLiteral("data.json: \"subtestData\" must be an object"));
    const QJsonObject subtests = subtestValue.toObject();
    for (auto it = subtests.constBegin(); it != subtests.constEnd(); ++it) {
        bool isNumber = false;
        const int index = it.key().toInt(&isNumber);
        // Converting the number back demands the plain spelling: "7" passes, while "07" also reads
        // as 7 but does not match. Two keys can therefore not mean the same subtest. 15 is the
        // last number accepted.
        if (!isNumber || index < 1 || index > 15 || QString::number(index) != it.key())
            return fail(QStringLiteral("data.json: \"subtestData\" has a key that is no subtest number"));
        if (!it.value().isObject())
            return fail(QStringLiteral("data.json: subtest %1 data must be an object").arg(index));
    }
    return true;
}

PackageCheck PackageValidator::check(const QByteArray& body, const QString& guid) const
{
    if (!isTestGuid(guid))
        return refuse(400, QStringLiteral("Invalid test GUID"));
    if (body.size() > m_limits.maxBodySize)
        return refuse(413, QStringLiteral("Package too large"));
    if (body.isEmpty())
        return refuse(400, QStringLiteral("Empty package"));
    // The archive must begin with a local entry header at its first byte, so data placed before
    // the archive is refused, and so is an archive without entries.
    if (!body.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return refuse(400, QStringLiteral("Package is not a ZIP archive"));

    QByteArray bytes = body; // QBuffer needs a non-const array; this shares the data
    // The archive reads from the buffer and the buffer from `bytes`. Declared in this order they
    // are destroyed in reverse, which the early returns below rely on.
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return refuse(400, QStringLiteral("Package is a damaged ZIP archive"));
    const int count = zip.getEntriesCount();
    if (count < 1)
        return refuse(400, QStringLiteral("Package holds no entries"));
    // Three names are allowed and none twice, so more entries cannot be right; testing the count
    // first also bounds the loop below.
    if (count > 3)
        return refuse(400, QStringLiteral("Package holds more than three entries"));

    PackageCheck result;
    result.packageSize = body.size();
    QSet<QString> seen;
    QByteArray protocolPdf;
    bool ok = zip.goToFirstFile();
    if (!ok)
        return refuse(400, QStringLiteral("Package is a damaged ZIP archive"));
    for (; ok; ok = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return refuse(400, QStringLiteral("Package is a damaged ZIP archive"));
        const QString name = info.name;
        if (name != dataEntry && name != protocolEntry && name != anonymisedEntry)
            return refuse(400, QStringLiteral("Package holds an unexpected entry"));
        // A second entry of the same name would overwrite the first one's content in `result`.
        if (seen.contains(name))
            return refuse(400, QStringLiteral("Package holds an entry twice"));
        seen.insert(name);
        // Bit 0 of the ZIP flags marks an encrypted entry.
        if (info.flags & 0x1)
            return refuse(400, QStringLiteral("Package entry %1 is encrypted").arg(name));
        // Method 0 is stored and 8 is deflate.
        if (info.method != 0 && info.method != 8)
            return refuse(400, QStringLiteral("Package entry %1 uses an unknown compression").arg(name));

        const qint64 limit = name == dataEntry ? m_limits.maxJsonSize : m_limits.maxPdfSize;
        const qint64 declared = qint64(info.uncompressedSize);
        const qint64 compressed = qint64(info.compressedSize);
        // The size is unsigned in the archive; a huge value can turn negative in the conversion
        // and is caught by the first test.
        if (declared < 0 || declared > limit)
            return refuse(400, QStringLiteral("Package entry %1 is too large").arg(name));
        // What the entry may really expand to: never trust the declared size
        // alone, the stream is read with the same bound.
        const qint64 ratioBound = qMax(m_limits.ratioFreeSize, qMax<qint64>(compressed, 1) * m_limits.maxRatio);
        // Small entries may expand freely up to ratioFreeSize, larger ones by maxRatio. If these
        // were 1 MiB and 100, an entry of 2 KiB could grow to 1 MiB, since 200 KiB is less, and
        // one of 50 KiB to 5000 KiB. An entry with a compressed size of 0 is counted as 1 byte.
        if (declared > ratioBound)
            return refuse(400, QStringLiteral("Package entry %1 expands too much").arg(name));
        const qint64 readBound = qMin(limit, ratioBound);

        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly))
            return refuse(400, QStringLiteral("Package entry %1 cannot be read").arg(name));
        QByteArray content;
        // The declared size has passed both bounds by now, so it can be used to reserve memory.
        content.reserve(int(qMin<qint64>(declared, readBound)));
        char chunk[64 * 1024];
        for (;;) {
            const qint64 n = file.read(chunk, sizeof chunk);
            if (n < 0) {
                file.close();
                return refuse(400, QStringLiteral("Package entry %1 is damaged").arg(name));
            }
            if (n == 0)
                break;
            // The test comes before the append, so memory holds at most the declared size. With
            // 100000 bytes declared, reads of 65536 and 34464 bytes fit and one further byte ends
            // the check.
            if (content.size() + n > readBound || content.size() + n > declared) {
                file.close();
                return refuse(400, QStringLiteral("Package entry %1 expands too much").arg(name));
            }
            content.append(chunk, int(n));
        }
        file.close();
        // The checksum is compared when the entry is closed, so the error has to be asked for
        // after close(). An entry shorter than declared is damaged too.
        if (file.getZipError() != UNZ_OK || content.size() != declared)
            return refuse(400, QStringLiteral("Package entry %1 is damaged").arg(name));

        if (name == dataEntry) {
            result.dataJson = content;
        } else {
            // The signature must stand at the very start; nothing else of the PDF is examined
            // here.
            if (!content.startsWith(QByteArrayLiteral("%PDF-")))
                return refuse(400, QStringLiteral("Package entry %1 is not a PDF").arg(name));
            if (name == anonymisedEntry) {
                result.anonymisedPdf = content;
                result.hasAnonymisedPdf = true;
            } else {
                // Only the size of this PDF is kept; its content is dropped at the end of the loop
                // pass.
                result.protocolPdfSize = content.size();
            }
        }
    }
    // The loop ends both after the last entry and on a failed step, so the error code has to tell
    // them apart.
    if (zip.getZipError() != UNZ_OK && zip.getZipError() != UNZ_END_OF_LIST_OF_FILE)
        return refuse(400, QStringLiteral("Package is a damaged ZIP archive"));
    zip.close();

    // This is the only entry a package must hold; both PDFs may be missing.
    if (!seen.contains(dataEntry))
        return refuse(400, QStringLiteral("Package holds no data.json"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.dataJson, &error);
    if (error.error != QJsonParseError::NoError)
        return refuse(400, QStringLiteral("data.json is not valid JSON"));
    if (!document.isObject())
        return refuse(400, QStringLiteral("data.json is not a JSON object"));
    result.protocol = document.object();
    // The reason is written into `result`, then carried over into a new refusal.
    if (!checkProtocol(result.protocol, guid, &result.reason))
        return refuse(400, result.reason);

    // Set only after all tests have passed, so a caller may use the contents only when `ok` is
    // true.
    result.ok = true;
    result.status = 200;
    result.reason.clear();
    return result;
}
