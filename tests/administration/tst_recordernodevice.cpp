// The recorder pane when there is nothing to record from: the test runs
// without any sound server, so the platform reports no input device.

#include "KorvanTestMain.h"
#include "ModalAnswerer.h"
#include "SPUApplication.h"
#include "SPUAudioRecorder.h"
#include "SPURecorderWidget.h"

#include <QAudioRecorder>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <memory>

namespace {

// Expected when there was no recording before; a failed attempt to overwrite one is reported with
// the other text.
const QString noDevice
    = QStringLiteral("Při nahrávání došlo k chybě, pravděpodobně není dostupné žádné nahrávací zařízení.");
const QString overwriteFailed = QStringLiteral("Chyba při nahrávání. Zkontrolujte nastavení zvukových zařízení.");

// One second of silence as a PCM WAV file.
QByteArray silentWav()
{
    // The type matters: the stream writes as many bytes as the type has, and the header needs four
    // for the rate.
    const quint32 rate = 22050;
    // Two bytes for each mono sample: 44100 bytes for one second.
    const quint32 dataSize = rate * 2;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, while WAV fields are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    // writeRawData() puts down the bare bytes; the stream operator would add a length in front of
    // the text.
    out.writeRawData("RIFF", 4);
    // 36 is the rest of the 44-byte header after its first 8 bytes, so the field holds 36 + 44100
    // = 44136.
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    // In order: size of the fmt chunk, PCM, one channel, sample rate, bytes per second (44100),
    // bytes per frame, bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    // Zero is the silent level of signed 16-bit samples. The whole file has 44 + 44100 = 44144
    // bytes.
    return bytes + QByteArray(int(dataSize), '\0');
}

} // namespace

// Where a recording has to exist, the test writes silentWav() to m_path, since nothing can be
// recorded here. The pane then treats that file like one of its own recordings.
class tst_RecorderNoDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paneLayout();
    void timeText_data();
    void timeText();
    void withoutRecorder();
    void containerAndCodec_data();
    void containerAndCodec();
    void recordingWithoutInputWarns_data();
    void recordingWithoutInputWarns();
    void overwritingWithoutInputKeepsTheRecording();

private:
    QString m_path;
    // The pane works with a plain pointer to the recorder, which the test owns and destroys after
    // the pane.
    std::unique_ptr<SPURecorderWidget> m_pane;
    std::unique_ptr<SPUAudioRecorder> m_recorder;
};

void tst_RecorderNoDevice::initTestCase()
{
    const QString folder = spuApp->testsPath() + QStringLiteral("/5D1E2F30-4A5B-4C6D-8E9F-0A1B2C3D4E5F");
    QVERIFY(QDir().mkpath(folder));
    m_path = folder + QStringLiteral("/12.wav");
}

// Brings back the starting point for each test: no file, no chosen input and a pane in state 1.
void tst_RecorderNoDevice::init()
{
    QFile::remove(m_path);
    // The input is an application-wide setting, and one test sets a device name; without this line
    // that name would reach the tests after it.
    SPUApplication::setAudioInput(QString());
    m_pane = std::make_unique<SPURecorderWidget>();
    m_recorder = std::make_unique<SPUAudioRecorder>(QUrl::fromLocalFile(m_path));
    m_pane->setRecorder(m_recorder.get());
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
}

void tst_RecorderNoDevice::cleanup()
{
    m_pane.reset();
    m_recorder.reset();
    // Looked for after the recorder is gone, so a file set aside during a failed overwrite must
    // have been moved back or removed by then.
    QVERIFY(!QFile::exists(m_path + QStringLiteral(".previous")));
}

// Uses a pane of its own that is never shown, so size() is still what the constructor set and no
// window manager has changed it.
void tst_RecorderNoDevice::paneLayout()
{
    SPURecorderWidget pane;
    QCOMPARE(pane.size(), QSize(1024, 56));
    QCOMPARE(pane.minimumSize(), QSize(800, 56));
    QCOMPARE(pane.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(pane.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QVERIFY(pane.autoFillBackground());
    auto* grid = qobject_cast<QGridLayout*>(pane.layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 0);
    QCOMPARE(grid->contentsMargins(), QMargins());
    // The controls sit in a row layout nested in cell (0, 0) of the grid; the separating line
    // takes the cell below it.
    auto* row = qobject_cast<QHBoxLayout*>(grid->itemAtPosition(0, 0)->layout());
    QVERIFY(row);
    QCOMPARE(row->spacing(), 12);
    QCOMPARE(row->contentsMargins(), QMargins(12, 0, 12, 0));
    QCOMPARE(row->itemAt(0)->widget(), pane.recordButton());
    QCOMPARE(row->itemAt(1)->widget(), pane.playButton());
    QCOMPARE(row->itemAt(2)->widget(), pane.timeLabel());
    QCOMPARE(row->itemAt(3)->widget(), pane.positionSlider());
    QCOMPARE(pane.recordButton()->iconSize(), QSize(24, 16));
    QCOMPARE(pane.playButton()->iconSize(), QSize(24, 16));
    QCOMPARE(pane.timeLabel()->text(), QStringLiteral("0:00"));
    QCOMPARE(pane.timeLabel()->font().pointSize(), 10);
    QCOMPARE(pane.timeLabel()->alignment(), Qt::AlignCenter);
    QCOMPARE(pane.timeLabel()->margin(), 8);
    QCOMPARE(pane.positionSlider()->orientation(), Qt::Horizontal);
    // Without tracking, dragging the handle changes the value when it is let go, not at every step
    // on the way.
    QVERIFY(!pane.positionSlider()->hasTracking());
    auto* line = qobject_cast<QFrame*>(grid->itemAtPosition(1, 0)->widget());
    QVERIFY(line);
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QCOMPARE(line->frameShadow(), QFrame::Sunken);
    // Checks each colour group by itself, because a colour set for one group leaves the others
    // unchanged.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        QCOMPARE(line->palette().color(group, QPalette::Dark), QColor(85, 0, 127));
}

void tst_RecorderNoDevice::timeText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // Plain literals fit the QString column because QTestData turns a const char* into a QString.
    QTest::newRow("zero") << 0.0 << "0:00";
    QTest::newRow("fraction dropped") << 5.9 << "0:05";
    QTest::newRow("a minute") << 65.0 << "1:05";
    QTest::newRow("ten minutes") << 600.0 << "10:00";
    // 3725 = 62 * 60 + 5, so the minutes pass 59 and no hours appear.
    QTest::newRow("past an hour: minutes go on") << 3725.0 << "62:05";
    // -1 is what the recorder gives as duration when there is no recording.
    QTest::newRow("no length") << -1.0 << "0:00";
}

void tst_RecorderNoDevice::timeText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(SPURecorderWidget::timeText(seconds), text);
}

// Without a recorder the pane offers recording but does nothing.
void tst_RecorderNoDevice::withoutRecorder()
{
    // Takes away the recorder that init() set; m_recorder still exists and is handed back at the
    // end.
    m_pane->setRecorder(nullptr);
    QCOMPARE(m_pane->recorderState(), 0);
    QVERIFY(m_pane->recordButton()->isEnabled());
    QVERIFY(!m_pane->playButton()->isEnabled());
    QVERIFY(!m_pane->positionSlider()->isEnabled());
    ModalAnswerer answerer;
    // Ready for a dialog that should not come; if one did, it would be closed and answered() would
    // give it away.
    answerer.clickButton(QStringLiteral("OK"));
    m_pane->recordButton()->click();
    QVERIFY(!answerer.answered());
    QVERIFY(!QFileInfo::exists(m_path));

    // A recorder that goes away is noticed; the previous one is only let go.
    QFile file(m_path);
    // The file is written before the recorder is made, so the pane finds a recording and goes
    // straight to state 4.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(silentWav());
    file.close();
    // Created with plain new because the test deletes it itself while the pane still holds it.
    auto* recorder = new SPUAudioRecorder(QUrl::fromLocalFile(m_path));
    m_pane->setRecorder(recorder);
    QCOMPARE(m_pane->recorderState(), 4);
    QVERIFY(m_pane->playButton()->isEnabled());
    delete recorder;
    // No setRecorder() call comes in between: the pane must learn of the deletion by itself.
    QCOMPARE(m_pane->recorderState(), 0);
    QVERIFY(!m_pane->playButton()->isEnabled());
    // m_recorder uses the same path, so the file has to go before it is set again, or the pane
    // would show state 4 instead of 1.
    QVERIFY(QFile::remove(m_path));
    m_pane->setRecorder(m_recorder.get());
    QCOMPARE(m_pane->recorderState(), 1);
}

// Each row gives the offered containers and codecs, then the pair that must be chosen. WAV with
// raw PCM is preferred, and otherwise the first entry of a list is taken.
void tst_RecorderNoDevice::containerAndCodec_data()
{
    QTest::addColumn<QStringList>("containers");
    QTest::addColumn<QStringList>("codecs");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("codec");

    // What the platform's back end offers: 3GPP first, WAV further down.
    QAudioRecorder platform;
    QTest::newRow("the platform's lists")
        << platform.supportedContainers() << platform.supportedAudioCodecs() << "audio/x-wav"
        << "audio/x-raw";
    // WAV is found although it comes second; with no raw PCM among the codecs, the first one is
    // used.
    QTest::newRow("WAV without raw PCM: the first codec")
        << QStringList{ "audio/ogg", "audio/x-wav" } << QStringList{ "audio/x-flac", "audio/x-alaw" } << "audio/x-wav"
        << "audio/x-flac";
    // Raw PCM is offered here but must not be chosen: it is preferred together with WAV only, and
    // the container is 3GPP.
    QTest::newRow("no WAV: the first of each")
        << QStringList{ "video/quicktime, variant=(string)3gpp", "audio/ogg" }
        << QStringList{ "audio/x-vorbis", "audio/x-raw" } << "video/quicktime, variant=(string)3gpp"
        << "audio/x-vorbis";
    // Empty lists must give empty strings and not reach for a first element.
    QTest::newRow("nothing offered") << QStringList() << QStringList() << QString() << QString();
}

void tst_RecorderNoDevice::containerAndCodec()
{
    QFETCH(QStringList, containers);
    QFETCH(QStringList, codecs);
    QFETCH(QString, container);
    QFETCH(QString, codec);
    QCOMPARE(SPUAudioRecorder::chooseContainer(containers), container);
    // The codec depends on the container, so the result of the first choice goes into the second.
    QCOMPARE(SPUAudioRecorder::chooseCodec(codecs, SPUAudioRecorder::chooseContainer(containers)), codec);
}

// An empty setting and the name of an absent device must end in the same warning.
void tst_RecorderNoDevice::recordingWithoutInputWarns_data()
{
    QTest::addColumn<QString>("configured");
    QTest::newRow("no input chosen") << QString();
    QTest::newRow("a chosen input that is gone") << "USB mikrofon (odpojený)";
}

void tst_RecorderNoDevice::recordingWithoutInputWarns()
{
    QFETCH(QString, configured);
    // init() has built the recorder with an empty setting; the row's value replaces it before the
    // click.
    SPUApplication::setAudioInput(configured);
    QCOMPARE(m_pane->recorderState(), 1);

    // Prepared before the click, since the warning is shown and answered inside click().
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("OK"));
    m_pane->recordButton()->click();
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.title(), QStringLiteral("Diktafon"));
    QCOMPARE(answerer.text(), noDevice);
    QCOMPARE(answerer.icon(), int(QMessageBox::Warning));
    QCOMPARE(answerer.buttonTexts().size(), 1);

    // The failed attempt must leave no trace: no file, not even an empty one, since a file at this
    // path would count as a recording.
    QCOMPARE(m_pane->recorderState(), 1);
    QVERIFY(!m_recorder->isRecording());
    QVERIFY(!QFileInfo::exists(m_path));
    QVERIFY(!m_pane->playButton()->isEnabled());
    // Asking again gives the same answer, and still no crash.
    answerer.clickButton(QStringLiteral("OK"));
    m_pane->recordButton()->click();
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.text(), noDevice);
}

// One click brings two dialogs, the question and then the failure. The old recording must survive
// although the user agreed to overwrite it.
void tst_RecorderNoDevice::overwritingWithoutInputKeepsTheRecording()
{
    const QByteArray recording = silentWav();
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Compares the number of bytes written, so a short write fails here and not as a puzzling
    // difference at the end.
    QCOMPARE(file.write(recording), qint64(recording.size()));
    file.close();
    // The file appeared after the pane had looked for one, so the pane has to be told to look
    // again before it reaches state 4.
    m_pane->updateUI();
    QCOMPARE(m_pane->recorderState(), 4);

    // "Přepsat", then the warning that recording failed.
    QStringList texts;
    ModalAnswerer answerer;
    // Stays active after the first dialog, because the warning follows the question within the
    // same click.
    answerer.setRepeating(true);
    // The handler adds to texts by reference. The list is declared before the answerer and
    // therefore outlives it.
    answerer.handle([&texts](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // On failure this returns from the lambda alone; the comparison of texts after the click
        // then fails as well.
        QVERIFY(box);
        texts << box->text();
        for (QAbstractButton* button : box->buttons()) {
            // Button captions may carry a mnemonic mark: "&OK" becomes "OK". text() returns a
            // copy, so the button keeps its caption.
            const QString text = button->text().remove(QLatin1Char('&'));
            // OK is pressed only when two texts have been collected, that is on the second dialog.
            if (text == QStringLiteral("Přepsat") || (texts.size() == 2 && text == QLatin1String("OK"))) {
                button->click();
                return;
            }
        }
    });
    m_pane->recordButton()->click();
    // Compares the list as a whole, so a missing, additional or swapped dialog fails.
    QCOMPARE(texts, (QStringList{ QStringLiteral("Chcete přepsat stávající záznam?"), overwriteFailed }));

    // The recording made before is still there, whole.
    QCOMPARE(m_pane->recorderState(), 4);
    // Reads the file again from disk and compares every byte, so a file merely replaced by one of
    // equal size would not pass.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), recording);
}

KORVAN_TEST_MAIN(tst_RecorderNoDevice)
#include "tst_recordernodevice.moc"
