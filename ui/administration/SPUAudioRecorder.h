#pragma once

#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QObject>
#include <QString>
#include <QUrl>

class QAudioRecorder;

// The recording of one subtest: records the tested person's speech into the
// subtest's WAV file and plays it back. The platform recorder exists only
// while a recording runs, the player only while it is needed for playback or
// for the recorded file's length.
//
// A recording that is overwritten is kept aside until the new recording has
// produced a file, so a recording that cannot start or fails on the way
// never costs the one made before.
class SPUAudioRecorder : public QObject
{
    Q_OBJECT

public:
    SPUAudioRecorder(QUrl outputLocation, QObject* parent = nullptr);
    ~SPUAudioRecorder() override;

    bool isRecording() const;
    bool isPlaying() const;
    bool isPaused() const;
    QUrl outputLocation() const;
    // Seconds: the recording's duration while recording, else the player's
    // position, else 0.
    double currentTime() const;
    // Seconds: the recording's duration while recording, else the recorded
    // file's duration (-1 while there is no file). Makes the player when
    // needed; its length arrives later through recorderStateHasChanged().
    double duration();
    // Moves the player, if any, to `seconds`.
    void setPosition(double seconds);

    // The state the recorder pane shows:
    // 0 none of the below, 1 nothing recorded, 2 recording, 3 recording
    // paused, 4 recorded, 5 playing, 6 playing paused.
    int state() const;
    bool hasRecordingFile() const;

    // The container and codec a recording uses, chosen from the lists the
    // platform offers: WAV with raw PCM when offered, else the first of each.
    static QString chooseContainer(const QStringList& containers);
    static QString chooseCodec(const QStringList& codecs, const QString& container);
    // The input to record from: the configured one, else the default.
    static QString chooseInput(const QString& configured, const QString& defaultInput);

signals:
    void recorderStateHasChanged();
    // A recording that had started stopped with an error of the platform
    // (a device that went away, a file that cannot be written).
    void recordingFailed();

public slots:
    bool startRecording();
    void pauseRecording();
    void stopRecording();
    void deleteRecording();
    bool startPlaying();
    void stopPlaying();
    void pausePlaying();

private slots:
    void handleStateChanged(QMediaPlayer::State state);
    void handleMediaStateChanged(QMediaPlayer::MediaStatus status);
    void handleStateChanged(QMediaRecorder::State state);
    void handleMediaStateChanged(QMediaRecorder::Status status);
    void handleDurationChanged(qlonglong duration);
    void handlePositionChanged(qlonglong position);
    void handleRecorderError(QMediaRecorder::Error error);

private:
    QString filePath() const;
    QString keptPath() const;
    void ensurePlayer();
    void dropPlayer();
    // Stops the recorder, waits until its file is complete, and deletes it.
    void dropRecorder();
    // The recording kept aside while overwriting returns when no new file
    // was made, or goes when one was.
    void settleKeptRecording();

    QUrl m_outputLocation;
    bool m_recording = false;
    bool m_playing = false;
    bool m_paused = false;
    QAudioRecorder* m_recorder = nullptr;
    QMediaPlayer* m_player = nullptr;
};
