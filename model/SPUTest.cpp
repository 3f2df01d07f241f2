/*
 * Builds a test record, either new or from its test.json, writes it back, and turns it into the
 * document that fills the protocol page. Reading and writing share one set of JSON member names,
 * so a member renamed on one side is lost on the other. Status and closing moment belong together:
 * a record that is not closed carries no closing moment. A protocol run is asynchronous: a page is
 * loaded in a view of its own, and when it has loaded it is filled, printed to two PDF files and
 * thrown away. The run's end is told by a signal, not by a return value.
 */
#include "SPUTest.h"

#include "SPUApplication.h"
#include "SPUDataFiles.h"
#include "SPUProbator.h"
#include "SPUProtocolRenderer.h"
#include "SPUSubTest.h"
#include "SPUSubtestDataTexts.h"
#include "SPUUploadPackage.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUuid>
#include <QWebView>

#include <memory>

namespace {

// Subtests are numbered from 1 up to this count. subTest() relies on number n standing at list
// position n - 1.
constexpr int subtestCount = 15;

} // namespace

// The closing moment stays null until setStatus() closes the test. The GUID is made upper-case
// because isTestGuid(), and through it save(), refuses lower-case digits.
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

// Fills a fresh record straight into its fields instead of through the setters, which would stamp
// or clear the closing moment and overwrite the subtests' variants. Returns null when the file
// cannot be read; otherwise the record has no parent and belongs to the caller. It also runs on
// the loading threads of SPUTestManager.
SPUTest* SPUTest::fromFile(const QString& path)
{
    QJsonDocument doc;
    QByteArray text;
    if (!SPUDataFiles::readJsonFile(path, &doc, &text))
        return nullptr;
    const QJsonObject object = doc.object();

    auto* test = new SPUTest();
    // A missing member reads as an empty text, 0, false or a null date. A file without "sex"
    // therefore gives 0, not the 2 a new record starts with.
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
    // Files written before the closing moment was kept have none.
    const QDateTime closed = QDateTime::fromString(object.value(QStringLiteral("dateClosed")).toString(), Qt::ISODate);
    // A closing moment on a record that is not closed is ignored, so that closing the test later
    // stamps a new one.
    if (closed.isValid() && isClosedStatus(test->m_status))
        test->m_dateClosed = closed;

    // A subtest follows its test's variant unless its entry names its own.
    for (SPUSubTest* subtest : qAsConst(test->m_subTests))
        subtest->setVariant(test->m_variant);
    const QJsonArray entries = object.value(QStringLiteral("subTests")).toArray();
    // The subtests keep their data as the compact text cut from the file; for
    // a file the cut does not agree with, the text is made from the parsed
    // data.
    SPUSubtestDataTexts texts;
    // The order counts: matches() compares the spans that cut() has just found. A failure of
    // either clears the text below, which tells setStoredData() that there is no cut to use.
    const bool cut = !text.isNull() && texts.cut(text) && texts.matches(entries);
    if (!cut)
        text = QByteArray();
    // i is the position in the array, which is also how the spans in `texts` are numbered. The
    // subtest itself is chosen by the entry's own "index", so skipped or reordered entries do not
    // shift the cuts.
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonValue value = entries.at(i);
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        // An entry without an index reads as 0, for which subTest() gives null, as it does for 16;
        // such entries are skipped. Of two entries with the same index the later one wins.
        SPUSubTest* subtest = test->subTest(entry.value(QStringLiteral("index")).toInt());
        if (!subtest)
            continue;
        const QJsonValue variant = entry.value(QStringLiteral("variant"));
        if (variant.isDouble())
            subtest->setVariant(variant.toInt());
        subtest->setStatus(entry.value(QStringLiteral("status")).toInt());
        const QJsonValue data = entry.value(QStringLiteral("data"));
        if (data.isObject())
            subtest->setStoredData(data.toObject(), text, texts.from(i), texts.length(i));
        else
            subtest->setStoredData(QJsonObject(), QByteArrayLiteral("{}"));
    }
    return test;
}

// Writes what fromFile() reads. Dates that are not set are left out and come back as null dates.
// The ISO form keeps whole seconds only.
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
    // Asked through the getter, so the GUID of a live profile goes before the remembered one.
    object.insert(QStringLiteral("probatorGUID"), probatorGUID());
    if (!m_dateClosed.isNull())
        object.insert(QStringLiteral("dateClosed"), m_dateClosed.toString(Qt::ISODate));
    QJsonArray entries;
    for (const SPUSubTest* subtest : m_subTests)
        entries.append(subtest->toJson());
    object.insert(QStringLiteral("subTests"), entries);
    return object;
}

// Every refusal comes before the first write to disk, with its reason in `error` when the caller
// gave one. The record itself is not changed, so a failed save can simply be tried again.
bool SPUTest::save(const QString& testsFolder, QString* error) const
{
    auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // The GUID names a folder that is written and, on deletion, removed with
    // everything in it: only a canonical GUID may name one.
    if (!isTestGuid(m_guid))
        return refuse(tr("Test nemá platný identifikátor, a proto jej nelze uložit."));
    // With an empty folder the path below would become "/" and the GUID, at the root of the file
    // system.
    if (testsFolder.isEmpty())
        return refuse(tr("Složka testů není určena."));
    const QString folder = testsFolder + QLatin1Char('/') + m_guid;
    // Tested before the path is created, since a link here would lead the record outside the tests
    // folder.
    if (QFileInfo(folder).isSymLink())
        return refuse(
            tr("Složka testu %1 je symbolický odkaz; test do ní nelze uložit.").arg(QDir::toNativeSeparators(folder)));
    if (!SPUDataFiles::makePrivatePath(folder))
        return refuse(tr("Složku testu %1 nelze vytvořit.").arg(QDir::toNativeSeparators(folder)));
    return SPUDataFiles::writeFileAtomically(
        folder + QStringLiteral("/test.json"), QJsonDocument(toJson()).toJson(), error);
}

// The caller owns the returned document. Unlike toJson(), this writes words instead of numbers and
// keys the subtests by number.
QJsonDocument* SPUTest::toProtocolJson()
{
    // setStatus() has normally stamped the moment already; this catches a closed record whose file
    // had none. The stamp reaches the disk only with the next save().
    if (m_dateClosed.isNull() && isClosedStatus(m_status))
        m_dateClosed = currentDateTimeWithOffset();

    QJsonObject proband;
    proband.insert(QStringLiteral("name"), m_name);
    if (m_birthDate.isValid())
        proband.insert(QStringLiteral("birthDate"), m_birthDate.toString(Qt::ISODate));
    // The stored number is the position in the list: 1 gives "female". A value outside 0 to 2,
    // such as 5, leaves the member out.
    static const char* const sexes[] = { "male", "female", "unknown" };
    if (m_sex >= 0 && m_sex <= 2)
        proband.insert(QStringLiteral("sex"), QLatin1String(sexes[m_sex]));
    // 0 stands for "yes" and 1 for "no", so the number must not be read as a truth value.
    static const char* const answers[] = { "yes", "no", "unknown" };
    if (m_spu >= 0 && m_spu <= 2)
        proband.insert(QStringLiteral("spu"), QLatin1String(answers[m_spu]));

    QJsonObject probator;
    // The pointer turns null when the profile object is deleted. The "probator" object is then
    // empty, although the record still knows the GUID.
    if (m_probator) {
        probator.insert(QStringLiteral("guid"), m_probator->guid());
        probator.insert(QStringLiteral("name"), m_probator->name());
    }

    // The keys are the subtest numbers as text, "1" to "15". A subtest whose data are null gets no
    // key.
    QJsonObject subtestData;
    for (const SPUSubTest* subtest : m_subTests) {
        const QVariant data = subtest->data();
        if (!data.isNull())
            subtestData.insert(QString::number(subtest->index()), QJsonObject::fromVariantMap(data.toMap()));
    }

    QJsonObject object;
    object.insert(QStringLiteral("guid"), m_guid);
    object.insert(QStringLiteral("dataVersion"), m_dataVersion);
    // The member is present for an open test too, as an explicit null, whereas toJson() leaves it
    // out.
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

// Collects and writes the package in one go on the calling thread. SPUTestManager takes the same
// two steps apart, so that only the writing runs on a worker.
bool SPUTest::zip(const QString& folder, QString& packagePath)
{
    return SPUUploadPackage::of(
        this, SPUApplication::instance() ? SPUApplication::instance()->probatorsPath() : QString())
        .write(folder, &packagePath);
}

QString SPUTest::guid() const
{
    return m_guid;
}

QString SPUTest::name() const
{
    return m_name;
}

// The result refers to the cached member, so a later setName() followed by another call changes
// the text behind it. The cache has no lock: ask on one thread at a time.
const QString& SPUTest::foldedName() const
{
    if (!m_foldedNameKnown) {
        m_foldedName = removeDiacritics(m_name);
        m_foldedNameKnown = true;
    }
    return m_foldedName;
}

void SPUTest::setName(const QString& name)
{
    m_name = name;
    m_foldedNameKnown = false;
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

// The form is that of "Sat May 20 1995". An ISO text such as "1995-05-20", which test.json uses,
// is not accepted here.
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

// Also overwrites a variant that a subtest's own entry in the file had set.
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

// Going from Finished to Archived keeps the first closing moment; going back to ToCheck clears it,
// and the next closing stamps a new one. Nothing is saved or announced here: that is left to the
// caller.
void SPUTest::setStatus(int status)
{
    // The moment a test becomes closed is kept with it; a test opened again
    // for checking is no longer closed.
    if (!isClosedStatus(status))
        m_dateClosed = QDateTime();
    else if (m_dateClosed.isNull())
        m_dateClosed = currentDateTimeWithOffset();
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

// A null pointer detaches the profile but keeps the GUID last known.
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

// Takes the subtest's number, not its list position: 1 to 15 give a subtest, 0 and 16 give null.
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

// SPUTestManager saves records into the folder it was given itself. Both have to name the same
// folder, or protocols and records part ways.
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

// The spelling "annonymized" is the file's name on disk; files already written carry it.
QString SPUTest::protocolPath(bool anonymized) const
{
    return folderPath() + (anonymized ? QStringLiteral("/annonymized.pdf") : QStringLiteral("/protocol.pdf"));
}

QUrl SPUTest::protocolUrl(bool anonymized) const
{
    return QUrl::fromLocalFile(protocolPath(anonymized));
}

// Looks for the full protocol only; the anonymised file is not checked.
bool SPUTest::hasProtocol() const
{
    return QFile::exists(protocolPath(false));
}

QUrl SPUTest::recordingUrl(int subtestIndex) const
{
    return QUrl::fromLocalFile(
        folderPath() + QLatin1Char('/') + QString::number(subtestIndex) + QStringLiteral(".wav"));
}

// Variant 1 has a menu page of its own; every other value gets the page of the first variant.
QString SPUTest::menuPagePath()
{
    m_menuPagePath = SPUSubTest::subtestsFolder()
        + (m_variant == 1 ? QStringLiteral("/main/00b-main.html") : QStringLiteral("/main/00a-main.html"));
    return m_menuPagePath;
}

void SPUTest::stopSubtestTimers()
{
    // Read once, so that all timers of all subtests stop at the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    for (SPUSubTest* subtest : qAsConst(m_subTests)) {
        const QVariant data = subtest->data();
        if (data.userType() != QMetaType::QVariantMap)
            continue;
        // The loop walks the variant copy while the changes go into this JSON object, so writing
        // does not disturb the iteration.
        QJsonObject object = QJsonDocument::fromVariant(data).object();
        const QVariantMap timers = data.toMap().value(QStringLiteral("timers")).toMap();
        for (auto it = timers.constBegin(); it != timers.constEnd(); ++it) {
            const QString startTime = it.value().toMap().value(QStringLiteral("startTime")).toString();
            // A timer without a start time is not running and keeps its value. This also makes a
            // second call harmless to timers stopped by the first.
            if (startTime.isEmpty())
                continue;
            const QDateTime start = QDateTime::fromString(startTime, Qt::ISODate);
            // A start that is no date gives no elapsed time: the timer stops
            // with the value it had.
            if (start.isValid())
                setJsonValueAtPath(object, QStringLiteral("timers.") + it.key() + QStringLiteral(".value"),
                    QJsonValue(start.secsTo(now)));
            setJsonValueAtPath(
                object, QStringLiteral("timers.") + it.key() + QStringLiteral(".startTime"), QJsonValue(QString()));
        }
        subtest->setData(QJsonDocument(object).toVariant());
    }
}

// Works down one path part per call: "timers.t1.value" splits into "timers" and "t1.value". Every
// dot separates, so a member whose name holds a dot cannot be reached.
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
    // `member` is a copy, so the change is lost unless it is put back into its parent.
    object.insert(head, member);
}

bool SPUTest::isClosedStatus(int status)
{
    return status == Finished || status == Archived;
}

bool SPUTest::isTestGuid(const QString& text)
{
    // Eight, four, four, four and twelve upper-case hexadecimal digits joined
    // by dashes, and nothing else (no line break after them either): the
    // GUID names a folder. Asked on the loading threads too.
    if (text.size() != 36)
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Positions 8, 13, 18 and 23 accept a dash and nothing else, the other positions a digit
        // or A to F. A lower-case "a" fails.
        if (dash ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

// The slot it calls neither checks the status nor announces the run; a direct call to that slot
// skips both.
void SPUTest::createProtocol()
{
    if (isClosedStatus(m_status))
        return;
    emit procotolIsCreating();
    handleCreateProtocol();
}

void SPUTest::handleCreateProtocol()
{
    const QString page = SPUProtocolRenderer::protocolPagePath();
    if (!QFileInfo(page).isFile()) {
        emit protocolCreated(false);
        return;
    }
    QWebView* view = SPUProtocolRenderer::createView();
    // A record dropped while its page loads takes the view with it.
    connect(this, &QObject::destroyed, view, &QObject::deleteLater);
    connect(view, &QWebView::loadFinished, this, &SPUTest::webPageLoaded);
    // A counter and not a flag, because several runs may be loading at once, each in its own view.
    // It goes up before load(), so isCreatingProtocol() already holds while the page loads.
    ++m_protocolRunsLoading;
    view->load(QUrl::fromLocalFile(page));
}

// Ends one run. The view is known only as the sender of the signal, so a direct call finds none,
// leaves the counter alone and reports failure.
void SPUTest::webPageLoaded(bool isOk)
{
    auto* view = qobject_cast<QWebView*>(sender());
    if (view) {
        // Further loadFinished signals of the same view would print again and count the run down
        // twice.
        disconnect(view, &QWebView::loadFinished, this, &SPUTest::webPageLoaded);
        --m_protocolRunsLoading;
    }
    bool ok = false;
    if (isOk && view) {
        fillProtocol(view);
        QString error;
        ok = SPUProtocolRenderer::print(view, protocolPath(false), protocolPath(true), &error);
        if (!ok)
            qWarning("Protocol of test %s not written: %s", qPrintable(m_guid), qPrintable(error));
    }
    // This slot was called from the view's own signal, so the view may only be deleted later.
    if (view)
        view->deleteLater();
    emit protocolCreated(ok);
}

void SPUTest::fillProtocol(QWebView* view)
{
    // The document is handed over by toProtocolJson() and freed here once the page is filled.
    const std::unique_ptr<QJsonDocument> protocol(toProtocolJson());
    SPUProtocolRenderer::fill(view, protocol->object(), SPUProtocolRenderer::versionText());
}

bool SPUTest::isCreatingProtocol() const
{
    return m_protocolRunsLoading > 0;
}
