/*
 * Turns a test record into a zip archive in two stages. of() takes the JSON text and the PDF paths
 * out of the record, which is not needed afterwards. bytes() then packs them in memory and write()
 * stores the result under the GUID. The PDFs are read only in this second stage, so their content
 * is that of packing time.
 */
#include "SPUUploadPackage.h"

#include "SPUDataFiles.h"
#include "SPUProbator.h"
#include "SPUTest.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <memory>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

SPUUploadPackage SPUUploadPackage::of(SPUTest* test, const QString& probatorsFolder)
{
    SPUUploadPackage package;
    // The package returned for a null test has an empty GUID, which makes isValid() false and
    // write() refuse it.
    if (!test)
        return package;
    package.m_guid = test->guid();
    const std::unique_ptr<QJsonDocument> document(test->toProtocolJson());
    QJsonObject protocol = document->object();
    if (!test->probator() && SPUProbator::isExaminerGuid(test->probatorGUID()) && !probatorsFolder.isEmpty()) {
        // Another examiner's test: name its examiner from their profile, so
        // that it is not sent without one.
        const std::unique_ptr<SPUProbator> owner(
            SPUProbator::fromFile(SPUProbator::profilePath(probatorsFolder, test->probatorGUID())));
        // A profile that carries another GUID is not used, so the JSON stays as it was instead of
        // naming the wrong examiner.
        if (owner && owner->guid() == test->probatorGUID()) {
            QJsonObject probator;
            probator.insert(QStringLiteral("guid"), owner->guid());
            probator.insert(QStringLiteral("name"), owner->name());
            protocol.insert(QStringLiteral("probator"), probator);
        }
    }
    package.m_dataJson = QJsonDocument(protocol).toJson(QJsonDocument::Compact);
    package.m_protocolPdfPath = test->protocolPath(false);
    package.m_anonymizedPdfPath = test->protocolPath(true);
    return package;
}

QByteArray SPUUploadPackage::bytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return QByteArray();
    // Each entry is closed before the next is opened, because a zip being written can hold only
    // one open entry.
    const auto add = [&zip](const QString& name, const QByteArray& content) {
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION))
            return; // an entry that cannot be written is left out
        entry.write(content);
        entry.close();
    };
    add(QStringLiteral("data.json"), m_dataJson);
    const QList<QPair<QString, QString>> pdfs = { { QStringLiteral("protocol.pdf"), m_protocolPdfPath },
        { QStringLiteral("annonymized.pdf"), m_anonymizedPdfPath } };
    for (const auto& pdf : pdfs) {
        QFile file(pdf.second);
        if (!pdf.second.isEmpty() && file.exists() && file.open(QIODevice::ReadOnly))
            add(pdf.first, file.readAll());
    }
    zip.close();
    // Closing writes the archive's central directory, so only now can the error state tell whether
    // the bytes form a whole zip.
    if (zip.getZipError() != ZIP_OK)
        return QByteArray();
    return bytes;
}

bool SPUUploadPackage::write(const QString& folder, QString* packagePath) const
{
    // Handed out before the checks, so the caller gets the path even when the result is false.
    const QString path = folder + QLatin1Char('/') + m_guid + QStringLiteral(".zip");
    if (packagePath)
        *packagePath = path;
    if (!isValid() || folder.isEmpty())
        return false;
    if (QFileInfo::exists(path))
        return true;
    if (!QFileInfo(folder).isDir() && !SPUDataFiles::makePrivatePath(folder))
        return false;
    const QByteArray content = bytes();
    // An empty array is how bytes() signals failure; a finished zip has at least its end record.
    return !content.isEmpty() && SPUDataFiles::writeFileAtomically(path, content);
}
