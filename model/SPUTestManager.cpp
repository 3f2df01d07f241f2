#include "SPUTestManager.h"

#include "SPUUtilities.h"

#include <QDir>

SPUTestManager::SPUTestManager(QObject* parent)
    : QObject(parent)
{
}

void SPUTestManager::setTestsFolder(const QString& testsFolder)
{
    m_testsFolder = testsFolder;
    m_compressedFolder = testsFolder + QStringLiteral("/compressed");
}

QString SPUTestManager::testsFolder() const
{
    return m_testsFolder;
}

void SPUTestManager::startUnpacking()
{
}

void SPUTestManager::removeSubtestsFolder()
{
    const QString dataFolder = dataFolderPath();
    if (dataFolder.isEmpty())
        return;
    QDir subtests(dataFolder + QStringLiteral("/Subtests"));
    if (subtests.exists())
        subtests.removeRecursively();
}
