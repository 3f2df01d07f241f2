#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class SPUAudioRecorder;

// The recorder pane ("Diktafon") of the subtest workspace: a record button,
// a play button, the time and a position slider for the recorder of the open
// subtest.
class SPURecorderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPURecorderWidget(QWidget* parent = nullptr);
    ~SPURecorderWidget() override;

    // Shows `recorder` (none: nothing to record); the previous one is only
    // disconnected, never deleted.
    void setRecorder(SPUAudioRecorder* recorder);
    SPUAudioRecorder* recorder() const;

    QPushButton* recordButton() const;
    QPushButton* playButton() const;
    QLabel* timeLabel() const;
    QSlider* positionSlider() const;

    // The recorder's state, 0 without a recorder.
    int recorderState() const;
    // "m:ss" of `seconds`.
    static QString timeText(double seconds);

public slots:
    void updateUI();

private slots:
    void recordClicked();
    void playClicked();
    void sliderMoved(int value);
    void recordingFailed();

private:
    QWidget* boxParent();
    void warnNoDevice();

    QPointer<SPUAudioRecorder> m_recorder;
    QPushButton* m_recordButton;
    QPushButton* m_playButton;
    QLabel* m_timeLabel;
    QSlider* m_slider;
};
