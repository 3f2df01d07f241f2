#include "KorvanTestMain.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

// "--version" and "--help" are answered by the real executable before any
// window or application object exists: they must work without a display and
// leave no data folder behind.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutWindow_data();
    void answersWithoutWindow();
};

void TestCommandLine::answersWithoutWindow_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--version") << QStringLiteral("--version") << QStringLiteral("Korvan 1.8.3\n");
    QTest::newRow("-v") << QStringLiteral("-v") << QStringLiteral("Korvan 1.8.3\n");
    QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("--version");
    QTest::newRow("-h") << QStringLiteral("-h") << QStringLiteral("Použití: korvan");
}

void TestCommandLine::answersWithoutWindow()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display of any kind: opening a window would fail the start.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));

    QProcess korvan;
    korvan.setProcessEnvironment(env);
    korvan.start(QStringLiteral(KORVAN_BIN_DIR "/Korvan"), { option });
    QVERIFY(korvan.waitForFinished(20000));
    QCOMPARE(korvan.exitStatus(), QProcess::NormalExit);
    QCOMPARE(korvan.exitCode(), 0);
    const QString out = QString::fromUtf8(korvan.readAllStandardOutput());
    QVERIFY2(out.contains(expected), qPrintable(out));
    QCOMPARE(QString::fromUtf8(korvan.readAllStandardError()), QString());
    QVERIFY(!QDir(home.path() + QStringLiteral("/data/Korvan")).exists());
}

KORVAN_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
