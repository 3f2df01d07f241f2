/*
 * Records sound into one file and plays it back, with a recorder and a player that are created
 * when needed and use the same path. Three flags and the existence of the file make up what
 * state() reports, and changes are announced through recorderStateHasChanged(). deleteRecording()
 * only moves the file aside; settleKeptRecording() later removes it or puts it back, depending on
 * whether a new recording holds sound. That check reads the file's size, so stopRecording() and
 * the destructor let dropRecorder() finish the file first.
 */
#include "SPUAudioRecorder.h"

#include "SPUApplication.h"
#include "SPUAudioInputs.h"

#include <QAudioDeviceInfo>
#include <QAudioEncoderSettings>
#include <QAudioRecorder>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaContent>
#include <QTimer>
#include <QVideoEncoderSettings>

namespace {

const QString wavContainer = QStringLiteral("audio/x-wav");
const QString pcmCodec = QStringLiteral("audio/x-raw");
// A WAV file of no more than its header holds no sound.
constexpr qint64 wavHeaderSize = 44;
// How long a stopped recording may take to write its last data and header.
constexpr int finaliseTimeoutMs = 10000;

// The stopped state alone is not enough, because a recorder can report it while its status is
// still finalising and data is being written.
bool isFinalised(const QAudioRecorder* recorder)
{
    const QMediaRecorder::Status status = recorder->status();
    return recorder->state() == QMediaRecorder::StoppedState && status != QMediaRecorder::FinalizingStatus
        && status != QMediaRecorder::StartingStatus;
}

// Stops `recorder` and waits until the back end has written the file's
// last data and its header; deleting a recorder earlier leaves a WAV file
// whose header gives no length. Clicks wait meanwhile.
void stopAndFinalise(QAudioRecorder* recorder)
{
    recorder->stop();
    // Must be checked before the loop starts: a recorder that is already done may send no further
    // signal, and the wait would last the full timeout.
    if (isFinalised(recorder))
        return;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the context object of these connections, so they end with it and the lambdas
    // cannot run later with references to dead locals.
    QObject::connect(recorder, &QMediaRecorder::statusChanged, &loop, [&] {
        if (isFinalised(recorder))
            loop.quit();
    });
    // Both signals are watched because isFinalised() reads state and status, and either of them
    // may be the last to change.
    QObject::connect(recorder, &QMediaRecorder::stateChanged, &loop, [&] {
        if (isFinalised(recorder))
            loop.quit();
    });
    // An error ends the wait at once instead of after ten seconds; the check below then logs it if
    // the file was not finished.
    QObject::connect(recorder, QOverload<QMediaRecorder::Error>::of(&QMediaRecorder::error), &loop, &QEventLoop::quit);
    timeout.start(finaliseTimeoutMs);
    // Only user input is held back. Timers and signals are still delivered, so other code can run
    // during this call.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!isFinalised(recorder))
        qWarning() << "Recorder: the recording was not finalised in time";
}

} // namespace

SPUAudioRecorder::SPUAudioRecorder(QUrl outputLocation, QObject* parent)
    : QObject(parent)
    , m_outputLocation(outputLocation)
{
}

SPUAudioRecorder::~SPUAudioRecorder()
{
    // The player lets go of the file first, then the recorder finishes it, and only then is the
    // kept recording removed or put back.
    dropPlayer();
    dropRecorder();
    settleKeptRecording();
}

void SPUAudioRecorder::dropRecorder()
{
    if (!m_recorder)
        return;
    QAudioRecorder* recorder = m_recorder;
    // This object is disconnected before the wait, otherwise an error signal would reach
    // handleRecorderError(), which disposes of the same recorder.
    recorder->disconnect(this);
    stopAndFinalise(recorder);
    m_recorder = nullptr;
    delete recorder;
}

bool SPUAudioRecorder::isRecording() const
{
    return m_recording;
}

bool SPUAudioRecorder::isPlaying() const
{
    return m_playing;
}

bool SPUAudioRecorder::isPaused() const
{
    return m_paused;
}

QUrl SPUAudioRecorder::outputLocation() const
{
    return m_outputLocation;
}

double SPUAudioRecorder::currentTime() const
{
    // While recording, the time is the length recorded so far, otherwise the playback position. Qt
    // counts in milliseconds, callers in seconds: 1500 becomes 1.5.
    if (m_recording && m_recorder)
        return m_recorder->duration() / 1000.0;
    if (m_player)
        return m_player->position() / 1000.0;
    return 0.0;
}

// Returns -1 when there is no file. It may create the player just to learn the length, which can
// still be 0 until the media has loaded; handleDurationChanged() then announces the real value.
double SPUAudioRecorder::duration()
{
    if (m_recording && m_recorder)
        return m_recorder->duration() / 1000.0;
    if (!hasRecordingFile())
        return -1.0;
    ensurePlayer();
    return m_player->duration() / 1000.0;
}

void SPUAudioRecorder::setPosition(double seconds)
{
    if (m_player)
        m_player->setPosition(static_cast<qint64>(seconds * 1000.0));
}

// The numbers are: 0 playing but the file is gone, 1 no recording, 2 recording, 3 recording
// paused, 4 a recording at rest, 5 playing, 6 playback paused. Recording is tested first, so the
// file being written does not count as a finished one.
int SPUAudioRecorder::state() const
{
    if (m_recording)
        return m_paused ? 3 : 2;
    const bool file = hasRecordingFile();
    if (m_playing) {
        if (!file)
            return 0;
        return m_paused ? 6 : 5;
    }
    return file ? 4 : 1;
}

bool SPUAudioRecorder::hasRecordingFile() const
{
    return QFileInfo(filePath()).isFile();
}

// WAV is preferred, otherwise the first container offered is taken. An empty result means there is
// none, and startRecording() then refuses.
QString SPUAudioRecorder::chooseContainer(const QStringList& containers)
{
    if (containers.contains(wavContainer))
        return wavContainer;
    return containers.isEmpty() ? QString() : containers.first();
}

// Raw PCM is chosen only together with the WAV container; any other container gets the first codec
// in the list.
QString SPUAudioRecorder::chooseCodec(const QStringList& codecs, const QString& container)
{
    if (container == wavContainer && codecs.contains(pcmCodec))
        return pcmCodec;
    return codecs.isEmpty() ? QString() : codecs.first();
}

QString SPUAudioRecorder::chooseInput(const QString& configured, const QString& defaultInput)
{
    return configured.isEmpty() ? defaultInput : configured;
}

// Starts a new recording, or resumes a paused one when the recorder still exists. Returns false
// when no input, container or codec can be found.
bool SPUAudioRecorder::startRecording()
{
    if (!m_recorder) {
        // An idle player holds the file that is about to be written.
        dropPlayer();
        m_playing = false;
        auto* recorder = new QAudioRecorder(this);
        // The back end always names a default input; it is only real when
        // the platform reports an input device behind it.
        QString defaultInput = recorder->defaultAudioInput();
        if (QAudioDeviceInfo::defaultInputDevice().isNull())
            defaultInput.clear();
        // The setting holds the input as the menu shows it.
        const QString chosen = SPUApplication::audioInput();
        // The setting is first looked up as a menu name, then accepted as it stands if the
        // recorder knows an input by that name. If both fail, configured stays empty and
        // chooseInput() takes the default.
        QString configured = SPUAudioInputs::nameOf(SPUAudioInputs::available(*recorder), chosen);
        if (configured.isEmpty() && recorder->audioInputs().contains(chosen))
            configured = chosen;
        if (!chosen.isEmpty() && configured.isEmpty())
            qInfo() << "Recorder: the configured audio input is not offered, using the default one";
        const QString input = chooseInput(configured, defaultInput);
        const QString container = chooseContainer(recorder->supportedContainers());
        const QString codec = chooseCodec(recorder->supportedAudioCodecs(), container);
        if (input.isEmpty() || container.isEmpty() || codec.isEmpty()) {
            qInfo() << "Recorder: cannot record, input" << !input.isEmpty() << "container" << !container.isEmpty()
                    << "codec" << !codec.isEmpty();
            delete recorder;
            // Nothing will be recorded, so a recording that deleteRecording() set aside comes back
            // here.
            settleKeptRecording();
            emit recorderStateHasChanged();
            return false;
        }
        recorder->setAudioInput(input);
        QAudioEncoderSettings settings;
        settings.setCodec(codec);
        settings.setSampleRate(22050);
        settings.setBitRate(8);
        recorder->setEncodingSettings(settings, QVideoEncoderSettings(), container);
        recorder->setOutputLocation(m_outputLocation);
        connect(recorder, &QMediaRecorder::stateChanged, this,
            qOverload<QMediaRecorder::State>(&SPUAudioRecorder::handleStateChanged));
        connect(recorder, &QMediaRecorder::statusChanged, this,
            qOverload<QMediaRecorder::Status>(&SPUAudioRecorder::handleMediaStateChanged));
        connect(recorder, &QMediaRecorder::durationChanged, this, &SPUAudioRecorder::handleDurationChanged);
        connect(recorder, QOverload<QMediaRecorder::Error>::of(&QMediaRecorder::error), this,
            &SPUAudioRecorder::handleRecorderError);
        // The member is set only after the setup is complete, so a refused start leaves it null
        // and the next call tries everything again.
        m_recorder = recorder;
    }
    // The flags come first: the back end reports its new state from inside
    // record(), and the file it has just made empty is no recording to show.
    m_paused = false;
    m_recording = true;
    m_recorder->record();
    emit recorderStateHasChanged();
    return true;
}

void SPUAudioRecorder::pauseRecording()
{
    if (m_recorder)
        m_recorder->pause();
    // m_recording stays true, so state() gives 3 and not 4, and startRecording() can continue with
    // the same recorder.
    m_paused = true;
    emit recorderStateHasChanged();
}

void SPUAudioRecorder::stopRecording()
{
    // This returns only when the file is finished or the wait has run out, so the flags keep
    // saying "recording" until then.
    dropRecorder();
    m_recording = false;
    m_paused = false;
    settleKeptRecording();
    emit recorderStateHasChanged();
}

void SPUAudioRecorder::deleteRecording()
{
    dropPlayer();
    dropRecorder();
    m_recording = false;
    m_playing = false;
    m_paused = false;
    // The old recording goes aside; it is discarded for good once a new
    // recording has made a file, and returns otherwise.
    if (hasRecordingFile()) {
        // QFile::rename() does not replace an existing file, so an older kept recording has to go
        // first. At most one is kept.
        if (QFileInfo::exists(keptPath()))
            QFile::remove(keptPath());
        // If the file cannot be moved aside it is removed, and then there is nothing to bring
        // back.
        if (!QFile::rename(filePath(), keptPath()))
            QFile::remove(filePath());
    }
    emit recorderStateHasChanged();
}

bool SPUAudioRecorder::startPlaying()
{
    if (!hasRecordingFile())
        return false;
    // A paused player still exists and is used again, so playback goes on from where it stopped.
    ensurePlayer();
    m_player->play();
    m_playing = true;
    m_paused = false;
    emit recorderStateHasChanged();
    return true;
}

void SPUAudioRecorder::stopPlaying()
{
    dropPlayer();
    m_playing = false;
    emit recorderStateHasChanged();
}

void SPUAudioRecorder::pausePlaying()
{
    if (m_player)
        m_player->pause();
    // m_playing stays true while paused, which is how state() tells 6 from a recording at rest.
    m_paused = true;
    emit recorderStateHasChanged();
}

void SPUAudioRecorder::handleStateChanged(QMediaPlayer::State state)
{
    // Reached when playback comes to its end. The player is kept and rewound, so the next start
    // begins at 0. dropPlayer() disconnects before it stops the player, so stopPlaying() does not
    // come through here.
    if (state == QMediaPlayer::StoppedState) {
        m_playing = false;
        m_paused = false;
        if (m_player)
            m_player->setPosition(0);
    }
    emit recorderStateHasChanged();
}

void SPUAudioRecorder::handleMediaStateChanged(QMediaPlayer::MediaStatus)
{
    emit recorderStateHasChanged();
}

void SPUAudioRecorder::handleStateChanged(QMediaRecorder::State)
{
    emit recorderStateHasChanged();
}

void SPUAudioRecorder::handleMediaStateChanged(QMediaRecorder::Status)
{
    emit recorderStateHasChanged();
}

void SPUAudioRecorder::handleDurationChanged(qlonglong)
{
    emit recorderStateHasChanged();
}

void SPUAudioRecorder::handlePositionChanged(qlonglong)
{
    emit recorderStateHasChanged();
}

void SPUAudioRecorder::handleRecorderError(QMediaRecorder::Error error)
{
    if (!m_recorder)
        return;
    qWarning() << "Recorder: recording failed, error" << int(error);
    // Called from the recorder's own signal: it goes once the signal is done.
    m_recorder->disconnect(this);
    m_recorder->stop();
    // Deleting the recorder directly would destroy it while it is still sending the signal that
    // led here.
    m_recorder->deleteLater();
    m_recorder = nullptr;
    m_recording = false;
    m_paused = false;
    settleKeptRecording();
    emit recorderStateHasChanged();
    // Sent last, when the flags and the files have been settled, so a listener sees the final
    // state.
    emit recordingFailed();
}

QString SPUAudioRecorder::filePath() const
{
    return m_outputLocation.toLocalFile();
}

QString SPUAudioRecorder::keptPath() const
{
    return filePath() + QStringLiteral(".previous");
}

void SPUAudioRecorder::ensurePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    // The time label and the slider follow playback in fifths of a second.
    m_player->setNotifyInterval(200);
    // The media is set before the signals are connected, so changes reported during this call are
    // not passed on.
    m_player->setMedia(QMediaContent(m_outputLocation));
    connect(m_player, &QMediaPlayer::stateChanged, this,
        qOverload<QMediaPlayer::State>(&SPUAudioRecorder::handleStateChanged));
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
        qOverload<QMediaPlayer::MediaStatus>(&SPUAudioRecorder::handleMediaStateChanged));
    connect(m_player, &QMediaPlayer::durationChanged, this, &SPUAudioRecorder::handleDurationChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &SPUAudioRecorder::handlePositionChanged);
}

void SPUAudioRecorder::dropPlayer()
{
    if (!m_player)
        return;
    QMediaPlayer* player = m_player;
    // The member is cleared first, so nothing that runs while the player is being stopped can use
    // it through this object.
    m_player = nullptr;
    player->disconnect(this);
    player->stop();
    delete player;
}

void SPUAudioRecorder::settleKeptRecording()
{
    const QString kept = keptPath();
    // With nothing kept aside the current file is left alone, whatever its size.
    if (filePath().isEmpty() || !QFileInfo::exists(kept))
        return;
    // A new file of 44 bytes or less has no sound, and a missing file counts as size 0; in both
    // cases the kept recording returns. From 45 bytes on the new one stays.
    if (QFileInfo(filePath()).size() > wavHeaderSize) {
        QFile::remove(kept);
        return;
    }
    // An empty new file must be out of the way, because the rename below does not overwrite it.
    QFile::remove(filePath());
    if (!QFile::rename(kept, filePath()))
        qWarning() << "Recorder: the previous recording could not be put back";
}
