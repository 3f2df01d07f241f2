#include "SPUTest.h"

#include "SPUApplication.h"
#include "SPUDataFiles.h"
#include "SPUProbator.h"
#include "SPUSubTest.h"
#include "SPUUtilities.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

namespace {

constexpr int subtestCount = 15;

} // namespace

SPUTest::SPUTest(SPUProbator* probator, QObject* parent)
    : QObject(parent)
    , m_guid(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
    , m_dateCreated(currentDateTimeWithOffset())
    , m_dataVersion(QCoreApplication::applicationVersion())
{
    setProbator(probator);
    createSubTests();
}

SPUTest::SPUTest()
    : QObject(nullptr)
    , m_dataVersion(QStringLiteral("Windows/") + QCoreApplication::applicationVersion())
{
    createSubTests();
}

void SPUTest::createSubTests()
{
    m_subTests.reserve(subtestCount);
    for (int i = 1; i <= subtestCount; ++i)
        m_subTests.append(new SPUSubTest(i, this));
}

SPUTest* SPUTest::fromFile(const QString& path)
{
    QJsonDocument doc;
    if (!SPUDataFiles::readJsonFile(path, &doc))
        return nullptr;
    const QJsonObject object = doc.object();

    auto* test = new SPUTest();
    test->m_guid = object.value(QStringLiteral("guid")).toString();
    test->m_name = object.value(QStringLiteral("name")).toString();
    test->m_note = object.value(QStringLiteral("note")).toString();
    test->m_birthDate = QDate::fromString(object.value(QStringLiteral("birthDate")).toString(), Qt::ISODate);
    test->m_spu = object.value(QStringLiteral("spu")).toInt();
    test->m_sex = object.value(QStringLiteral("sex")).toInt();
    test->m_variant = object.value(QStringLiteral("variant")).toInt();
    test->m_trial = object.value(QStringLiteral("trial")).toBool();
    test->m_status = object.value(QStringLiteral("status")).toInt();
    test->m_selectedQuestionIndex = object.value(QStringLiteral("selectedQuestionIndex")).toInt();
    test->m_dateCreated = QDateTime::fromString(object.value(QStringLiteral("dateCreated")).toString(), Qt::ISODate);
    test->m_probatorGUID = object.value(QStringLiteral("probatorGUID")).toString();

    const QJsonArray entries = object.value(QStringLiteral("subTests")).toArray();
    for (const QJsonValue& value : entries) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        SPUSubTest* subtest = test->subTest(entry.value(QStringLiteral("index")).toInt());
        if (!subtest)
            continue;
        const SPUSubTest* carrier = SPUSubTest::fromJson(entry);
        subtest->setVariant(carrier->variant());
        subtest->setStatus(carrier->status());
        subtest->setData(carrier->data());
        delete carrier;
    }
    return test;
}

QJsonObject SPUTest::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("guid"), m_guid);
    object.insert(QStringLiteral("name"), m_name);
    object.insert(QStringLiteral("note"), m_note);
    if (m_birthDate.isValid())
        object.insert(QStringLiteral("birthDate"), m_birthDate.toString(Qt::ISODate));
    object.insert(QStringLiteral("spu"), m_spu);
    object.insert(QStringLiteral("sex"), m_sex);
    object.insert(QStringLiteral("variant"), m_variant);
    object.insert(QStringLiteral("trial"), m_trial);
    object.insert(QStringLiteral("status"), m_status);
    object.insert(QStringLiteral("selectedQuestionIndex"), m_selectedQuestionIndex);
    object.insert(QStringLiteral("dateCreated"), m_dateCreated.toString(Qt::ISODate));
    object.insert(QStringLiteral("probatorGUID"), probatorGUID());
    QJsonArray entries;
    for (const SPUSubTest* subtest : m_subTests)
        entries.append(subtest->toJson());
    object.insert(QStringLiteral("subTests"), entries);
    return object;
}

bool SPUTest::save(const QString& testsFolder, QString* error) const
{
    // The GUID names a folder that is written and, on deletion, removed with
    // everything in it: only a canonical GUID may name one.
    if (!isTestGuid(m_guid))
        return false;
    const QString folder = testsFolder + QLatin1Char('/') + m_guid;
    if (QFileInfo(folder).isSymLink())
        return false;
    if (!SPUDataFiles::makePrivatePath(folder))
        return false;
    return SPUDataFiles::writeFileAtomically(
        folder + QStringLiteral("/test.json"), QJsonDocument(toJson()).toJson(), error);
}

QJsonDocument* SPUTest::toProtocolJson()
{
    if (m_dateClosed.isNull() && isClosedStatus(m_status))
        m_dateClosed = currentDateTimeWithOffset();

    QJsonObject proband;
    proband.insert(QStringLiteral("name"), m_name);
    if (m_birthDate.isValid())
        proband.insert(QStringLiteral("birthDate"), m_birthDate.toString(Qt::ISODate));
    static const char* const sexes[] = { "male", "female", "unknown" };
    if (m_sex >= 0 && m_sex <= 2)
        proband.insert(QStringLiteral("sex"), QLatin1String(sexes[m_sex]));
    static const char* const answers[] = { "yes", "no", "unknown" };
    if (m_spu >= 0 && m_spu <= 2)
        proband.insert(QStringLiteral("spu"), QLatin1String(answers[m_spu]));

    QJsonObject probator;
    if (m_probator) {
        probator.insert(QStringLiteral("guid"), m_probator->guid());
        probator.insert(QStringLiteral("name"), m_probator->name());
    }

    QJsonObject subtestData;
    for (const SPUSubTest* subtest : m_subTests) {
        const QVariant data = subtest->data();
        if (!data.isNull())
            subtestData.insert(QString::number(subtest->index()), QJsonObject::fromVariantMap(data.toMap()));
    }

    QJsonObject object;
    object.insert(QStringLiteral("guid"), m_guid);
    object.insert(QStringLiteral("dataVersion"), m_dataVersion);
    object.insert(QStringLiteral("dateClosed"),
        m_dateClosed.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(m_dateClosed.toString(Qt::ISODate)));
    object.insert(QStringLiteral("dateCreated"), m_dateCreated.toString(Qt::ISODate));
    object.insert(QStringLiteral("note"), m_note);
    object.insert(QStringLiteral("proband"), proband);
    object.insert(QStringLiteral("probator"), probator);
    if (m_variant == 0)
        object.insert(QStringLiteral("variant"), QStringLiteral("first"));
    else if (m_variant == 1)
        object.insert(QStringLiteral("variant"), QStringLiteral("repeated"));
    object.insert(QStringLiteral("trial"), m_trial);
    object.insert(QStringLiteral("subtestData"), subtestData);
    return new QJsonDocument(object);
}

QString SPUTest::guid() const
{
    return m_guid;
}

QString SPUTest::name() const
{
    return m_name;
}

void SPUTest::setName(const QString& name)
{
    m_name = name;
}

QString SPUTest::note() const
{
    return m_note;
}

void SPUTest::setNote(const QString& note)
{
    m_note = note;
}

QDate SPUTest::birthDate() const
{
    return m_birthDate;
}

bool SPUTest::hasBirthDate() const
{
    return m_birthDate.isValid();
}

void SPUTest::setBirthDate(const QString& text)
{
    const QDate date = QDate::fromString(text, Qt::TextDate);
    if (date.isValid())
        m_birthDate = date;
}

void SPUTest::clearBirthDate()
{
    m_birthDate = QDate();
}

int SPUTest::spu() const
{
    return m_spu;
}

void SPUTest::setSpu(int spu)
{
    m_spu = spu;
}

int SPUTest::sex() const
{
    return m_sex;
}

void SPUTest::setSex(int sex)
{
    m_sex = sex;
}

int SPUTest::variant() const
{
    return m_variant;
}

void SPUTest::setVariant(int variant)
{
    m_variant = variant;
    for (SPUSubTest* subtest : qAsConst(m_subTests))
        subtest->setVariant(variant);
}

int SPUTest::status() const
{
    return m_status;
}

void SPUTest::setStatus(int status)
{
    m_status = status;
}

bool SPUTest::trial() const
{
    return m_trial;
}

void SPUTest::setTrial(bool trial)
{
    m_trial = trial;
}

int SPUTest::selectedQuestionIndex() const
{
    return m_selectedQuestionIndex;
}

void SPUTest::setSelectedQuestionIndex(int index)
{
    m_selectedQuestionIndex = index;
}

QDateTime SPUTest::dateCreated() const
{
    return m_dateCreated;
}

void SPUTest::setDateCreated(const QDateTime& dateCreated)
{
    m_dateCreated = dateCreated;
}

QDateTime SPUTest::dateClosed() const
{
    return m_dateClosed;
}

QString SPUTest::dataVersion() const
{
    return m_dataVersion;
}

SPUProbator* SPUTest::probator() const
{
    return m_probator;
}

void SPUTest::setProbator(SPUProbator* probator)
{
    m_probator = probator;
    // The examiner's GUID is kept too, so the record still names its examiner
    // after the profile object is gone (sign-out).
    if (probator)
        m_probatorGUID = probator->guid();
}

QString SPUTest::probatorGUID() const
{
    return m_probator ? m_probator->guid() : m_probatorGUID;
}

QList<SPUSubTest*> SPUTest::subTests() const
{
    return m_subTests;
}

SPUSubTest* SPUTest::subTest(int index) const
{
    if (index < 1 || index > m_subTests.size())
        return nullptr;
    return m_subTests.at(index - 1);
}

int SPUTest::subTestCount()
{
    return subtestCount;
}

QString SPUTest::testsFolder()
{
    if (SPUApplication* app = SPUApplication::instance())
        return app->testsPath();
    return dataFolderPath() + QStringLiteral("/tests");
}

QString SPUTest::folderPath() const
{
    return testsFolder() + QLatin1Char('/') + m_guid;
}

QString SPUTest::protocolPath(bool anonymized) const
{
    return folderPath() + (anonymized ? QStringLiteral("/annonymized.pdf") : QStringLiteral("/protocol.pdf"));
}

QUrl SPUTest::protocolUrl(bool anonymized) const
{
    return QUrl::fromLocalFile(protocolPath(anonymized));
}

bool SPUTest::hasProtocol() const
{
    return QFile::exists(protocolPath(false));
}

QUrl SPUTest::recordingUrl(int subtestIndex) const
{
    return QUrl::fromLocalFile(
        folderPath() + QLatin1Char('/') + QString::number(subtestIndex) + QStringLiteral(".wav"));
}

QString SPUTest::menuPagePath()
{
    m_menuPagePath = SPUSubTest::subtestsFolder()
        + (m_variant == 1 ? QStringLiteral("/main/00b-main.html") : QStringLiteral("/main/00a-main.html"));
    return m_menuPagePath;
}

void SPUTest::stopSubtestTimers()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (SPUSubTest* subtest : qAsConst(m_subTests)) {
        const QVariant data = subtest->data();
        if (data.userType() != QMetaType::QVariantMap)
            continue;
        QJsonObject object = QJsonDocument::fromVariant(data).object();
        const QVariantMap timers = data.toMap().value(QStringLiteral("timers")).toMap();
        for (auto it = timers.constBegin(); it != timers.constEnd(); ++it) {
            const QString startTime = it.value().toMap().value(QStringLiteral("startTime")).toString();
            if (startTime.isEmpty())
                continue;
            const QDateTime start = QDateTime::fromString(startTime, Qt::ISODate);
            const qint64 elapsed = start.secsTo(now);
            setJsonValueAtPath(
                object, QStringLiteral("timers.") + it.key() + QStringLiteral(".value"), QJsonValue(elapsed));
            setJsonValueAtPath(
                object, QStringLiteral("timers.") + it.key() + QStringLiteral(".startTime"), QJsonValue(QString()));
        }
        subtest->setData(QJsonDocument(object).toVariant());
    }
}

void SPUTest::setJsonValueAtPath(QJsonObject& object, const QString& path, const QJsonValue& value)
{
    const int dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        object.insert(path, value);
        return;
    }
    const QString head = path.left(dot);
    QJsonObject member = object.value(head).toObject();
    setJsonValueAtPath(member, path.mid(dot + 1), value);
    object.insert(head, member);
}

bool SPUTest::isClosedStatus(int status)
{
    return status == Finished || status == Archived;
}

bool SPUTest::isTestGuid(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern.match(text).hasMatch();
}
