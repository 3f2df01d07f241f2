/*
 * Checks the ground the program stands on before any real work: where its folders and settings
 * live, which conditions the startup checks accept, how the startup message boxes look, and
 * whether the built-in images, fonts and translation can be loaded. Most checks ask the running
 * application object or static startup functions directly; one starts a separate probe process, so
 * that identity can be tested under another executable name. The settings tests share one stored
 * settings file, so each sets up the state it relies on. The table-driven tests get their rows
 * from the function of the same name ending in _data.
 */
#include "KorvanTestMain.h"
#include "ModalAnswerer.h"
#include "SPUApplication.h"
#include "SPUStartup.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void foldersDerivedFromTheDataFolder();
    void renamedExecutableKeepsTheData();
    void temporaryFolderExists();
    void settingsDefaultToEmpty();
    void audioInputIsStored();
    void freeSpaceBoundary_data();
    void freeSpaceBoundary();
    void dataFolderUsability();
    void startupBoxes_data();
    void startupBoxes();
    void resourcesAreWhereTheProgramLooks_data();
    void resourcesAreWhereTheProgramLooks();
    void fontsAndTranslationRegister();
};

void TestApplication::foldersDerivedFromTheDataFolder()
{
    const QString data = dataFolderPath();
    // The expected folder is built from the platform's generic data location plus a fixed name,
    // not from the application-specific location, which would follow the application's name.
    QCOMPARE(data, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Korvan"));
    QCOMPARE(spuApp->testsPath(), data + QStringLiteral("/tests"));
    QCOMPARE(spuApp->probatorsPath(), data + QStringLiteral("/probators"));
    QCOMPARE(spuApp->subtestsPath(), data + QStringLiteral("/Subtests"));
    QVERIFY(spuApp->testManager());
    QVERIFY(spuApp->mediaPlayer());
    // No examiner record is set on a freshly started application.
    QCOMPARE(spuApp->probator(), nullptr);
}

void TestApplication::renamedExecutableKeepsTheData()
{
    // A probe program whose file name is not "Korvan" builds the application
    // object: its folders and settings are those of this program all the same.
    QProcess probe;
    probe.start(QStringLiteral(KORVAN_BIN_DIR "/identityprobe"), QStringList());
    // The wait is limited to a minute, so a probe that hangs or cannot start fails here instead of
    // blocking the run.
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    // At least five lines are asked for, not exactly five, because output ending in a newline
    // gives an empty last element when split. On failure the message shows all lines joined by
    // bars.
    QVERIFY2(lines.size() >= 5, qPrintable(lines.join(QLatin1Char('|'))));
    const QString data = dataFolderPath();
    QCOMPARE(lines.at(0), QStringLiteral("Korvan"));
    QCOMPARE(lines.at(1), data + QStringLiteral("/tests"));
    QCOMPARE(lines.at(2), data + QStringLiteral("/probators"));
    QCOMPARE(lines.at(3), data + QStringLiteral("/Subtests"));
    // The probe's settings file must be the one that explicitly given organisation and program
    // names lead to, so the executable's own name has no part in it.
    QCOMPARE(lines.at(4),
        QSettings(QSettings::UserScope, QStringLiteral("Velmora University"), QStringLiteral("Korvan")).fileName());
}

void TestApplication::temporaryFolderExists()
{
    const QFileInfo temp(spuApp->tempPath());
    QVERIFY(temp.isDir());
    QVERIFY(temp.fileName().startsWith(QStringLiteral("Korvan-")));
    // absolutePath() of a folder is its parent, so this compares the parent with the system's
    // temporary folder and not the folder itself.
    QCOMPARE(temp.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
}

void TestApplication::settingsDefaultToEmpty()
{
    // Entries left by earlier tests or runs would hide the defaults, so the store is emptied
    // first. The temporary object is destroyed at the end of the statement, which writes the
    // change out before the reads below.
    QSettings(QSettings::UserScope, QStringLiteral("Velmora University"), QStringLiteral("Korvan")).clear();
    QCOMPARE(SPUApplication::audioInput(), QString());
    QCOMPARE(SPUApplication::lastProbatorName(), QString());
    // Nothing is written for a missing examiner.
    SPUApplication::saveLastProbator(nullptr);
    QSettings settings(QSettings::UserScope, QStringLiteral("Velmora University"), QStringLiteral("Korvan"));
    QVERIFY(!settings.contains(QStringLiteral("Probator")));
}

void TestApplication::audioInputIsStored()
{
    SPUApplication::setAudioInput(QStringLiteral("Mikrofon (USB Audio)"));
    QCOMPARE(SPUApplication::audioInput(), QStringLiteral("Mikrofon (USB Audio)"));
    const QSettings settings(QSettings::UserScope, QStringLiteral("Velmora University"), QStringLiteral("Korvan"));
    // Reading through a separate QSettings object proves the key and the place of storage, which
    // the getter alone would not: it could agree with the setter on a wrong key.
    QCOMPARE(settings.value(QStringLiteral("AudioInput")).toString(), QStringLiteral("Mikrofon (USB Audio)"));
    QVERIFY(QFileInfo(settings.fileName())
                .absoluteFilePath()
                .startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    // Storing an empty name takes the device back out of use, and it leaves no device name behind
    // for later tests.
    SPUApplication::setAudioInput(QString());
    QCOMPARE(SPUApplication::audioInput(), QString());
}

void TestApplication::freeSpaceBoundary_data()
{
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("enough");
    // The limit itself counts as enough: 50 × 1024 × 1024 = 52428800, and one byte less is
    // refused.
    QTest::newRow("exactly 50 MiB") << true << qint64(52428800) << true;
    QTest::newRow("one byte less") << true << qint64(52428799) << false;
    // Starting with qint64(1) makes the whole product 64-bit; 100 GiB is 107374182400 bytes, which
    // would overflow an int.
    QTest::newRow("plenty") << true << qint64(1) * 1024 * 1024 * 1024 * 100 << true;
    QTest::newRow("nothing") << true << qint64(0) << false;
    // 1 GiB is far above the limit, yet the answer is no, because a byte count from a storage that
    // is not valid does not count.
    QTest::newRow("unknown storage") << false << qint64(1) * 1024 * 1024 * 1024 << false;
}

void TestApplication::freeSpaceBoundary()
{
    QFETCH(bool, valid);
    QFETCH(qint64, bytes);
    QFETCH(bool, enough);
    QCOMPARE(SPUStartup::hasEnoughFreeSpace(valid, bytes), enough);
}

void TestApplication::dataFolderUsability()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(SPUStartup::isUsableDataFolder(dir.path()));
    // Qt takes an empty path for the current folder in QDir, so an empty data path needs its own
    // refusal.
    QVERIFY(!SPUStartup::isUsableDataFolder(QString()));
    QVERIFY(!SPUStartup::isUsableDataFolder(dir.filePath(QStringLiteral("missing"))));
    QFile file(dir.filePath(QStringLiteral("plain-file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The file exists and could be opened for writing, so only the test for being a folder can
    // turn it down.
    QVERIFY(!SPUStartup::isUsableDataFolder(file.fileName()));
}

void TestApplication::startupBoxes_data()
{
    QTest::addColumn<bool>("critical");
    QTest::addColumn<QString>("text");
    QTest::newRow("another copy") << true
                                  << QStringLiteral("Aplikace je již spuštěna. Aplikaci nelze spustit vícekrát.");
    QTest::newRow("data folder") << true
                                 << QStringLiteral(
                                        "Do datové složky aplikace nelze zapisovat.\n\nAplikaci nyní nelze spustit.");
    QTest::newRow("free space") << true
                                << QStringLiteral("Na disku není dostatek volného místa. Je potřeba alespoň 50 MB "
                                                  "volno.\n\nAplikaci nyní nelze spustit.");
    QTest::newRow("old windows") << false
                                 << QStringLiteral("Verze Vašeho systému Windows není s aplikací kompatibilní, je "
                                                   "potřeba verze Windows Vista a novější.\n\nNěkteré její funkce "
                                                   "nebudou fungovat správně.");
}

void TestApplication::startupBoxes()
{
    QFETCH(bool, critical);
    QFETCH(QString, text);
    const QStringList shown = { SPUStartup::anotherCopyRunningText(), SPUStartup::dataFolderNotWritableText(),
        SPUStartup::notEnoughSpaceText(), SPUStartup::oldWindowsText() };
    // Ties the literal in the row to the program's own texts: a changed wording fails here, before
    // any box is opened.
    QVERIFY(shown.contains(text));

    ModalAnswerer answerer;
    // The answer is arranged before the box is opened, because a modal box holds up this function
    // until somebody closes it.
    answerer.clickButton(QStringLiteral("OK"));
    SPUStartup::showStartupBox(critical, text);
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.title(), QStringLiteral("Korvan"));
    QCOMPARE(answerer.text(), text);
    QCOMPARE(answerer.icon(), int(critical ? QMessageBox::Critical : QMessageBox::Warning));
    QCOMPARE(answerer.buttonTexts(), QStringList{ QStringLiteral("OK") });
    // These boxes appear before there is a main window, so they must manage without a parent.
    QCOMPARE(answerer.parentWidget(), nullptr);
    QVERIFY(answerer.wasModal());
    QVERIFY(answerer.windowFlags().testFlag(Qt::Dialog));
    QVERIFY(answerer.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
}

void TestApplication::resourcesAreWhereTheProgramLooks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    const QSize circle(130, 260), quest(45, 90), cell(25, 50), speaker(19, 19);
    // The file name is put together from the colour: "purple" gives circle_big_purple_inone.png.
    // addRow is used because the row name is formatted too.
    for (const char* colour : { "purple", "red", "yellow", "green", "blue" })
        QTest::addRow("circle %s", colour)
            << QStringLiteral("circle_big_%1_inone.png").arg(QLatin1String(colour)) << circle;
    for (const char* name : { "quest_purple.png", "quest_yellow.png", "quest_green.png", "quest_purple_menu.png" })
        QTest::newRow(name) << QString::fromLatin1(name) << quest;
    for (const char* name : { "icn_prot.png", "icn_info.png", "btn_trash.png", "icn_triangle.png",
             "icn_triangle_pressed.png", "icn_triangle_disabled.png" })
        QTest::newRow(name) << QString::fromLatin1(name) << cell;
    for (const char* name : { "sound_purple.png", "sound_yellow.png", "sound_green.png" })
        QTest::newRow(name) << QString::fromLatin1(name) << speaker;
    QTest::newRow("navbar logo") << QStringLiteral("logo_spu_navbar.png") << QSize(96, 25);
    // Images whose size no layout depends on.
    for (const char* name : { "dot_red.png", "dot_yellow.png", "dot_green.png", "dot_blue.png", "icn_rec.png",
             "icn_pause.png", "icn_play.png", "icn_stop.png", "pdf.png", "pdfg.png", "logo_spu.png", "logo_ombril.png",
             "logo_eu.png", "icon_app.ico" })
        QTest::newRow(name) << QString::fromLatin1(name) << QSize();
}

void TestApplication::resourcesAreWhereTheProgramLooks()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QImage image(QStringLiteral(":/Images/Images/") + name);
    // A null image means either that the resource is not at this path or that its format could not
    // be decoded; the name in the message tells which row it was.
    QVERIFY2(!image.isNull(), qPrintable(name));
    // A default QSize() is -1 × -1 and so not valid, which is how the rows without a fixed size
    // skip the comparison.
    if (size.isValid())
        QCOMPARE(image.size(), size);
}

void TestApplication::fontsAndTranslationRegister()
{
    QVERIFY(QFile::exists(QStringLiteral(":/html/Html/license.html")));
    // Registration has to come before the lookups below, since the font database knows a bundled
    // family only once its files have been added.
    SPUStartup::registerFonts();
    QVERIFY(QFontDatabase().families().contains(QStringLiteral("Open Sans")));
    const QStringList styles = QFontDatabase().styles(QStringLiteral("Open Sans"));
    // Counting the styles notices when single font files fail to register, which the family name
    // alone would not show, as one file is enough for that.
    QVERIFY2(styles.size() >= 10, qPrintable(styles.join(QLatin1Char(','))));

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Translations/Translations/qtbase_cs.qm")));
    QVERIFY(!translator.isEmpty());
}

KORVAN_TEST_MAIN(TestApplication)
#include "tst_application.moc"
