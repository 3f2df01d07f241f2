// The test record as read from "test.json": any bytes are read without harm;
// a record read back from its saved form is the same record, and saving it
// again gives the same bytes; the protocol document of any record is sound.

#include "FuzzSupport.h"
#include "SPUSubTest.h"
#include "SPUTest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

// What a text becomes when it is written as JSON and read again: the JSON
// writer turns unpaired surrogates into replacement characters.
QJsonValue throughJson(const QJsonValue& value)
{
    // The value is wrapped in an array because a QJsonDocument holds only an array or an object at
    // its top level.
    const QByteArray text = QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(text).array().at(0);
}

QJsonObject dataObject(const SPUSubTest* subtest)
{
    return QJsonObject::fromVariantMap(subtest->data().toMap());
}

// Free texts are compared after a trip through JSON, since the reread record has made that trip
// and the first one may still hold unpaired surrogates. The GUID needs none: this runs only after
// a save, which takes canonical GUIDs alone.
void checkSameRecord(const SPUTest& read, const SPUTest& reread)
{
    FUZZ_CHECK(reread.guid() == read.guid());
    FUZZ_CHECK(QJsonValue(reread.name()) == throughJson(read.name()));
    FUZZ_CHECK(QJsonValue(reread.note()) == throughJson(read.note()));
    FUZZ_CHECK(QJsonValue(reread.probatorGUID()) == throughJson(read.probatorGUID()));
    FUZZ_CHECK(reread.birthDate() == read.birthDate());
    FUZZ_CHECK(reread.hasBirthDate() == read.hasBirthDate());
    FUZZ_CHECK(reread.spu() == read.spu());
    FUZZ_CHECK(reread.sex() == read.sex());
    FUZZ_CHECK(reread.variant() == read.variant());
    FUZZ_CHECK(reread.trial() == read.trial());
    FUZZ_CHECK(reread.status() == read.status());
    FUZZ_CHECK(reread.selectedQuestionIndex() == read.selectedQuestionIndex());
    // The stored form keeps whole seconds and the offset.
    FUZZ_CHECK(reread.dateCreated().toString(Qt::ISODate) == read.dateCreated().toString(Qt::ISODate));
    // Subtests are numbered from 1, so the last index equals the count.
    for (int index = 1; index <= SPUTest::subTestCount(); ++index) {
        const SPUSubTest* before = read.subTest(index);
        const SPUSubTest* after = reread.subTest(index);
        FUZZ_CHECK(before && after);
        FUZZ_CHECK(after->index() == index);
        FUZZ_CHECK(after->variant() == before->variant());
        FUZZ_CHECK(after->status() == before->status());
        FUZZ_CHECK(QJsonValue(dataObject(after)) == throughJson(dataObject(before)));
    }
}

void checkProtocol(SPUTest& test)
{
    // The caller owns the returned document, and the unique_ptr frees it.
    std::unique_ptr<QJsonDocument> protocol(test.toProtocolJson());
    FUZZ_CHECK(protocol && protocol->isObject());
    const QJsonObject object = protocol->object();
    FUZZ_CHECK(object.value(QStringLiteral("guid")).toString() == test.guid());
    // Note and name are compared directly because the document is still an object in memory and
    // has not been written as text yet.
    FUZZ_CHECK(object.value(QStringLiteral("note")).toString() == test.note());
    const QJsonObject proband = object.value(QStringLiteral("proband")).toObject();
    FUZZ_CHECK(proband.value(QStringLiteral("name")).toString() == test.name());
    FUZZ_CHECK(proband.contains(QStringLiteral("birthDate")) == test.hasBirthDate());
    const QJsonValue closed = object.value(QStringLiteral("dateClosed"));
    // An open test must carry the key with an explicit null: a missing key reads as undefined, for
    // which isNull() is false.
    FUZZ_CHECK(SPUTest::isClosedStatus(test.status()) ? closed.isString() : closed.isNull());
    const QJsonObject subtestData = object.value(QStringLiteral("subtestData")).toObject();
    // The keys are subtest indexes written as decimal text, such as "3". Only entries that are
    // present are checked; a subtest without one is not reported.
    for (auto it = subtestData.constBegin(); it != subtestData.constEnd(); ++it) {
        bool isNumber = false;
        const int index = it.key().toInt(&isNumber);
        FUZZ_CHECK(isNumber && test.subTest(index) != nullptr);
        FUZZ_CHECK(it.value().toObject() == dataObject(test.subTest(index)));
    }
    // What is sent must be readable JSON again.
    FUZZ_CHECK(QJsonDocument::fromJson(protocol->toJson(QJsonDocument::Compact)).isObject());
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
    const QString scratch = fuzzScratchFolder();
    const QString inputPath = scratch + QStringLiteral("/test.json");
    const QString firstFolder = scratch + QStringLiteral("/first");
    const QString secondFolder = scratch + QStringLiteral("/second");
    // Both folders outlast a single input, and mkpath() also succeeds when they exist already.
    QDir().mkpath(firstFolder);
    QDir().mkpath(secondFolder);
    fuzzWriteFile(inputPath, data, size);

    std::unique_ptr<SPUTest> test(SPUTest::fromFile(inputPath));
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // A record comes back exactly when the bytes parse as JSON. So "[]" or "{}" must give a record
    // filled with defaults, while empty input gives none.
    FUZZ_CHECK((test != nullptr) == !QJsonDocument::fromJson(bytes).isNull());
    if (!test)
        return 0;
    // The number of subtests is fixed, whatever the input lists.
    FUZZ_CHECK(test->subTests().size() == SPUTest::subTestCount());

    // Only a canonical GUID names a folder; nothing else is ever written.
    const bool saved = test->save(firstFolder);
    FUZZ_CHECK(saved == SPUTest::isTestGuid(test->guid()));
    if (saved) {
        const QString firstFile = firstFolder + QLatin1Char('/') + test->guid() + QStringLiteral("/test.json");
        const QString secondFile = secondFolder + QLatin1Char('/') + test->guid() + QStringLiteral("/test.json");
        // The list must hold this one folder, so leftovers of an earlier input would show here
        // too.
        FUZZ_CHECK(fuzzFolderEntries(firstFolder) == QStringList{ test->guid() });
        std::unique_ptr<SPUTest> reread(SPUTest::fromFile(firstFile));
        FUZZ_CHECK(reread != nullptr);
        checkSameRecord(*test, *reread);
        // The second save goes to another folder because both files carry the same GUID and the
        // first is still needed for the comparison.
        FUZZ_CHECK(reread->save(secondFolder));
        FUZZ_CHECK(fuzzReadFile(firstFile) == fuzzReadFile(secondFile));
        // Removing both trees lets the next input start from empty folders, which the check after
        // this block and the one-entry check above rely on.
        fuzzRemoveTree(firstFolder + QLatin1Char('/') + test->guid());
        fuzzRemoveTree(secondFolder + QLatin1Char('/') + test->guid());
    }
    // After a refused save this shows that not even an empty folder was left behind.
    FUZZ_CHECK(fuzzFolderEntries(firstFolder).isEmpty());

    // Runs for records that could not be saved as well, since building the protocol must not
    // depend on a canonical GUID.
    checkProtocol(*test);
    return 0;
}
