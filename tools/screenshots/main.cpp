// screenshots: takes the pictures of the program's screens that the manuals
// show, by driving the real program offscreen on a data folder of its own.
//
//   screenshots <output folder> <data archive>
//
// run with QT_QPA_PLATFORM=offscreen and HOME and the XDG folders pointed at a
// fresh temporary folder.
//
// Every picture is a screen as the examiner sees it, with made-up probands.

#include "FilledSubtests.h"
#include "MainWindow.h"
#include "SPUApplication.h"
#include "SPUCirclePushButton.h"
#include "SPUCreateTestDlg.h"
#include "SPUEditTestWidget.h"
#include "SPUOverViewWidget.h"
#include "SPUPageScript.h"
#include "SPUProbator.h"
#include "SPUProtocolRenderer.h"
#include "SPUStartup.h"
#include "SPUSubTest.h"
#include "SPUTabBar.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTestPartsWidget.h"
#include "SPUUpdateChecker.h"
#include "SPUUtilities.h"
#include "SPUWebView.h"

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>

#include <cstdio>
#include <memory>

namespace {

// Set once in main() before the first picture; save() and saveWithPopup() build their paths from
// it.
QString outputFolder;
// Cleared by any step that could not take its picture. The later steps still run, and main() turns
// the flag into exit code 1 at the end.
bool allSaved = true;

// Lets the event loop run the work a user's click would leave pending
// (layouts, deferred deletions, page loads) for `ms` milliseconds.
void settle(int ms = 150)
{
    // A nested loop returns control here after the given time, while timers, paint events and
    // queued signals are handled in between.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QWidget* widget, const QString& name)
{
    // The wait comes before the grab so that text and layout changes made just before the call are
    // in the picture.
    settle();
    const QString path = outputFolder + QLatin1Char('/') + name;
    // A null widget is reported like a failed write, so callers may pass the result of a lookup
    // directly.
    if (!widget || !widget->grab().save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot take %s\n", qPrintable(name));
        allSaved = false;
    }
}

SPUTest* addTest(SPUProbator* probator, const QString& name, int status, int daysAgo, const QDate& birthDate)
{
    auto* test = new SPUTest(probator, nullptr);
    test->setName(name);
    test->setVariant(0);
    test->setSpu(2);
    test->setSex(name.endsWith(QLatin1Char('a')) ? 1 : 0);
    test->setBirthDate(birthDate.toString(Qt::TextDate));
    // The creation date is counted back from now, so the tests in the pictures have the same age
    // whenever the program runs.
    test->setDateCreated(withUtcOffset(QDateTime::currentDateTime().addDays(-daysAgo)));
    test->setStatus(status);
    // The test is handed to the manager only when its fields are filled in, and the returned
    // pointer lets the caller go on using it.
    spuApp->testManager()->addTest(test);
    return test;
}

void takeSignIn(MainWindow& window)
{
    // The name stays in the field and signIn() relies on it, so this step must come first. The
    // password is still empty in the picture.
    window.findChild<QLineEdit*>(QStringLiteral("lineEditUserName"))->setText(QStringLiteral("Jana Dvořáková"));
    save(&window, QStringLiteral("prihlaseni.png"));
}

bool signIn(MainWindow& window)
{
    // The password must be the one main() used when it created the examiner, otherwise the
    // overview page does not come up.
    window.findChild<QLineEdit*>(QStringLiteral("lineEditPassword"))->setText(QStringLiteral("ukazka-heslo"));
    window.findChild<QPushButton*>(QStringLiteral("pushButtonLogin"))->click();
    // Signing in counts as done when the overview becomes the current page; after 10 seconds
    // without it the result is false.
    return QTest::qWaitFor([&window] { return window.pages()->currentIndex() == MainWindow::OverviewPage; }, 10000);
}

// Fills the overview with five tests in different states and returns the first, which
// takeAdministration() and takeProtocol() use later. It needs a signed-in examiner, whose object
// the tests are created with.
SPUTest* takeOverview(MainWindow& window)
{
    SPUProbator* probator = spuApp->probator();
    const QDate today = QDate::currentDate();
    // Birth dates are set back from today, so the ages stay fixed: this one is always 9 years and
    // 3 months old.
    SPUTest* ongoing
        = addTest(probator, QStringLiteral("Tereza Malá"), SPUTest::Ongoing, 0, today.addYears(-9).addMonths(-3));
    addTest(probator, QStringLiteral("Jakub Novotný"), SPUTest::ToCheck, 3, today.addYears(-10).addMonths(-7));
    addTest(probator, QStringLiteral("Adéla Svobodová"), SPUTest::Finished, 12, today.addYears(-8).addMonths(-1));
    addTest(probator, QStringLiteral("Matěj Černý"), SPUTest::Archived, 40, today.addYears(-11));
    addTest(probator, QStringLiteral("Šimon Procházka"), SPUTest::Ongoing, 1, today.addYears(-9).addMonths(-11));
    save(&window, QStringLiteral("prehled.png"));
    return ongoing;
}

void takeNewTestDialog(MainWindow& window)
{
    SPUCreateTestDlg dialog(window.overviewWidget());
    // show() is used rather than exec(), which would not return to fill in the fields until the
    // dialog was closed.
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEditName"))->setText(QStringLiteral("Eliška Veselá"));
    dialog.findChild<QTextEdit*>(QStringLiteral("textEditNote"))
        ->setPlainText(QStringLiteral("Vyšetření na žádost třídní učitelky, 3. třída."));
    save(&dialog, QStringLiteral("novy-test.png"));
    // The dialog is rejected, not accepted, as it is opened only for its picture.
    dialog.reject();
}

// The window with a popup drawn over it where it stands on screen.
void saveWithPopup(QWidget* window, QWidget* popup, const QString& name)
{
    settle();
    // A popup is a window of its own, so grabbing the main window leaves it out and it has to be
    // painted on afterwards.
    QPixmap picture = window->grab();
    if (popup) {
        QPainter painter(&picture);
        // The popup's top left corner is taken to screen coordinates and from there to the
        // window's, which gives the place where it covers the window.
        painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    const QString path = outputFolder + QLatin1Char('/') + name;
    // Without a popup no file is written, since a picture of the window alone would not show what
    // it is for.
    if (!popup || !picture.save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot take %s\n", qPrintable(name));
        allSaved = false;
    }
}

// Finds a tab by the start of its label, so text after the given words does not matter. The result
// is null when no tab matches, and callers must check it.
QAbstractButton* tab(SPUTestPartsWidget* parts, const QString& text)
{
    for (QAbstractButton* button : parts->tabBar()->findChildren<QAbstractButton*>()) {
        if (button->text().startsWith(text))
            return button;
    }
    return nullptr;
}

// Subtest 1 of a test under way, with its instructions open; then the timer
// menu the examiner gets by clicking a timer.
void takeAdministration(MainWindow& window, SPUTest* test)
{
    // The current test is chosen before the page is changed, so the administration page opens on
    // it.
    spuApp->testManager()->setCurrentTest(test->guid());
    window.changeWidget(MainWindow::AdministrationPage, -1, QString());
    SPUEditTestWidget* screen = window.editTestWidget();
    SPUTestPartsWidget* parts = screen->testPartsWidget();
    settle(500);
    screen->showSubtest(1);
    // The script below needs the page's elements, so it must not run before the page is ready.
    // After 10 seconds the step gives up and main() goes on with the protocol.
    if (!QTest::qWaitFor([parts] { return parts->isPageReady(); }, 10000)) {
        std::fprintf(stderr, "screenshots: the subtest page did not load\n");
        allSaved = false;
        return;
    }
    // The first words read, one of them wrongly, and a note.
    parts->testView()->page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("(function () {"
                       "  var groups = document.querySelectorAll('.spu-points');"
                       "  for (var i = 0; i < groups.length && i < 9; ++i) {"
                       "    var buttons = groups[i].querySelectorAll('button');"
                       "    (i === 3 && buttons.length > 1 ? buttons[1] : buttons[0]).click();"
                       "  }"
                       "  var notes = document.getElementById('notes');"
                       "  if (notes) { notes.value = 'Čte pomalu, ale pečlivě.'; notes.oninput(); }"
                       "})();"));
    // The script above clicks the first button in up to nine groups, but the second one in the
    // fourth group (index 3). It calls oninput() itself because setting a value from a script
    // fires no input event. The answers are then saved from the page.
    parts->saveSubtestData();
    if (QAbstractButton* instructions = tab(parts, QStringLiteral("Instrukce")))
        instructions->click();
    save(&window, QStringLiteral("administrace.png"));
    // The tab is looked up again rather than kept in a variable, since save() has run the event
    // loop in the meantime.
    if (QAbstractButton* instructions = tab(parts, QStringLiteral("Instrukce")))
        instructions->click();

    // The menu runs modally: it is taken from inside its own event loop.
    QTimer::singleShot(400, &window, [&window, parts] {
        // The timer has to be started before showTimerMenu(), which does not return while the menu
        // is open. Closing the menu here is what lets that call return.
        saveWithPopup(&window, parts->timerMenu(), QStringLiteral("casomira.png"));
        // saveWithPopup() runs the event loop, so the menu is asked for again in case it has
        // closed by then.
        if (parts->timerMenu())
            parts->timerMenu()->close();
    });
    const QRect view = parts->testView()->geometry();
    // The menu opens at the middle of the view's width, 160 pixels down: for a view 800 wide at
    // (400, 160).
    parts->showTimerMenu(QPoint(view.width() / 2, 160), 1, 42, QStringLiteral("stopwatch"), 0);
    screen->questListButtonClicked();
    window.changeWidget(MainWindow::OverviewPage, -1, QString());
}

// The protocol page filled with a test whose subtests are all answered.
void takeProtocol(SPUTest* test)
{
    // The answers are filled into the test itself, so this must come after the administration
    // picture, which shows only the first words answered.
    if (!FilledSubtests::fillAll(
            test, spuApp->subtestsPath(), QStringLiteral("dlouhá odpověď"), QStringLiteral("Pracovala soustředěně."))) {
        std::fprintf(stderr, "screenshots: the subtest pages gave no data\n");
        allSaved = false;
        return;
    }
    std::unique_ptr<QWebView> view(SPUProtocolRenderer::createView());
    // The widget and the page's viewport get the same size, so the page is laid out for exactly
    // the area that is grabbed.
    view->resize(900, 1150);
    view->page()->setViewportSize(QSize(900, 1150));
    view->page()->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    bool loaded = false;
    // Connected before load() so that the signal cannot be missed. A load that ends with ok false
    // leaves the flag false, and the wait then runs to its limit and reports the failure.
    QObject::connect(view.get(), &QWebView::loadFinished, [&loaded](bool ok) { loaded = ok; });
    view->load(QUrl::fromLocalFile(SPUProtocolRenderer::protocolPagePath()));
    if (!QTest::qWaitFor([&loaded] { return loaded; }, 10000)) {
        std::fprintf(stderr, "screenshots: the protocol page did not load\n");
        allSaved = false;
        return;
    }
    // toProtocolJson() returns a document on the heap that the caller has to delete; the
    // unique_ptr does so on leaving.
    const std::unique_ptr<QJsonDocument> protocol(test->toProtocolJson());
    // The page must have finished loading before it is filled, as its elements do not exist
    // earlier.
    SPUProtocolRenderer::fill(view.get(), protocol->object(), SPUProtocolRenderer::versionText());
    // The page as printed, without the zoom the printer needs.
    view->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.body.style.zoom = '100%';"));
    save(view.get(), QStringLiteral("protokol.png"));
}

// The question the green circle asks when closed tests wait to be sent.
void takeSendQuestion(MainWindow& window)
{
    SPUOverViewWidget* overview = window.overviewWidget();
    auto* finished = overview->findChild<SPUCirclePushButton*>(QStringLiteral("circleFinished"));
    if (finished)
        finished->click();
    // The question is fetched from the overview after the click has returned, so it can be grabbed
    // here directly without a timer such as the menu needs.
    QMessageBox* question = overview->sendMessageBox();
    if (!question) {
        std::fprintf(stderr, "screenshots: no send question\n");
        allSaved = false;
        return;
    }
    save(question, QStringLiteral("odeslani.png"));
    question->close();
    finished->click();
}

} // namespace

int main(int argc, char** argv)
{
    SPUApplication::setIdentity();
    SPUApplication app(argc, argv);
    // Automatic update checks are off, so a run does not depend on the network or on a message
    // that would cover a screen.
    if (SPUUpdateChecker::instance())
        SPUUpdateChecker::instance()->setAutomaticChecks(false);
    const QStringList args = app.arguments();
    // The list holds the program name, the output folder and the data archive.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: screenshots <output folder> <data archive>\n");
        return 2;
    }
    outputFolder = args.at(1);
    if (!QDir().mkpath(outputFolder)) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", qPrintable(outputFolder));
        return 1;
    }
    // The archive must be known before anyone signs in, because signing in starts the unpacking of
    // the subtest pages.
    spuApp->testManager()->setArchivePath(args.at(2));
    SPUStartup::registerFonts();

    // The examiner exists already, so signing in asks nothing.
    delete SPUProbator::signIn(QStringLiteral("Jana Dvořáková"), QStringLiteral("ukazka-heslo"));

    int exitCode = 0;
    {
        // The window lives in a block of its own, so it is destroyed before the exit code is
        // settled and while the application object still exists.
        MainWindow window;
        window.resize(1024, 700);
        window.show();
        settle(300);
        takeSignIn(window);
        // Every later step needs the signed-in window, so this failure ends the run at once,
        // unlike a picture that cannot be taken.
        if (!signIn(window)) {
            std::fprintf(stderr, "screenshots: signing in failed\n");
            return 1;
        }
        // The tests added here must be in place before the send question, the administration and
        // the protocol are shown.
        SPUTest* ongoing = takeOverview(window);
        takeNewTestDialog(window);
        // The pages are unpacked in the background at sign-in.
        spuApp->testManager()->waitForUnpacking();
        takeSendQuestion(window);
        takeAdministration(window, ongoing);
        takeProtocol(ongoing);
        window.logout();
        // Gives the work that signing out left pending time to finish before the window is
        // destroyed.
        settle();
    }
    if (!allSaved)
        exitCode = 1;
    return exitCode;
}
