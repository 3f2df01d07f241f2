#pragma once

#include <QObject>
#include <QString>

// The store of test records.
class SPUTestManager : public QObject
{
    Q_OBJECT

public:
    explicit SPUTestManager(QObject* parent = nullptr);

    void setTestsFolder(const QString& testsFolder);
    QString testsFolder() const;

    void startUnpacking();
    void removeSubtestsFolder();

private:
    QString m_testsFolder;
    QString m_compressedFolder;
};
