#pragma once

#include <QProcess>
#include <QString>

// The text of a PDF file as the poppler tools read it, with every run of
// white space made one space; empty when the file is not a readable PDF.
inline QString pdfText(const QString& path)
{
    QProcess process;
    process.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}
