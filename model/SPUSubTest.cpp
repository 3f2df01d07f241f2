/*
 * Keeps a subtest's answers in one of two forms: a value in m_data or a byte range of JSON text in
 * m_storedText. A non-null m_storedText decides which form data and toJson read, so setData and
 * setStoredData each drop the other form when they take new data. Both hand a "status" member to
 * deriveStatus. The page lookups build file names from the index and test the disk on each call,
 * so a changed variant takes effect at once.
 */
#include "SPUSubTest.h"

#include "SPUApplication.h"
#include "SPUUtilities.h"

#include <QFile>
#include <QJsonDocument>
#include <QVariantMap>

namespace {

bool subtestHasSound(int index)
{
    return index == 3 || index == 5 || index == 8 || index == 9 || index == 12;
}

} // namespace

SPUSubTest::SPUSubTest(int index, QObject* parent)
    : QObject(parent)
    , m_index(index)
    , m_hasSound(subtestHasSound(index))
{
}

SPUSubTest* SPUSubTest::fromJson(const QJsonObject& entry)
{
    // A missing or non-numeric member reads as 0. The status is taken from the entry as it stands,
    // because m_data is filled directly and deriveStatus does not run.
    auto* subtest = new SPUSubTest(entry.value(QStringLiteral("index")).toInt(), nullptr);
    // The constructor has just set this flag from the index; a record read this way does not keep
    // it.
    subtest->m_hasSound = false;
    subtest->m_variant = entry.value(QStringLiteral("variant")).toInt();
    subtest->m_status = entry.value(QStringLiteral("status")).toInt();
    subtest->m_data = entry.value(QStringLiteral("data")).toObject().toVariantMap();
    return subtest;
}

QJsonObject SPUSubTest::toJson() const
{
    QJsonObject entry;
    entry.insert(QStringLiteral("index"), m_index);
    entry.insert(QStringLiteral("variant"), m_variant);
    entry.insert(QStringLiteral("status"), m_status);
    // With neither form set, the invalid m_data converts to an empty map, so "data" is written as
    // an empty object.
    entry.insert(
        QStringLiteral("data"), m_storedText.isNull() ? QJsonObject::fromVariantMap(m_data.toMap()) : storedObject());
    return entry;
}

int SPUSubTest::index() const
{
    return m_index;
}

int SPUSubTest::status() const
{
    return m_status;
}

void SPUSubTest::setStatus(int status)
{
    m_status = status;
}

int SPUSubTest::variant() const
{
    return m_variant;
}

void SPUSubTest::setVariant(int variant)
{
    m_variant = variant;
}

bool SPUSubTest::hasSound() const
{
    return m_hasSound;
}

QVariant SPUSubTest::data() const
{
    // The text is parsed anew on each call and the map is not kept, so a caller needing several
    // values should hold on to the result.
    if (!m_storedText.isNull())
        return QVariant(storedObject().toVariantMap());
    return m_data;
}

// The raw-data wrapper copies nothing and is valid just as long as m_storedText is unchanged. Text
// that does not parse to an object gives an empty object.
QJsonObject SPUSubTest::storedObject() const
{
    // Read only, so that the packing thread may ask for the data too.
    return QJsonDocument::fromJson(QByteArray::fromRawData(m_storedText.constData() + m_storedFrom, m_storedLength))
        .object();
}

void SPUSubTest::setData(const QVariant& data)
{
    if (!data.isValid())
        return;
    m_data = data;
    // Left in place, the old text would win over the new data in data and toJson.
    m_storedText = QByteArray();
    const QVariantMap map = data.toMap();
    const auto status = map.constFind(QStringLiteral("status"));
    if (status != map.constEnd())
        deriveStatus(*status);
}

void SPUSubTest::setStoredData(const QJsonObject& data, const QByteArray& text, int from, int length)
{
    m_data = QVariant();
    // A start of -1, as SPUSubtestDataTexts::from gives for an entry without a data object, also
    // leads here. The text made is at least "{}", so m_storedText is not null.
    if (text.isNull() || from < 0 || from > text.size()) {
        m_storedText = QJsonDocument(data).toJson(QJsonDocument::Compact);
        m_storedFrom = 0;
        m_storedLength = m_storedText.size();
    } else {
        m_storedText = text;
        m_storedFrom = from;
        // The length is cut to what the text holds: with 100 bytes, a start of 90 and a length of
        // 20, 10 bytes remain. Comparing with the rest, not adding start and length, avoids
        // integer overflow.
        m_storedLength = length < 0 || length > text.size() - from ? text.size() - from : length;
    }
    const auto status = data.constFind(QLatin1String("status"));
    if (status != data.constEnd())
        deriveStatus(status->toVariant());
}

// The words are sought in this order, with case respected, so "partially complete" gives Partial.
// Text with none of them leaves the status unchanged.
void SPUSubTest::deriveStatus(const QVariant& status)
{
    if (status.isNull()) {
        m_status = Empty;
        return;
    }
    const QString text = status.toString();
    if (text.contains(QLatin1String("empty")))
        m_status = Empty;
    else if (text.contains(QLatin1String("partial")))
        m_status = Partial;
    else if (text.contains(QLatin1String("complete")))
        m_status = Complete;
}

QString SPUSubTest::subtestsFolder()
{
    if (SPUApplication* app = SPUApplication::instance())
        return app->subtestsPath();
    return dataFolderPath() + QStringLiteral("/Subtests");
}

// For index 3, variant 1 and kind "main" this tries "03b-main.html", then "03-main.html". A
// variant other than 0 counts as "b".
QString SPUSubTest::variantPagePath(const QString& folder, const QString& kind) const
{
    const QString number = QStringLiteral("%1").arg(m_index, 2, 10, QLatin1Char('0'));
    const QString base = subtestsFolder() + QLatin1Char('/') + folder + QLatin1Char('/');
    const QString variantPath = base
        + QStringLiteral("%1%2-%3.html").arg(number, m_variant == 0 ? QStringLiteral("a") : QStringLiteral("b"), kind);
    if (QFile::exists(variantPath))
        return variantPath;
    const QString plainPath = base + QStringLiteral("%1-%2.html").arg(number, kind);
    if (QFile::exists(plainPath))
        return plainPath;
    return QString();
}

QString SPUSubTest::mainPagePath()
{
    m_mainPagePath = variantPagePath(QStringLiteral("main"), QStringLiteral("main"));
    return m_mainPagePath;
}

QString SPUSubTest::adminPagePath()
{
    m_adminPagePath = variantPagePath(QStringLiteral("admin"), QStringLiteral("admin"));
    return m_adminPagePath;
}

QString SPUSubTest::keyPagePath()
{
    m_keyPagePath = variantPagePath(QStringLiteral("key"), QStringLiteral("key"));
    return m_keyPagePath;
}

QString SPUSubTest::resultsPagePath()
{
    // Results pages have no variant form: index 3 gives "03-results.html" whatever the variant.
    const QString path
        = subtestsFolder() + QStringLiteral("/results/%1-results.html").arg(m_index, 2, 10, QLatin1Char('0'));
    m_resultsPagePath = QFile::exists(path) ? path : QString();
    return m_resultsPagePath;
}
