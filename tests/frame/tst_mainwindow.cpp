/*
 * Drives a real main window through its buttons, key presses and dialogs and checks what the
 * examiner would see: page, titles, button texts, colours and message boxes. Every test gets a
 * fresh window and emptied settings, profile and test folders from init(), and cleanup() signs out
 * and deletes the window, so tests can run in any order. The usual path is to sign in, add a test
 * with a given status through the application object, make it current, switch the page and
 * compare. The application object outlives the window and holds the signed-in examiner and the
 * test manager, so it is the state that could leak between tests. Modal questions run inside the
 * click or key press that causes them, so their answer has to be prepared beforehand.
 */
#include "KorvanTestMain.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SPUApplication.h"
#include "SPUColors.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTopBarWidget.h"
#include "SPUUtilities.h"
#include "UrlRecorder.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTcpServer>

// Qt Test calls the private slots by name: a slot ending in _data supplies the rows for the slot
// without that ending, and init() and cleanup() run around each row, not just around each
// function.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsOnTheSignInPage();
    void pageTable_data();
    void pageTable();
    void buttonsReachTheirSlotOnce_data();
    void buttonsReachTheirSlotOnce();
    void signInAsNewAndReturningExaminer();
    void refusedSignIns_data();
    void refusedSignIns();
    void documentsOpenFromTemporaryCopies();
    void protocolCopiesAreTimeStamped();
    void failedOpenShowsTheWarning();
    void failedWebpageShowsTheWarning();
    void closingOnTheOverviewSignsOut();
    void closingOnTheAdministrationAsksFirst();
    void menuFollowsTheExaminer();
    void aboutAndBack();

private:
    // The helpers find widgets by object name, and findChild returns null when no child has it.
    // The object names in the window's layout are therefore part of what these tests depend on,
    // and renaming a widget there means renaming it here.
    QPushButton* button(const char* name) const { return m_window->topBar()->findChild<QPushButton*>(name); }
    QString caption() const { return m_window->topBar()->findChild<QLabel*>("labelCaption")->text(); }
    QLineEdit* field(const char* name) const { return m_window->findChild<QLineEdit*>(name); }
    // With confirmNewProfile left at true, a name without a profile gets one; with false, no
    // button is set for the question about a new profile.
    void signIn(const QString& name, const QString& password, bool confirmNewProfile = true);
    SPUTest* addTest(int status, const QString& name);

    // Created in init() and deleted in cleanup(). It has no parent, so nothing else frees it.
    MainWindow* m_window = nullptr;
    // A member rather than a local of init(), because Qt keeps a bare pointer to the URL handler
    // for as long as it is registered.
    UrlRecorder m_urls;
};

void TestMainWindow::init()
{
    // Uploads go to a loopback port where nothing listens: they fail at once.
    {
        // Listening without naming a port lets the system pick a free one. The probe closes at the
        // end of this block, so the number stays in the environment variable while connections to
        // it are refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        qputenv("KORVAN_UPLOAD_BASE_URL",
            QStringLiteral("http://127.0.0.1:%1/korvan/api/test/").arg(probe.serverPort()).toUtf8());
    }
    // The settings remember the last examiner, whose name would otherwise already stand in the
    // name field; the sign-in test expects that field to be empty at the start.
    QSettings(QSettings::UserScope, QStringLiteral("Velmora University"), QStringLiteral("Korvan")).clear();
    // Profiles left by an earlier test would change the sign-in path: an existing name is not
    // asked about creating a profile and has to match its old password.
    QDir(spuApp->probatorsPath()).removeRecursively();
    QDir(spuApp->testsPath()).removeRecursively();
    m_window = new MainWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The recorder is shared by all tests, so its list is emptied before the counts in the
    // document tests can mean anything. From the next line on, file URLs opened through
    // QDesktopServices go to its "open" slot instead of a desktop application.
    m_urls.urls.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
}

void TestMainWindow::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Logging out goes through the window, so it has to come before the delete. Tests that already
    // signed out, for example by closing the window on the overview, skip it.
    if (spuApp->probator())
        m_window->logout();
    delete m_window;
    m_window = nullptr;
}

// Fills in the form and clicks the button as a user would. It does not check the outcome; callers
// compare the page or the examiner where it matters.
void TestMainWindow::signIn(const QString& name, const QString& password, bool confirmNewProfile)
{
    field("lineEditUserName")->setText(name);
    field("lineEditPassword")->setText(password);
    ModalAnswerer answerer;
    // The profile is looked up before the click, because the question comes up inside the click
    // and would wait there for an answer. For an existing profile no button is prepared, as no
    // question is expected.
    if (confirmNewProfile && !SPUProbator::profileExists(name))
        answerer.clickButton(QStringLiteral("Vytvořit profil"));
    QTest::mouseClick(m_window->findChild<QPushButton*>("pushButtonLogin"), Qt::LeftButton);
}

// Needs a signed-in examiner, since the test is created for spuApp->probator(). Name and status
// are set before the manager receives it, and the returned pointer is used by the callers while
// that examiner stays signed in.
SPUTest* TestMainWindow::addTest(int status, const QString& name)
{
    auto* test = new SPUTest(spuApp->probator(), nullptr);
    test->setName(name);
    test->setStatus(status);
    spuApp->testManager()->addTest(test);
    return test;
}

void TestMainWindow::startsOnTheSignInPage()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(m_window->pages()->count(), 5);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::LoginPage));
    const char* classes[]
        = { "SPULoginWidget", "SPUOverViewWidget", "SPUEditTestWidget", "SPUProtocolWidget", "SPUAboutWidget" };
    // The order matters beyond this test: page numbers are indexes into this stack, so
    // changeWidget(2) has to show the third class listed here. QCOMPARE compares C strings by
    // content, not by address.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(m_window->pages()->widget(i)->metaObject()->className(), classes[i]);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Korvan - Přihlášení"));
    QCOMPARE(caption(), QStringLiteral("Přihlášení"));
    QCOMPARE(m_window->menuWidget(), m_window->topBar());
    QCOMPARE(m_window->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(!m_window->windowIcon().isNull());
    QCOMPARE(m_window->centralWidget()->layout()->contentsMargins(), QMargins(0, 12, 0, 0));
}

void TestMainWindow::pageTable_data()
{
    // Each row gives the input, a page and the status of the current test, followed by the
    // expected look of the top bar. Statuses 0 to 4 run from new through ongoing, to check and
    // closed to sent.
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("status"); // -1: no current test
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("left"); // null: no left button
    QTest::addColumn<QString>("right"); // null: no right button
    QTest::addColumn<QColor>("leftColor");
    QTest::addColumn<QColor>("rightColor");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<QColor>("line");
    QTest::addColumn<int>("width");
    const QString n = QStringLiteral("Eva Malá");
    // An invalid colour for rows without the button in question. It is not compared, since
    // pageTable() looks at text and colour just for buttons that should be visible.
    const QColor none;
    QTest::newRow("sign-in") << 0 << -1 << QStringLiteral("Přihlášení") << QString() << QString() << none << none
                             << true << SPUColors::purple() << 1;
    // The test signs in as "jan novák" in small letters, so this title also checks that the name
    // is shown capitalised.
    QTest::newRow("overview") << 1 << -1 << QStringLiteral("Jan Novák - Přehled testů") << QString()
                              << QStringLiteral("Odhlásit se") << none << SPUColors::purple() << true
                              << SPUColors::purple() << 1;
    QTest::newRow("new test") << 2 << 0 << n + QStringLiteral(" - Administrace") << QStringLiteral("")
                              << QStringLiteral("") << SPUColors::red() << SPUColors::green() << false
                              << SPUColors::purple() << 1;
    QTest::newRow("ongoing") << 2 << 1 << n + QStringLiteral(" - Administrace") << QStringLiteral("Přerušit")
                             << QStringLiteral("Ukončit") << SPUColors::red() << SPUColors::green() << false
                             << SPUColors::red() << 3;
    QTest::newRow("to check") << 2 << 2 << n + QStringLiteral(" - Kontrola") << QStringLiteral("Přerušit")
                              << QStringLiteral("Uzavřít") << SPUColors::red() << SPUColors::green() << false
                              << SPUColors::yellow() << 3;
    QTest::newRow("closed") << 2 << 3 << n + QStringLiteral(" - Prohlížení") << QStringLiteral("Zavřít")
                            << QStringLiteral("Odeslat") << SPUColors::red() << SPUColors::green() << false
                            << SPUColors::green() << 3;
    QTest::newRow("sent") << 2 << 4 << n + QStringLiteral(" - Prohlížení") << QStringLiteral("Zavřít")
                          << QStringLiteral("Odeslat znovu") << SPUColors::red() << SPUColors::green() << false
                          << SPUColors::blue() << 3;
    // The about page leaves the line as the page before had it.
    QTest::newRow("about") << 4 << -1 << QStringLiteral("O aplikaci") << QStringLiteral("Zpět") << QString()
                           << SPUColors::purple() << none << false << SPUColors::purple() << 1;
}

void TestMainWindow::pageTable()
{
    QFETCH(int, page);
    QFETCH(int, status);
    QFETCH(QString, title);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QColor, leftColor);
    QFETCH(QColor, rightColor);
    QFETCH(bool, logo);
    QFETCH(QColor, line);
    QFETCH(int, width);
    signIn(QStringLiteral("jan novák"), QStringLiteral("heslo"));
    QTRY_COMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
    // Rows with status -1 run without a current test. For the others the test must be current
    // before the page changes, because title, buttons and line are taken from it.
    if (status >= 0) {
        SPUTest* test = addTest(status, QStringLiteral("Eva Malá"));
        spuApp->testManager()->setCurrentTest(test->guid());
    }
    m_window->changeWidget(page);
    QCOMPARE(m_window->pages()->currentIndex(), page);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Korvan - ") + title);
    QCOMPARE(caption(), title);
    auto* lineFrame = m_window->topBar()->findChild<QFrame*>("line");
    QCOMPARE(lineFrame->palette().color(QPalette::WindowText), line);
    QCOMPARE(lineFrame->lineWidth(), width);
    // isVisible() is true only when all parents are shown too, so this and the button checks below
    // rely on init() having shown the window.
    QVERIFY(m_window->topBar()->findChild<QWidget*>("logo")->isVisible() == logo);
    QPushButton* leftButton = button("pushButtonLeft");
    QPushButton* rightButton = button("pushButtonRight");
    // A null caption means the button must be hidden.
    QCOMPARE(leftButton->isVisible(), !left.isNull());
    QCOMPARE(rightButton->isVisible(), !right.isNull());
    if (!left.isNull()) {
        QCOMPARE(leftButton->text(), left);
        QCOMPARE(leftButton->palette().color(QPalette::ButtonText), leftColor);
    }
    if (!right.isNull()) {
        QCOMPARE(rightButton->text(), right);
        QCOMPARE(rightButton->palette().color(QPalette::ButtonText), rightColor);
    }
}

void TestMainWindow::buttonsReachTheirSlotOnce_data()
{
    // The columns also choose the branch: rightButton false clicks the left button, a boxTitle
    // expects a question, and otherwise a message starting with boxText is expected after a failed
    // upload.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("rightButton");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("boxText");
    QTest::newRow("ongoing: stop") << 1 << true << QStringLiteral("Ukončit administraci?") << QString();
    QTest::newRow("to check: close") << 2 << true << QStringLiteral("Uzavřít administraci?") << QString();
    QTest::newRow("closed: send") << 3 << true << QString()
                                  << QStringLiteral("Při odesílání došlo k chybě. Zkontrolujte prosím připojení");
    QTest::newRow("sent: send again") << 4 << true << QString()
                                      << QStringLiteral("Při odesílání došlo k chybě. Zkontrolujte prosím připojení");
    QTest::newRow("interrupt") << 1 << false << QString() << QString();
}

// Switches pages back and forth before a single click, then checks that the click took effect
// once. A connection made anew on each visit to page 2 and not removed would show up as a repeated
// question or message.
void TestMainWindow::buttonsReachTheirSlotOnce()
{
    QFETCH(int, status);
    QFETCH(bool, rightButton);
    QFETCH(QString, boxTitle);
    QFETCH(QString, boxText);
    signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo"));
    SPUTest* test = addTest(status, QStringLiteral("Eva Malá"));
    spuApp->testManager()->setCurrentTest(test->guid());
    // Page changes in between must not leave earlier connections behind.
    for (int page : { 2, 1, 4, 2, 0, 2 })
        m_window->changeWidget(page);

    // Interrupting leads back to the overview without any question, and the test keeps its status
    // so that it can be resumed.
    if (!rightButton) {
        QTest::mouseClick(button("pushButtonLeft"), Qt::LeftButton);
        QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
        QCOMPARE(test->status(), status);
        return;
    }
    if (!boxTitle.isEmpty()) {
        // A question answered with "Zpět": nothing changes, and it asks once.
        ModalAnswerer answerer;
        // Answering repeatedly lets a doubled connection be counted: one question gives an
        // answerCount of 1, a slot run twice would give 2.
        answerer.setRepeating(true);
        answerer.clickButton(QStringLiteral("Zpět"));
        QTest::mouseClick(button("pushButtonRight"), Qt::LeftButton);
        QVERIFY(answerer.answered());
        QCOMPARE(answerer.answerCount(), 1);
        QCOMPARE(answerer.title(), boxTitle);
        QCOMPARE(answerer.buttonTexts().size(), 2);
        QCOMPARE(answerer.buttonRole(QStringLiteral("Zpět")), int(QMessageBox::RejectRole));
        // The question ran modally inside the click and is closed now.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(test->status(), status);
        QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::AdministrationPage));
        return;
    }
    QTest::mouseClick(button("pushButtonRight"), Qt::LeftButton);
    // Unlike the question above, this box appears after the click has returned, once the refused
    // upload has been reported through the event loop, so it has to be waited for.
    QTRY_VERIFY(visibleMessageBox());
    QMessageBox* box = visibleMessageBox();
    QVERIFY(box->text().startsWith(boxText));
    QCOMPARE(box->parentWidget(), m_window);
    QCOMPARE(box->windowTitle(), QString());
    box->button(QMessageBox::Ok)->click();
    // A second box still open after OK would keep this wait from succeeding.
    QTRY_VERIFY(!visibleMessageBox());
}

void TestMainWindow::signInAsNewAndReturningExaminer()
{
    QCOMPARE(field("lineEditUserName")->text(), QString());
    // Outer blanks are dropped and each word is capitalised, but the two blanks in the middle
    // stay: "  petra  svobodová " becomes "Petra  Svobodová" in the question, the title and later
    // the name field.
    field("lineEditUserName")->setText(QStringLiteral("  petra  svobodová "));
    field("lineEditPassword")->setText(QStringLiteral("kočka"));
    ModalAnswerer confirm;
    confirm.clickButton(QStringLiteral("Vytvořit profil"));
    QTest::keyClick(field("lineEditPassword"), Qt::Key_Return);
    QVERIFY(confirm.answered());
    QVERIFY(confirm.text().contains(QStringLiteral("Petra  Svobodová")));
    QCOMPARE(confirm.buttonRole(QStringLiteral("Zpět")), int(QMessageBox::RejectRole));
    QCOMPARE(confirm.buttonRole(QStringLiteral("Vytvořit profil")), int(QMessageBox::AcceptRole));
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
    QVERIFY(spuApp->probator());
    // Kept now because the examiner object is gone after signing out, while the id is compared
    // with the settings and with the second sign-in.
    const QString guid = spuApp->probator()->guid();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Korvan - Petra  Svobodová - Přehled testů"));
    // Unpacking may still be running when the overview shows, so looking for the folder without
    // this wait could come too early.
    spuApp->testManager()->waitForUnpacking();
    QVERIFY(QFileInfo(dataFolderPath() + QStringLiteral("/Subtests")).isDir());

    // Signing out remembers the examiner and removes the pages.
    QTest::mouseClick(button("pushButtonRight"), Qt::LeftButton);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::LoginPage));
    QCOMPARE(spuApp->probator(), nullptr);
    QVERIFY(!QFileInfo::exists(dataFolderPath() + QStringLiteral("/Subtests")));
    QVERIFY(QFile::exists(dataFolderPath() + QStringLiteral("/protocol.html")));
    // The settings store the examiner's id, not the name, yet the name field is filled again after
    // signing out. The password field stays empty.
    const QSettings settings(QSettings::UserScope, QStringLiteral("Velmora University"), QStringLiteral("Korvan"));
    QCOMPARE(settings.value(QStringLiteral("Probator")).toString(), guid);
    QCOMPARE(field("lineEditUserName")->text(), QStringLiteral("Petra  Svobodová"));
    QCOMPARE(field("lineEditPassword")->text(), QString());

    // A returning examiner is not asked again; Enter in the name field works too.
    field("lineEditPassword")->setText(QStringLiteral("kočka"));
    ModalAnswerer none;
    // Set to decline, so an unexpected question would be answered and noticed instead of blocking
    // the test.
    none.clickButton(QStringLiteral("Zpět"));
    // The sign-in runs inside the key press: a question would have come.
    QTest::keyClick(field("lineEditUserName"), Qt::Key_Enter);
    QVERIFY(!none.answered());
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
    QCOMPARE(spuApp->probator()->guid(), guid);
}

void TestMainWindow::refusedSignIns_data()
{
    // Each row breaks one condition. The last one uses small letters for the existing "Jan Novák",
    // so it is refused for the password and not taken for a new name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank name") << QStringLiteral("   ") << QStringLiteral("x")
                                << QStringLiteral("Zadejte prosím uživatelské jméno.");
    QTest::newRow("empty password") << QStringLiteral("Jan Novák") << QString()
                                    << QStringLiteral("Zadejte prosím heslo.");
    QTest::newRow("wrong password") << QStringLiteral("jan novák") << QStringLiteral("špatně")
                                    << QStringLiteral("Nesprávné jméno nebo heslo.");
}

void TestMainWindow::refusedSignIns()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    // Creates the profile without the window. Deleting the returned object leaves the profile in
    // place but nobody signed in, which the wrong password row needs: without a profile it would
    // ask to create one.
    delete SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("správně"));
    field("lineEditUserName")->setText(name);
    field("lineEditPassword")->setText(password);
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("OK"));
    QTest::mouseClick(m_window->findChild<QPushButton*>("pushButtonLogin"), Qt::LeftButton);
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.text(), message);
    QCOMPARE(answerer.title(), QString());
    QCOMPARE(answerer.parentWidget(), m_window);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::LoginPage));
    QCOMPARE(spuApp->probator(), nullptr);
    // After a refusal the name stays exactly as typed, even if it is just blanks, and the password
    // is cleared.
    QCOMPARE(field("lineEditUserName")->text(), name);
    QCOMPARE(field("lineEditPassword")->text(), QString());

    // Declining to create a new profile leaves everything as it was.
    field("lineEditUserName")->setText(QStringLiteral("Někdo Nový"));
    field("lineEditPassword")->setText(QStringLiteral("x"));
    ModalAnswerer decline;
    decline.clickButton(QStringLiteral("Zpět"));
    QTest::mouseClick(m_window->findChild<QPushButton*>("pushButtonLogin"), Qt::LeftButton);
    QVERIFY(decline.answered());
    QCOMPARE(spuApp->probator(), nullptr);
    QVERIFY(!SPUProbator::profileExists(QStringLiteral("Někdo Nový")));
}

// Asking for the protocol page with a document path opens a copy outside the window and leaves the
// current page as it is. No examiner is needed for this.
void TestMainWindow::documentsOpenFromTemporaryCopies()
{
    const QString source = QStringLiteral(":/html/Html/license.html");
    m_window->changeWidget(MainWindow::ProtocolPage, -2, source);
    m_window->changeWidget(MainWindow::ProtocolPage, -2, source);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::LoginPage));
    QCOMPARE(m_urls.urls.size(), 2);
    // The copy is named after the resource, so opening the same document twice gives the same
    // path.
    QCOMPARE(m_urls.urls.at(0), m_urls.urls.at(1));
    const QString copy = m_urls.urls.at(0).toLocalFile();
    QCOMPARE(copy, spuApp->tempPath() + QStringLiteral("/license.html"));
    // A file copied out of a Qt resource starts as read-only, so write permission has to be added.
    // The mask covers the read, write and execute bits of owner, user, group and others; the
    // result must be 0x6600, which also rules out access for group and others.
    QCOMPARE(QFileInfo(copy).permissions() & 0x7777,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(QDir(spuApp->tempPath()).entryList(QDir::Files).size(), 1);
}

void TestMainWindow::protocolCopiesAreTimeStamped()
{
    signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo"));
    SPUTest* test = addTest(3, QStringLiteral("Eva Malá"));
    // Writes a few known bytes where the test expects its protocol, so that the copies can be
    // compared with them. The file is closed before it is shown, otherwise the bytes could still
    // sit in the buffer.
    QFile pdf(test->protocolPath(false));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4 protocol");
    pdf.close();
    const qint64 firstCopy = QDateTime::currentMSecsSinceEpoch();
    m_window->showTestProtocol(test->guid());
    // The copies are named by the millisecond they are made in.
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > firstCopy + 1);
    m_window->showTestProtocol(test->guid());
    QCOMPARE(m_urls.urls.size(), 2);
    QVERIFY(m_urls.urls.at(0) != m_urls.urls.at(1));
    // Both copies must carry the test's id in the name, lie in the temporary folder and hold the
    // same bytes as the protocol.
    for (const QUrl& url : m_urls.urls) {
        const QFileInfo copy(url.toLocalFile());
        QVERIFY(copy.fileName().startsWith(QStringLiteral("protocol-") + test->guid() + QLatin1Char('-')));
        QVERIFY(copy.fileName().endsWith(QStringLiteral(".pdf")));
        QCOMPARE(copy.absolutePath(), spuApp->tempPath());
        QFile file(copy.absoluteFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("%PDF-1.4 protocol"));
    }
    // Showing a protocol also makes its test the current one, although the overview stays in
    // front.
    QCOMPARE(spuApp->testManager()->currentTest(), test);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
}

void TestMainWindow::failedOpenShowsTheWarning()
{
    // Without the recorder the file URL goes to the real desktop. The warning can only be checked
    // where that fails, so the test is skipped when a program opened the file.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("OK"));
    m_window->changeWidget(MainWindow::ProtocolPage, -2, QStringLiteral(":/html/Html/license.html"));
    if (!answerer.answered())
        QSKIP("this desktop opened the file");
    QCOMPARE(answerer.icon(), int(QMessageBox::Warning));
    QCOMPARE(answerer.text(),
        QStringLiteral("Došlo k chybě při zobrazení dokumentu. Zkontrolujte prosím, zda máte "
                       "nainstalovanou aplikaci pro prohlížení souborů ve formátu PDF."));
    QCOMPARE(answerer.parentWidget(), m_window);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::LoginPage));
}

void TestMainWindow::failedWebpageShowsTheWarning()
{
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("OK"));
    // The recorder takes over file URLs alone, so this call reaches the desktop's own browser
    // handling, and the test is skipped where that works.
    m_window->openWebpage();
    if (!answerer.answered())
        QSKIP("this desktop has a web browser");
    QCOMPARE(answerer.icon(), int(QMessageBox::Warning));
    QCOMPARE(answerer.title(), QString());
    QCOMPARE(answerer.text(),
        QStringLiteral("Došlo k chybě při otevírání webové stránky. Zkontrolujte prosím, zda máte "
                       "nainstalovaný webový prohlížeč."));
    QCOMPARE(answerer.parentWidget(), m_window);
    QVERIFY(answerer.wasModal());
}

void TestMainWindow::closingOnTheOverviewSignsOut()
{
    signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo"));
    // Read before closing, since the examiner is gone afterwards.
    const QString guid = spuApp->probator()->guid();
    // No answer is prepared here: closing from the overview must not ask anything.
    QVERIFY(m_window->close());
    QCOMPARE(spuApp->probator(), nullptr);
    const QSettings settings(QSettings::UserScope, QStringLiteral("Velmora University"), QStringLiteral("Korvan"));
    QCOMPARE(settings.value(QStringLiteral("Probator")).toString(), guid);
    QVERIFY(spuApp->testManager()->tests().isEmpty());
}

void TestMainWindow::closingOnTheAdministrationAsksFirst()
{
    signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo"));
    SPUTest* test = addTest(1, QStringLiteral("Eva Malá"));
    spuApp->testManager()->setCurrentTest(test->guid());
    m_window->showAdministration();

    ModalAnswerer no;
    no.clickButton(QStringLiteral("No"));
    // close() returns false when the window refuses the close event. Answering "No" must leave the
    // window and its page untouched, so the same window can be closed again below.
    QVERIFY(!m_window->close());
    QVERIFY(no.answered());
    QCOMPARE(no.text(), QStringLiteral("Ukončit aplikaci Korvan?"));
    QCOMPARE(no.buttonTexts().size(), 2);
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::AdministrationPage));

    ModalAnswerer yes;
    yes.clickButton(QStringLiteral("Yes"));
    QVERIFY(m_window->close());
    QVERIFY(yes.answered());
    // Closing with an administration open also removes the unpacked pages, just as signing out
    // does.
    QVERIFY(!QFileInfo::exists(dataFolderPath() + QStringLiteral("/Subtests")));
}

void TestMainWindow::menuFollowsTheExaminer()
{
    // Stored before login() so that the device menu meets a name it cannot offer.
    SPUApplication::setAudioInput(QStringLiteral("A microphone that was unplugged"));
    m_window->login();
    QMenu* menu = m_window->menu();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // Separators are written as "-", so one comparison covers both order and grouping. The
    // positions 1 and 3 used below depend on this order.
    QCOMPARE(texts,
        (QStringList{ QStringLiteral("Veřejné dokumenty"), QStringLiteral("Neveřejné dokumenty"), QStringLiteral("-"),
            QStringLiteral("Zařízení pro diktafon"), QStringLiteral("-"), QStringLiteral("Zkontrolovat aktualizace"),
            QStringLiteral("Otevřít webovou stránku"), QStringLiteral("-"), QStringLiteral("Ukončit") }));
    QMenu* privateDocs = menu->actions().at(1)->menu();
    QVERIFY(!privateDocs->isEnabled());
    // The stored microphone is not offered here, so the setting is cleared.
    QCOMPARE(SPUApplication::audioInput(), QString());
    QMenu* audio = menu->actions().at(3)->menu();
    // Written to hold on machines with and without a microphone: the submenu is enabled exactly
    // when it has entries, and at most one of them is checked.
    QCOMPARE(audio->isEnabled(), !audio->actions().isEmpty());
    int checked = 0;
    for (QAction* action : audio->actions())
        checked += action->isChecked() ? 1 : 0;
    QVERIFY(checked <= 1);

    // Private documents: sorted, with their resource path; enabled once signed in.
    QStringList names;
    for (QAction* action : privateDocs->actions()) {
        names << action->text();
        // Entries without a path are still part of the order check, but just those with one must
        // point to an existing resource.
        if (action->property("path").isValid()) {
            QVERIFY(QFile::exists(action->property("path").toString()));
            QVERIFY(action->property("path").toString().startsWith(QStringLiteral(":/PrivateDocs/PrivateDocs/")));
        }
    }
    // Sorts a copy without regard to case and expects the menu to show the names in that same
    // order already.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(names, sorted);
    signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo"));
    // Asks the window for its menu again instead of reusing privateDocs, so the check does not
    // depend on the old menu objects surviving the sign-in.
    QVERIFY(m_window->menu()->actions().at(1)->menu()->isEnabled());
    m_window->logout();
    QVERIFY(!m_window->menu()->actions().at(1)->menu()->isEnabled());
}

void TestMainWindow::aboutAndBack()
{
    m_window->showAbout();
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::AboutPage));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Korvan - O aplikaci"));
    QCOMPARE(caption(), QStringLiteral("O aplikaci"));
    QVERIFY(!button("pushButtonRight")->isVisible());
    QCOMPARE(button("pushButtonLeft")->text(), QStringLiteral("Zpět"));
    // Going back returns to the page shown before the about page, here the sign-in page, together
    // with its title.
    QTest::mouseClick(button("pushButtonLeft"), Qt::LeftButton);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::LoginPage));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Korvan - Přihlášení"));

    // The partner logo and the copyright line lead there as well.
    const QList<QLabel*> labels = m_window->pages()->widget(0)->findChildren<QLabel*>();
    int clickable = 0;
    for (QLabel* label : labels) {
        // Matches by class name through the meta-object, which needs no header for the label
        // class. Plain labels are skipped.
        if (!label->inherits("SPUClickableLabel"))
            continue;
        ++clickable;
        // Returns to the sign-in page before each click, so every label has to cause the change
        // itself.
        m_window->changeWidget(MainWindow::LoginPage);
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::AboutPage));
    }
    // Without this count the loop would also pass if no clickable label were found.
    QCOMPARE(clickable, 3);

    // Escape leaves the about screen too: the focus is on it once it shows.
    m_window->activateWindow();
    // A widget gets keyboard focus only in an active window; until then focusWidget() may be null,
    // which isAncestorOf() answers with false, so the next check keeps waiting.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QWidget* about = m_window->pages()->widget(MainWindow::AboutPage);
    QTRY_VERIFY(about->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::LoginPage));
    // Elsewhere Escape does nothing of the kind.
    QTest::keyClick(m_window->pages()->currentWidget(), Qt::Key_Escape);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::LoginPage));
}

// The class with Q_OBJECT is defined in this source file, so the code that moc generates for it
// has to be included here, after the definition.
KORVAN_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
