#pragma once

#include <QApplication>
#include <QString>

class QMediaPlayer;
class QTemporaryDir;
class SPUProbator;
class SPUTestManager;

// The application object. It lives for the whole run and owns the long-lived
// services: the test store, one shared media player for short sounds, the
// examiner signed in, the folders below the data folder and a temporary
// folder from which PDF copies are opened.
class SPUApplication : public QApplication
{
    Q_OBJECT

public:
    SPUApplication(int& argc, char** argv);
    ~SPUApplication() override;

    static SPUApplication* instance();

    SPUProbator* probator() const;
    SPUTestManager* testManager() const;
    QString testsPath() const;
    QString probatorsPath() const;
    QString subtestsPath() const;
    QString tempPath() const;
    QMediaPlayer* mediaPlayer() const;

    // Makes `probator` the examiner signed in (none signs out). The examiner
    // held until now is remembered in the settings and released. Setting an
    // examiner starts unpacking the data archive; setting none removes the
    // unpacked subtest pages.
    void setProbator(SPUProbator* probator);

    // The settings store: "Probator" (the examiner signed in last) and
    // "AudioInput" (the microphone chosen for the recorder).
    static void saveLastProbator(const SPUProbator* probator);
    static QString lastProbatorName();
    static void setAudioInput(const QString& description);
    static QString audioInput();

    static const char* const instanceKey;

    // Sets the application's name, version and organisation. The folders and
    // the settings are named after them, so this comes before anything takes
    // a folder; the constructor does it first, whatever the executable is
    // called.
    static void setIdentity();

private:
    void showStoreError(const QString& text);

    SPUProbator* m_probator = nullptr;
    QMediaPlayer* m_mediaPlayer = nullptr;
    SPUTestManager* m_testManager = nullptr;
    QString m_testsPath;
    QString m_probatorsPath;
    QString m_subtestsPath;
    QTemporaryDir* m_tempDir = nullptr;
};

#define spuApp (SPUApplication::instance())
