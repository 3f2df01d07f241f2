#pragma once

#include <QByteArray>
#include <QString>

class SPUTest;

// What one upload package of a closed test is made of: the protocol JSON
// text and the paths of the two protocol PDFs. It is taken from the record on
// the GUI thread (building the protocol JSON stamps the record's closing
// time); writing the package touches only files and may run on any thread.
class SPUUploadPackage
{
public:
    SPUUploadPackage() = default;

    // Takes what the package needs from `test`. A test of another examiner
    // has no examiner object attached; the examiner's name and GUID are then
    // read from that examiner's profile below `probatorsFolder`, when it can
    // be read.
    static SPUUploadPackage of(SPUTest* test, const QString& probatorsFolder = QString());

    // Writes folder + "/" + GUID + ".zip" ("data.json", then the PDFs that
    // exist and can be read), creating the folder when missing, and hands
    // out the path. A package that already exists is used as it is. The
    // file appears complete or not at all.
    bool write(const QString& folder, QString* packagePath) const;
    // The package's bytes, as write() stores them.
    QByteArray bytes() const;

    QString guid() const { return m_guid; }
    QByteArray dataJson() const { return m_dataJson; }
    bool isValid() const { return !m_guid.isEmpty(); }

private:
    QString m_guid;
    QByteArray m_dataJson;
    QString m_protocolPdfPath;
    QString m_anonymizedPdfPath;
};
