// The examiner profile as read from "probator.json": any bytes are read
// without harm; a profile read back from its saved form is the same profile,
// and saving it again gives the same bytes.

#include "FuzzSupport.h"
#include "SPUProbator.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace {

// What a text becomes when it is written as JSON and read again: the JSON
// writer turns unpaired surrogates into replacement characters.
QString throughJson(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray{ text }).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(json).array().at(0).toString();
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
    const QString inputPath = scratch + QStringLiteral("/probator.json");
    const QString firstFolder = scratch + QStringLiteral("/first");
    const QString secondFolder = scratch + QStringLiteral("/second");
    QDir().mkpath(firstFolder);
    QDir().mkpath(secondFolder);
    fuzzWriteFile(inputPath, data, size);

    std::unique_ptr<SPUProbator> probator(SPUProbator::fromFile(inputPath));
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FUZZ_CHECK((probator != nullptr) == !QJsonDocument::fromJson(bytes).isNull());
    if (!probator)
        return 0;

    // Only an examiner GUID names a folder; nothing else is ever written.
    const bool saved = probator->save(firstFolder);
    FUZZ_CHECK(saved == SPUProbator::isExaminerGuid(probator->guid()));
    if (saved) {
        FUZZ_CHECK(fuzzFolderEntries(firstFolder) == QStringList{ probator->guid() });
        const QString firstFile = SPUProbator::profilePath(firstFolder, probator->guid());
        const QString secondFile = SPUProbator::profilePath(secondFolder, probator->guid());
        std::unique_ptr<SPUProbator> reread(SPUProbator::fromFile(firstFile));
        FUZZ_CHECK(reread != nullptr);
        FUZZ_CHECK(reread->guid() == probator->guid());
        FUZZ_CHECK(reread->name() == throughJson(probator->name()));
        FUZZ_CHECK(reread->hasPassword() == probator->hasPassword());
        // The stored form keeps whole seconds.
        FUZZ_CHECK(reread->dateCreated().toString(Qt::TextDate) == probator->dateCreated().toString(Qt::TextDate));
        FUZZ_CHECK(reread->lastLogin().toString(Qt::TextDate) == probator->lastLogin().toString(Qt::TextDate));
        FUZZ_CHECK(reread->save(secondFolder));
        FUZZ_CHECK(fuzzReadFile(firstFile) == fuzzReadFile(secondFile));
        fuzzRemoveTree(firstFolder + QLatin1Char('/') + probator->guid());
        fuzzRemoveTree(secondFolder + QLatin1Char('/') + probator->guid());
    }
    FUZZ_CHECK(fuzzFolderEntries(firstFolder).isEmpty());
    return 0;
}
