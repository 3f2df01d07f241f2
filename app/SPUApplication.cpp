/*
 * Builds the services that last for the whole run, hands them out through plain getters and takes
 * them down again. The constructor names the application first, because the data folder, the
 * temporary folder and the settings store take their names from it. Signing in or out goes through
 * setProbator, which saves and frees the previous examiner and then has the test store unpack or
 * clear the subtest pages.
 */
#include "SPUApplication.h"

#include "KorvanBuildSettings.h"
#include "SPUMessageBox.h"
#include "SPUProbator.h"
#include "SPUSingleInstanceGuard.h"
#include "SPUTestManager.h"
#include "SPUUpdateLibrary.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QMediaPlayer>
#include <QSettings>
#include <QTemporaryDir>

const char* const SPUApplication::instanceKey = "KorvanWinApp";

namespace {

const QString probatorKey = QStringLiteral("Probator");
const QString audioInputKey = QStringLiteral("AudioInput");

// Each read or write opens the settings store and closes it at once.
QVariant readSetting(const QString& key)
{
    const QSettings settings(
        QSettings::UserScope, QCoreApplication::organizationName(), QCoreApplication::applicationName());
    return settings.value(key);
}

void writeSetting(const QString& key, const QVariant& value)
{
    QSettings settings(QSettings::UserScope, QCoreApplication::organizationName(), QCoreApplication::applicationName());
    settings.setValue(key, value);
}

void removeSetting(const QString& key)
{
    QSettings settings(QSettings::UserScope, QCoreApplication::organizationName(), QCoreApplication::applicationName());
    settings.remove(key);
}

void requestQuit()
{
    QCoreApplication::quit();
}

} // namespace

SPUApplication::SPUApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The toolkit names the application after the executable until told
    // otherwise; a renamed executable must not get a data folder of its own.
    setIdentity();
    // WinSparkle wants the feed address and the language before win_sparkle_init, so these two
    // calls stay ahead of it.
    win_sparkle_set_appcast_url(KorvanBuildSettings::appcastUrl);
    win_sparkle_set_lang("cs");
    win_sparkle_init();
    win_sparkle_set_shutdown_request_callback(&requestQuit);
    win_sparkle_set_automatic_check_for_updates(1);

    m_mediaPlayer = new QMediaPlayer(this);
    m_testManager = new SPUTestManager(this);
    // Writes that fail where no screen asks (sign-out, a reopen, a closed
    // test's protocol) still reach the examiner.
    connect(m_testManager, &SPUTestManager::storeError, this, &SPUApplication::showStoreError);
    const QString dataFolder = dataFolderPath();
    m_testsPath = dataFolder + QStringLiteral("/tests");
    m_probatorsPath = dataFolder + QStringLiteral("/probators");
    m_testManager->setTestsFolder(m_testsPath);
    m_subtestsPath = dataFolder + QStringLiteral("/Subtests");
    // Qt replaces the six X with random characters, giving a folder such as Korvan-aB3dE9 that is
    // removed when the object is deleted.
    m_tempDir = new QTemporaryDir(QDir::tempPath() + QLatin1Char('/') + applicationName() + QStringLiteral("-XXXXXX"));
}

SPUApplication::~SPUApplication()
{
    win_sparkle_cleanup();
    // Another copy may still be using the settings and the unpacked pages, so both are touched
    // only if this guard can take the segment. A guard elsewhere in this process blocks it just
    // the same and must have let go by now.
    SPUSingleInstanceGuard guard(QString::fromLatin1(instanceKey));
    if (guard.tryToRun()) {
        saveLastProbator(m_probator);
        m_testManager->removeSubtestsFolder();
    }
    // Deleted by hand while the derived object still exists; Qt drops a deleted child from its
    // parent, so QApplication does not free these again.
    delete m_mediaPlayer;
    m_mediaPlayer = nullptr;
    delete m_testManager;
    m_testManager = nullptr;
    delete m_probator;
    m_probator = nullptr;
    delete m_tempDir;
    m_tempDir = nullptr;
}

void SPUApplication::setIdentity()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.8.3"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvan"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora University"));
}

void SPUApplication::showStoreError(const QString& text)
{
    QMessageBox* box = SPUMessageBox::create(QMessageBox::Warning, QString(), text, QMessageBox::Ok, activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

SPUApplication* SPUApplication::instance()
{
    return qobject_cast<SPUApplication*>(QCoreApplication::instance());
}

SPUProbator* SPUApplication::probator() const
{
    return m_probator;
}

SPUTestManager* SPUApplication::testManager() const
{
    return m_testManager;
}

QString SPUApplication::testsPath() const
{
    return m_testsPath;
}

QString SPUApplication::probatorsPath() const
{
    return m_probatorsPath;
}

QString SPUApplication::subtestsPath() const
{
    return m_subtestsPath;
}

QString SPUApplication::tempPath() const
{
    return m_tempDir ? m_tempDir->path() : QString();
}

QMediaPlayer* SPUApplication::mediaPlayer() const
{
    return m_mediaPlayer;
}

void SPUApplication::setProbator(SPUProbator* probator)
{
    // Saving comes before the delete because it reads the guid from the old examiner. The new one
    // is not written to the settings until a later call or the destructor saves it.
    saveLastProbator(m_probator);
    // Passing the examiner already held must not free it, as the pointer is kept and used below.
    if (m_probator != probator)
        delete m_probator;
    m_probator = probator;
    if (m_probator)
        m_testManager->startUnpacking();
    else
        m_testManager->removeSubtestsFolder();
}

void SPUApplication::saveLastProbator(const SPUProbator* probator)
{
    // With nobody signed in the stored guid stays, so signing out and then quitting still leaves
    // the last examiner on record.
    if (!probator)
        return;
    writeSetting(probatorKey, probator->guid());
}

QString SPUApplication::lastProbatorName()
{
    const QString guid = readSetting(probatorKey).toString();
    if (guid.isEmpty())
        return QString();
    SPUProbator* profile = nullptr;
    if (SPUProbator::isExaminerGuid(guid) && instance())
        profile = SPUProbator::fromFile(
            instance()->probatorsPath() + QLatin1Char('/') + guid + QStringLiteral("/probator.json"));
    // An entry that leads to no profile is dropped, and the next call then stops at the empty
    // check above.
    if (!profile) {
        removeSetting(probatorKey);
        return QString();
    }
    const QString name = profile->name();
    delete profile;
    return name;
}

void SPUApplication::setAudioInput(const QString& description)
{
    writeSetting(audioInputKey, description);
}

QString SPUApplication::audioInput()
{
    return readSetting(audioInputKey).toString();
}
