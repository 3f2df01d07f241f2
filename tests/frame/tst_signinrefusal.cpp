/*
 * Drives the real sign-in form against a profile file that exists but holds no usable data. The
 * test writes the damaged file where the examiner's name leads, submits the form and lets a helper
 * answer the message box. It then checks that one refusal was shown, that nobody is signed in, and
 * that the file still holds the same bytes. Settings and profiles are cleared before each row.
 */
#include "KorvanTestMain.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SPUApplication.h"
#include "SPUProbator.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

// Sign-ins the screen refuses for what lies on disk, not for what was typed.
class TestSignInRefusal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unreadableProfileIsRefusedNotReplaced_data();
    void unreadableProfileIsRefusedNotReplaced();

private:
    QLineEdit* field(const char* name) const { return m_window->findChild<QLineEdit*>(QLatin1String(name)); }
    MainWindow* m_window = nullptr;
};

void TestSignInRefusal::init()
{
    QSettings(QSettings::UserScope, QStringLiteral("Velmora University"), QStringLiteral("Korvan")).clear();
    QDir(spuApp->probatorsPath()).removeRecursively();
    m_window = new MainWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestSignInRefusal::cleanup()
{
    // The signed-in examiner is held by the application object, not the window, so it is logged
    // out while the window still exists.
    if (spuApp->probator())
        m_window->logout();
    delete m_window;
    m_window = nullptr;
}

void TestSignInRefusal::unreadableProfileIsRefusedNotReplaced_data()
{
    QTest::addColumn<QByteArray>("content");
    // A file of zero length still exists, which differs from a name that has no profile yet.
    QTest::newRow("emptied") << QByteArray();
    QTest::newRow("cut short") << QByteArray("{\"guid\": \"a");
}

void TestSignInRefusal::unreadableProfileIsRefusedNotReplaced()
{
    QFETCH(QByteArray, content);
    const QString entry = QStringLiteral("Jana Nováková");
    // The path comes from the capitalised name while the form gets it in lower case, so the
    // refusal appears only if both spellings lead to one profile.
    const QString guid = SPUProbator::examinerGuid(SPUProbator::examinerKey(entry));
    const QString path = SPUProbator::profilePath(spuApp->probatorsPath(), guid);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    field("lineEditUserName")->setText(QStringLiteral("jana nováková"));
    field("lineEditPassword")->setText(QStringLiteral("cizí heslo"));
    // Every box is answered, so an offer to create a profile would be taken.
    ModalAnswerer answerer;
    answerer.setRepeating(true);
    answerer.handle([](QWidget* shown) {
        if (auto* box = qobject_cast<QMessageBox*>(shown))
            box->buttons().constLast()->click();
    });
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("pushButtonLogin")), Qt::LeftButton);
    // A second box, such as an offer to create a profile, would raise this count to 2.
    QCOMPARE(answerer.answerCount(), 1);
    QVERIFY2(answerer.text().contains(QStringLiteral("nelze jej přečíst")), qPrintable(answerer.text()));
    QVERIFY(answerer.text().contains(QStringLiteral("Jana Nováková")));
    QCOMPARE(answerer.buttonTexts(), QStringList{ QStringLiteral("OK") });
    QCOMPARE(answerer.parentWidget(), m_window);
    QCOMPARE(spuApp->probator(), nullptr);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::LoginPage));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

KORVAN_TEST_MAIN(TestSignInRefusal)
#include "tst_signinrefusal.moc"
