#include "KorvanTestMain.h"
#include "SPUAudioInputs.h"

// The recording inputs offered in the menu: the sound system's plug-ins are
// left out, every card appears once under the name a person reads.
class TestAudioInputs : public QObject
{
    Q_OBJECT

private slots:
    void select_data();
    void select();
    void nameOfFindsTheInputShown();
};

void TestAudioInputs::select_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addColumn<QStringList>("expectedDescriptions");

    const QStringList plugins{ QStringLiteral("default:"), QStringLiteral("pulseaudio:"), QStringLiteral("alsa:null"),
        QStringLiteral("alsa:samplerate"), QStringLiteral("alsa:pulse"), QStringLiteral("alsa:upmix") };
    const QStringList pluginTexts{ QStringLiteral("System default device"), QStringLiteral("PulseAudio device."),
        QStringLiteral("Discard all samples (playback) or generate zero samples (capture)"),
        QStringLiteral("Rate Converter Plugin Using Samplerate Library"), QStringLiteral("PulseAudio Sound Server"),
        QStringLiteral("Plugin for channel upmix (4,6,8)") };
    const QString systemDefault = QStringLiteral("Výchozí vstup systému");

    QTest::newRow("plug-ins only") << plugins << pluginTexts << QStringList{ QStringLiteral("default:") }
                                   << QStringList{ systemDefault };

    QTest::newRow("a card with several devices")
        << plugins
            + QStringList{ QStringLiteral("alsa:hw:CARD=PCH,DEV=0"), QStringLiteral("alsa:plughw:CARD=PCH,DEV=0"),
                  QStringLiteral("alsa:sysdefault:CARD=PCH"), QStringLiteral("alsa:dsnoop:CARD=PCH,DEV=0") }
        << pluginTexts
            + QStringList{ QStringLiteral("HDA Intel PCH, ALC3246 Analog\nDirect hardware device"),
                  QStringLiteral("HDA Intel PCH, ALC3246 Analog\nHardware device with all software conversions"),
                  QStringLiteral("HDA Intel PCH, ALC3246 Analog\nDefault Audio Device"),
                  QStringLiteral("HDA Intel PCH, ALC3246 Analog\nDirect sample snooping device") }
        << QStringList{ QStringLiteral("default:"), QStringLiteral("alsa:sysdefault:CARD=PCH") }
        << QStringList{ systemDefault, QStringLiteral("HDA Intel PCH, ALC3246 Analog") };

    QTest::newRow("a card without its default device")
        << QStringList{ QStringLiteral("default:"), QStringLiteral("alsa:plughw:CARD=Mic,DEV=0") }
        << QStringList{ QStringLiteral("System default device"),
               QStringLiteral("USB PnP Sound Device, USB Audio\nHardware device with all software conversions") }
        << QStringList{ QStringLiteral("default:"), QStringLiteral("alsa:plughw:CARD=Mic,DEV=0") }
        << QStringList{ systemDefault, QStringLiteral("USB PnP Sound Device, USB Audio") };

    QTest::newRow("two cards of one make")
        << QStringList{ QStringLiteral("alsa:sysdefault:CARD=Device"), QStringLiteral("alsa:sysdefault:CARD=Device_1") }
        << QStringList{ QStringLiteral("USB PnP Sound Device\nDefault Audio Device"),
               QStringLiteral("USB PnP Sound Device\nDefault Audio Device") }
        << QStringList{ QStringLiteral("alsa:sysdefault:CARD=Device"), QStringLiteral("alsa:sysdefault:CARD=Device_1") }
        << QStringList{ QStringLiteral("USB PnP Sound Device"), QStringLiteral("USB PnP Sound Device (Device_1)") };

    const QStringList windows{ QStringLiteral("Mikrofon (Realtek High Definition Audio)"),
        QStringLiteral("Line In (USB Audio)") };
    QTest::newRow("devices listed by themselves") << windows << windows << windows << windows;
    QTest::newRow("no input") << QStringList() << QStringList() << QStringList() << QStringList();
}

void TestAudioInputs::select()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, descriptions);
    QFETCH(QStringList, expectedNames);
    QFETCH(QStringList, expectedDescriptions);

    QStringList gotNames;
    QStringList gotDescriptions;
    for (const SPUAudioInputs::Input& input : SPUAudioInputs::select(names, descriptions)) {
        gotNames << input.name;
        gotDescriptions << input.description;
    }
    QCOMPARE(gotNames, expectedNames);
    QCOMPARE(gotDescriptions, expectedDescriptions);
}

void TestAudioInputs::nameOfFindsTheInputShown()
{
    const QList<SPUAudioInputs::Input> inputs
        = SPUAudioInputs::select({ QStringLiteral("default:"), QStringLiteral("alsa:sysdefault:CARD=PCH") },
            { QStringLiteral("System default device"), QStringLiteral("HDA Intel PCH\nDefault Audio Device") });
    QCOMPARE(
        SPUAudioInputs::nameOf(inputs, QStringLiteral("HDA Intel PCH")), QStringLiteral("alsa:sysdefault:CARD=PCH"));
    QCOMPARE(SPUAudioInputs::nameOf(inputs, QStringLiteral("Výchozí vstup systému")), QStringLiteral("default:"));
    QCOMPARE(SPUAudioInputs::nameOf(inputs, QStringLiteral("System default device")), QString());
}

KORVAN_TEST_MAIN(TestAudioInputs)
#include "tst_audioinputs.moc"
