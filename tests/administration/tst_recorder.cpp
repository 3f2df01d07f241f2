// The recorder pane with a real recorder: a private PulseAudio daemon (test
// fixture) plays a sine into the default input, GStreamer records it into
// the subtest's WAV file, and the same file is played back.

#include "KorvanTestMain.h"
#include "ModalAnswerer.h"
#include "SPUApplication.h"
#include "SPUAudioRecorder.h"
#include "SPURecorderWidget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtEndian>

#include <memory>

namespace {

// What a WAV file's header says, checked against the file itself.
struct WavInfo
{
    // Stays false until readWav() has passed its last check; on each earlier return problem names
    // what was wrong instead.
    bool valid = false;
    QString problem;
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    // Held in 64 bits, so that adding the offset of the data to a 32-bit chunk size cannot
    // overflow.
    qint64 dataSize = 0;
    double seconds = 0;
    // Largest absolute sample value, filled for 16-bit samples and left at 0 for other widths.
    int peak = 0;
};

// Walks the RIFF chunks by hand and compares the sizes in the header with the real length of the
// file, so a recording whose header was not completed when it ended is reported as invalid. No
// test macro is used here; the caller turns valid and problem into a failure message.
WavInfo readWav(const QString& path)
{
    WavInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        info.problem = QStringLiteral("cannot open");
        return info;
    }
    const QByteArray bytes = file.readAll();
    // Neither reader checks bounds, so the length must be tested before an offset is read.
    const auto u32 = [&bytes](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    const auto u16 = [&bytes](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    // 44 bytes are the smallest plain PCM file: 12 of RIFF header, 24 of fmt chunk and 8 of data
    // chunk header. It also makes the read at offset 4 below valid.
    if (bytes.size() < 44 || bytes.left(4) != "RIFF" || bytes.mid(8, 4) != "WAVE") {
        info.problem = QStringLiteral("no RIFF/WAVE header");
        return info;
    }
    // The RIFF size leaves out its own eight bytes (the tag and the size field): a file of 44144
    // bytes must say 44136.
    if (u32(4) != quint32(bytes.size() - 8)) {
        info.problem = QStringLiteral("RIFF size %1 for a file of %2 bytes").arg(u32(4)).arg(bytes.size());
        return info;
    }
    // The first chunk follows "RIFF", the size and "WAVE", 4 bytes each.
    int at = 12;
    qint64 dataOffset = -1;
    // Goes on while a whole chunk header, 4 bytes of id and 4 of size, still fits.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = u32(at + 4);
        if (id == "fmt ") {
            // Offsets count from the start of the chunk, so 8 is the first byte after its header.
            // The jump from 12 to 22 passes over the byte rate and the block alignment.
            info.format = u16(at + 8);
            info.channels = u16(at + 10);
            info.sampleRate = int(u32(at + 12));
            info.bitsPerSample = u16(at + 22);
        } else if (id == "data") {
            info.dataSize = size;
            dataOffset = at + 8;
            // Stopping here means that a fmt chunk placed after the data is not seen; its fields
            // then stay 0 and the file is refused below.
            break;
        }
        // Chunks start at even offsets, so an odd size is followed by a padding byte: a chunk of 5
        // bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + int(size) + int(size % 2);
    }
    // Besides missing chunks this catches zero values, which would otherwise be divisors in the
    // length calculation.
    if (dataOffset < 0 || info.sampleRate <= 0 || info.channels <= 0 || info.bitsPerSample <= 0) {
        info.problem = QStringLiteral("no fmt or data chunk");
        return info;
    }
    // The samples must reach exactly to the end of the file. A file with another chunk behind its
    // data is refused too.
    if (dataOffset + info.dataSize != bytes.size()) {
        info.problem = QStringLiteral("data size %1 at %2 for a file of %3 bytes")
                           .arg(info.dataSize)
                           .arg(dataOffset)
                           .arg(bytes.size());
        return info;
    }
    // A frame is one sample for every channel. Mono with 16 bits gives 2 bytes, so 44100 bytes of
    // data at 22050 Hz last 1 second.
    const int frameBytes = info.channels * info.bitsPerSample / 8;
    info.seconds = double(info.dataSize) / frameBytes / info.sampleRate;
    if (info.bitsPerSample == 16) {
        // Goes through the samples of all channels alike. Each is widened to int before qAbs(), so
        // -32768 becomes 32768 instead of overflowing.
        for (qint64 i = dataOffset; i + 1 < bytes.size(); i += 2)
            info.peak = qMax(info.peak, qAbs(int(qFromLittleEndian<qint16>(bytes.constData() + i))));
    }
    info.valid = true;
    return info;
}

// QIcon has no comparison operator, so icons are compared as pixels, drawn at the 24 x 16 size
// that the pane's buttons use.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(24, 16)).toImage();
}

// Sends the resource through the same QIcon rendering as the button's icon, so any scaling is
// equal on both sides.
QImage iconImage(const char* path)
{
    return iconImage(QIcon(QString::fromLatin1(path)));
}

} // namespace

// Every test function starts with a fresh pane and recorder and no file. The states compared as
// numbers are, as the tests reach them: 0 no recorder, 1 nothing recorded, 2 recording, 3
// recording paused, 4 stopped with a recording, 5 playing, 6 playback paused.
class tst_Recorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordPauseResumeStopAndPlayBack();
    void overwriteAsksFirst_data();
    void overwriteAsksFirst();
    void destroyingWhileRecordingKeepsAWholeFile();

private:
    // Records about `seconds` of sound through the pane and stops.
    void recordFor(double seconds);
    // Takes no flag for the record button, because it is expected to be enabled in every state
    // checked.
    void checkIcons(const char* record, const char* play, bool playEnabled, bool sliderEnabled);

    QString m_folder;
    QString m_path;
    // The pane is given a plain pointer to the recorder; both objects belong to the test.
    std::unique_ptr<SPURecorderWidget> m_pane;
    std::unique_ptr<SPUAudioRecorder> m_recorder;
};

// Checks that the fixture's variable is set before anything is recorded; without it the later
// waits for sound would fail with less telling messages.
void tst_Recorder::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "the recorder tests run with the PulseAudio fixture");
    m_folder = spuApp->testsPath() + QStringLiteral("/0C3A5E7F-1B2D-4F60-8A9B-CDEF01234567");
    QVERIFY(QDir().mkpath(m_folder));
    m_path = m_folder + QStringLiteral("/3.wav");
}

void tst_Recorder::init()
{
    // The file of the previous test must go before the pane sees the recorder, or the pane would
    // start in state 4 instead of 1. The result is ignored because on a first run there is nothing
    // to remove.
    QFile::remove(m_path);
    m_pane = std::make_unique<SPURecorderWidget>();
    m_recorder = std::make_unique<SPUAudioRecorder>(QUrl::fromLocalFile(m_path));
    m_pane->setRecorder(m_recorder.get());
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
}

// The check for a left-over ".previous" file comes last, when the recorder's destructor has run
// and has had its chance to tidy up.
void tst_Recorder::cleanup()
{
    m_pane.reset();
    m_recorder.reset();
    QVERIFY2(!QFile::exists(m_path + QStringLiteral(".previous")), "a recording kept aside was left behind");
}

// A failing QCOMPARE returns from this helper alone: the test is marked as failed, but its caller
// carries on with the next line.
void tst_Recorder::checkIcons(const char* record, const char* play, bool playEnabled, bool sliderEnabled)
{
    QCOMPARE(iconImage(m_pane->recordButton()->icon()), iconImage(record));
    QCOMPARE(iconImage(m_pane->playButton()->icon()), iconImage(play));
    QVERIFY(m_pane->recordButton()->isEnabled());
    QCOMPARE(m_pane->playButton()->isEnabled(), playEnabled);
    QCOMPARE(m_pane->positionSlider()->isEnabled(), sliderEnabled);
}

// Needs state 1, so it can be used once per test, before anything is recorded. The wait follows
// the recorder's own clock and not the wall clock, so a slow start of the sound does not shorten
// the recording; the length may run slightly past the request.
void tst_Recorder::recordFor(double seconds)
{
    QCOMPARE(m_pane->recorderState(), 1);
    m_pane->recordButton()->click();
    QCOMPARE(m_pane->recorderState(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->currentTime() >= seconds, 20000);
    m_pane->playButton()->click();
    QCOMPARE(m_pane->recorderState(), 4);
}

void tst_Recorder::recordPauseResumeStopAndPlayBack()
{
    const char* rec = ":/Images/Images/icn_rec.png";
    const char* pause = ":/Images/Images/icn_pause.png";
    const char* play = ":/Images/Images/icn_play.png";
    const char* stop = ":/Images/Images/icn_stop.png";

    // Nothing recorded yet.
    QCOMPARE(m_pane->recorderState(), 1);
    // Play is disabled although it shows the stop icon, as there is nothing to stop or play yet.
    checkIcons(rec, stop, false, false);
    QCOMPARE(m_pane->timeLabel()->text(), QStringLiteral("0:00"));
    // -1 means that there is no length; the label shows it as 0:00.
    QCOMPARE(m_recorder->duration(), -1.0);

    // Record; the time runs while the back end delivers sound.
    m_pane->recordButton()->click();
    QCOMPARE(m_pane->recorderState(), 2);
    checkIcons(pause, stop, true, false);
    // No length is known while recording, so the disabled slider has a range of 0 to 1 until the
    // player reports one.
    QCOMPARE(m_pane->positionSlider()->maximum(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->currentTime() >= 1.0, 20000);
    // Retried, because the label may be updated a little later than the recorder's clock.
    QTRY_COMPARE(m_pane->timeLabel()->text(), QStringLiteral("0:01"));

    // Pause: the recording's length stands still.
    m_pane->recordButton()->click();
    QCOMPARE(m_pane->recorderState(), 3);
    checkIcons(rec, stop, true, false);
    QElapsedTimer paused;
    paused.start();
    const double atPause = m_recorder->currentTime();
    // QTRY_VERIFY keeps the event loop running during the wait, so a clock that was still going
    // would have its updates delivered. It would gain about 1.5 s, far above the 0.5 s allowed
    // below.
    QTRY_VERIFY(paused.elapsed() >= 1500);
    QVERIFY2(m_recorder->currentTime() - atPause < 0.5, qPrintable(QString::number(m_recorder->currentTime())));

    // Resume and stop with the play button, which shows the stop icon.
    m_pane->recordButton()->click();
    QCOMPARE(m_pane->recorderState(), 2);
    // The clock carries on from before the pause: 2.0 counts both stretches of recording together.
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->currentTime() >= 2.0, 20000);
    // Read just before the stop click, so the file can be a little longer than this value.
    const double recorded = m_recorder->currentTime();
    m_pane->playButton()->click();
    QCOMPARE(m_pane->recorderState(), 4);
    QVERIFY(!m_recorder->isRecording());
    checkIcons(rec, play, true, true);

    // The file is a whole PCM WAV file of the sine, as long as recorded
    // (the pause is not in it).
    const WavInfo wav = readWav(m_path);
    QVERIFY2(wav.valid, qPrintable(wav.problem));
    // Format code 1 is uncompressed PCM.
    QCOMPARE(wav.format, 1);
    QCOMPARE(wav.sampleRate, 22050);
    QCOMPARE(wav.bitsPerSample, 16);
    // The tolerance is smaller than the pause of at least 1.5 s, so a pause written into the file
    // would fail here.
    QVERIFY2(qAbs(wav.seconds - recorded) < 0.6,
        qPrintable(QStringLiteral("%1 s in the file, %2 s recorded").arg(wav.seconds).arg(recorded)));
    // About a quarter of the 16-bit range, which tells the sine from silence or faint noise.
    QVERIFY2(wav.peak > 8000, qPrintable(QString::number(wav.peak)));

    // The player reports the file's length; the slider spans it.
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->duration() > 1.5, 10000);
    QVERIFY(qAbs(m_recorder->duration() - wav.seconds) < 0.3);
    // The slider counts milliseconds: a length of 2.5 s gives a maximum of 2500.
    QTRY_COMPARE(m_pane->positionSlider()->maximum(), int(m_recorder->duration() * 1000));
    QCOMPARE(m_pane->positionSlider()->value(), 0);

    // Moving the slider while nothing plays does nothing.
    m_pane->positionSlider()->setValue(1000);
    // Checked without a wait: the slider must have been set back by the time setValue() returns.
    QCOMPARE(m_recorder->currentTime(), 0.0);
    QCOMPARE(m_pane->positionSlider()->value(), 0);

    // Play, pause, move, resume; the end rewinds to 0:00 with the play icon.
    m_pane->playButton()->click();
    QCOMPARE(m_pane->recorderState(), 5);
    checkIcons(rec, pause, true, true);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->currentTime() >= 0.3, 10000);
    m_pane->playButton()->click();
    QCOMPARE(m_pane->recorderState(), 6);
    checkIcons(rec, play, true, true);
    // Goes to 0.7 s before the end, so that resuming reaches the end soon. With a file of 2.5 s
    // the slider gets 1800 and the recorder must report about 1.8.
    m_pane->positionSlider()->setValue(int(wav.seconds * 1000) - 700);
    // Seeking may take a moment, so the position is polled and may be off by 50 ms.
    QTRY_VERIFY(qAbs(m_recorder->currentTime() - (wav.seconds - 0.7)) < 0.05);
    QCOMPARE(m_pane->timeLabel()->text(), SPURecorderWidget::timeText(wav.seconds - 0.7));
    m_pane->playButton()->click();
    QCOMPARE(m_pane->recorderState(), 5);
    // Nothing is clicked here; the end of the file alone must bring the pane from 5 back to 4.
    QTRY_COMPARE_WITH_TIMEOUT(m_pane->recorderState(), 4, 20000);
    QTRY_COMPARE(m_pane->timeLabel()->text(), QStringLiteral("0:00"));
    checkIcons(rec, play, true, true);
    QCOMPARE(m_recorder->currentTime(), 0.0);
}

// Each row is the caption of the button to press, and the test body branches on it.
void tst_Recorder::overwriteAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Zrušit keeps the recording") << "Zrušit";
    QTest::newRow("Přepsat records anew") << "Přepsat";
}

void tst_Recorder::overwriteAsksFirst()
{
    QFETCH(QString, answer);
    // Leaves the pane in state 4 with about one second on disk, which is the condition for the
    // question to appear.
    recordFor(1.0);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();

    ModalAnswerer answerer;
    // The answer is prepared before the click, because the dialog opens and is answered while
    // click() is still running.
    answerer.clickButton(answer);
    m_pane->recordButton()->click();
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.title(), QStringLiteral("Diktafon"));
    QCOMPARE(answerer.text(), QStringLiteral("Chcete přepsat stávající záznam?"));
    QStringList buttons = answerer.buttonTexts();
    // Sorted, so that the order in which the platform arranges the buttons does not matter.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{ QStringLiteral("Přepsat"), QStringLiteral("Zrušit") }));
    QCOMPARE(answerer.buttonRole(QStringLiteral("Zrušit")), int(QMessageBox::RejectRole));
    QCOMPARE(answerer.buttonRole(QStringLiteral("Přepsat")), int(QMessageBox::AcceptRole));

    // Declining must leave the file byte for byte as it was, not just keep a file of the same
    // length.
    if (answer == QStringLiteral("Zrušit")) {
        QCOMPARE(m_pane->recorderState(), 4);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), first);
        return;
    }
    QCOMPARE(m_pane->recorderState(), 2);
    // Records about twice as long as the first time, so the size comparison at the end can tell
    // the new file from the old one.
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->currentTime() >= 2.0, 20000);
    m_pane->playButton()->click();
    QCOMPARE(m_pane->recorderState(), 4);
    const WavInfo wav = readWav(m_path);
    QVERIFY2(wav.valid, qPrintable(wav.problem));
    // 1.7 leaves 0.3 s of slack below the 2 s that the clock showed.
    QVERIFY2(wav.seconds > 1.7, qPrintable(QString::number(wav.seconds)));
    QVERIFY(QFileInfo(m_path).size() > first.size());
}

// Destroys the recorder in mid-recording while the pane still refers to it. The pane must notice
// and fall to state 0, and the file must be complete.
void tst_Recorder::destroyingWhileRecordingKeepsAWholeFile()
{
    m_pane->recordButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->currentTime() >= 1.0, 20000);
    // As when the next subtest opens: the recorder goes while it records.
    m_recorder.reset();
    QCOMPARE(m_pane->recorderState(), 0);
    // Read straight after the destructor with no wait, so the sizes in the header must have been
    // written before the destructor returned.
    const WavInfo wav = readWav(m_path);
    QVERIFY2(wav.valid, qPrintable(wav.problem));
    QVERIFY(wav.seconds >= 0.9);
}

KORVAN_TEST_MAIN(tst_Recorder)
#include "tst_recorder.moc"
