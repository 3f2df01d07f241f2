/*
 * Shows and steers one SPUAudioRecorder that somebody else owns. The pane keeps no recording state
 * of its own: with a recorder set, each click or slider move acts on it according to its state and
 * ends in updateUI, which derives icons, enabled controls, time and slider from the recorder
 * again. The recorder's own state signal leads to the same place. Times arrive as seconds in
 * double and are whole milliseconds on the slider. Message boxes run a nested event loop, so the
 * recorder pointer has to be tested again after one.
 */
#include "SPURecorderWidget.h"

#include "MainWindow.h"
#include "SPUAudioRecorder.h"
#include "SPUMessageBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace {

const char* const iconRec = ":/Images/Images/icn_rec.png";
const char* const iconPause = ":/Images/Images/icn_pause.png";
const char* const iconPlay = ":/Images/Images/icn_play.png";
const char* const iconStop = ":/Images/Images/icn_stop.png";

qint64 milliseconds(double seconds)
{
    // Not-a-number, infinity, zero and negative times become 0, as casting the first two to an
    // integer is undefined. The fraction is cut: 1.2345 s gives 1234.
    return std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds * 1000.0) : 0;
}

int sliderValue(qint64 ms)
{
    // QSlider counts in int, which holds about 24.8 days of milliseconds; longer times stop at the
    // maximum instead of wrapping.
    return static_cast<int>(qBound<qint64>(0, ms, std::numeric_limits<int>::max()));
}

} // namespace

SPURecorderWidget::SPURecorderWidget(QWidget* parent)
    : QWidget(parent)
    , m_recordButton(new QPushButton(this))
    , m_playButton(new QPushButton(this))
    , m_timeLabel(new QLabel(QStringLiteral("0:00"), this))
    , m_slider(new QSlider(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("SPURecorderWidget"));
    resize(1024, 56);
    setMinimumSize(800, 56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);

    m_recordButton->setObjectName(QStringLiteral("recordButton"));
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_recordButton->setIconSize(QSize(24, 16));
    m_playButton->setIconSize(QSize(24, 16));
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    QFont timeFont = m_timeLabel->font();
    timeFont.setPointSize(10);
    m_timeLabel->setFont(timeFont);
    m_timeLabel->setAlignment(Qt::AlignCenter);
    m_timeLabel->setMargin(8);
    m_slider->setObjectName(QStringLiteral("positionSlider"));
    m_slider->setTracking(false);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(12);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(m_recordButton);
    row->addWidget(m_playButton);
    row->addWidget(m_timeLabel);
    row->addWidget(m_slider);
    grid->addLayout(row, 0, 0);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::All, QPalette::Dark, QColor(85, 0, 127));
    line->setPalette(linePalette);
    grid->addWidget(line, 1, 0);

    connect(m_recordButton, &QPushButton::clicked, this, &SPURecorderWidget::recordClicked);
    connect(m_playButton, &QPushButton::clicked, this, &SPURecorderWidget::playClicked);
    // Without tracking this reports a released drag or a step, not every
    // pixel of a drag.
    connect(m_slider, &QSlider::valueChanged, this, &SPURecorderWidget::sliderMoved);

    // No recorder is set yet, so this takes the default branch: play button and slider start
    // disabled.
    updateUI();
}

SPURecorderWidget::~SPURecorderWidget() = default;

void SPURecorderWidget::setRecorder(SPUAudioRecorder* recorder)
{
    // Without this the previous recorder would go on refreshing the pane and raising its warnings
    // beside the new one.
    if (m_recorder)
        m_recorder->disconnect(this);
    m_recorder = recorder;
    // The destroyed signal connected below is sent after QPointer has been cleared, so the update
    // it triggers finds m_recorder null and does not touch the dying object.
    if (m_recorder) {
        connect(m_recorder, &SPUAudioRecorder::recorderStateHasChanged, this, &SPURecorderWidget::updateUI);
        // The handler opens a modal box; queued, it runs only after the recorder's code that sent
        // the signal has returned.
        connect(m_recorder, &SPUAudioRecorder::recordingFailed, this, &SPURecorderWidget::recordingFailed,
            Qt::QueuedConnection);
        // A recorder deleted by its owner leaves the pane without one.
        connect(m_recorder, &QObject::destroyed, this, &SPURecorderWidget::updateUI);
    }
    updateUI();
}

SPUAudioRecorder* SPURecorderWidget::recorder() const
{
    return m_recorder;
}

QPushButton* SPURecorderWidget::recordButton() const
{
    return m_recordButton;
}

QPushButton* SPURecorderWidget::playButton() const
{
    return m_playButton;
}

QLabel* SPURecorderWidget::timeLabel() const
{
    return m_timeLabel;
}

QSlider* SPURecorderWidget::positionSlider() const
{
    return m_slider;
}

int SPURecorderWidget::recorderState() const
{
    return m_recorder ? m_recorder->state() : 0;
}

QString SPURecorderWidget::timeText(double seconds)
{
    // Seconds are cut, not rounded: 75.9 gives 75 and so 1:15. Minutes are not turned into hours,
    // so 3600 gives 60:00.
    const qint64 whole = milliseconds(seconds) / 1000;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void SPURecorderWidget::updateUI()
{
    m_recordButton->setEnabled(true);
    m_playButton->setEnabled(true);
    m_slider->setEnabled(false);

    // States 4 and 6 offer playing, 5 offers pausing it, 2 offers pausing the recording and 3
    // going on with it; these numbers must match the branches in recordClicked and playClicked.
    const int state = recorderState();
    const char* record = iconRec;
    const char* play = iconStop;
    switch (state) {
    case 2:
        record = iconPause;
        break;
    case 3:
        break;
    case 4:
    case 6:
        play = iconPlay;
        m_slider->setEnabled(true);
        break;
    case 5:
        play = iconPause;
        m_slider->setEnabled(true);
        break;
    default:
        m_playButton->setEnabled(false);
        break;
    }
    m_recordButton->setIcon(QIcon(QString::fromLatin1(record)));
    m_playButton->setIcon(QIcon(QString::fromLatin1(play)));

    if (!m_recorder)
        return;
    const double current = m_recorder->currentTime();
    m_timeLabel->setText(timeText(current));
    // setRange and setValue could send valueChanged, and sliderMoved would then move the playback
    // and call updateUI again. The range is set first because setValue clips to it.
    const QSignalBlocker blocker(m_slider);
    if (m_recorder->isRecording()) {
        m_slider->setRange(0, 1);
        m_slider->setValue(0);
    } else {
        m_slider->setRange(0, sliderValue(milliseconds(m_recorder->duration())));
        m_slider->setValue(sliderValue(milliseconds(current)));
    }
}

void SPURecorderWidget::recordClicked()
{
    if (!m_recorder)
        return;
    const int state = m_recorder->state();
    if (state == 1 || state == 3) {
        if (!m_recorder->startRecording())
            warnNoDevice();
    } else if (state == 2) {
        m_recorder->pauseRecording();
    } else {
        const bool overwrite = SPUMessageBox::confirm(QMessageBox::Question, tr("Diktafon"),
            tr("Chcete přepsat stávající záznam?"), tr("Zrušit"), tr("Přepsat"), boxParent());
        // The box ran its own loop; the recorder may be gone by now.
        if (overwrite && m_recorder) {
            m_recorder->deleteRecording();
            if (!m_recorder->startRecording())
                SPUMessageBox::exec(QMessageBox::Warning, tr("Diktafon"),
                    tr("Chyba při nahrávání. Zkontrolujte nastavení zvukových zařízení."), QMessageBox::Ok,
                    boxParent());
        }
    }
    updateUI();
}

void SPURecorderWidget::playClicked()
{
    if (!m_recorder)
        return;
    const int state = m_recorder->state();
    if (state == 4 || state == 6) {
        m_recorder->startPlaying();
    } else if (state == 5) {
        m_recorder->pausePlaying();
    } else if (state == 2 || state == 3) {
        // During recording the slider's range is just 0 to 1; the length so far is read before
        // stopRecording changes the recorder.
        m_slider->setMaximum(sliderValue(milliseconds(m_recorder->currentTime())));
        m_recorder->stopRecording();
    }
    updateUI();
}

// Slider values are milliseconds and the recorder takes seconds: 1500 becomes 1.5.
void SPURecorderWidget::sliderMoved(int value)
{
    // Only a playback that runs or is paused has a position to move; else
    // the slider goes back to where the recording stands.
    if (m_recorder && m_recorder->isPlaying())
        m_recorder->setPosition(value / 1000.0);
    updateUI();
}

void SPURecorderWidget::recordingFailed()
{
    warnNoDevice();
    updateUI();
}

QWidget* SPURecorderWidget::boxParent()
{
    // The variable window exists only inside the if; the last line calls QWidget::window(), the
    // top-level widget, as a fallback.
    if (MainWindow* window = MainWindow::of(this))
        return window;
    return window();
}

void SPURecorderWidget::warnNoDevice()
{
    SPUMessageBox::exec(QMessageBox::Warning, tr("Diktafon"),
        tr("Při nahrávání došlo k chybě, pravděpodobně není dostupné žádné nahrávací zařízení."), QMessageBox::Ok,
        boxParent());
}
