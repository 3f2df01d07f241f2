// screenshots: takes the pictures of the program's screens that the manuals
// show, by driving the real program offscreen on a data folder of its own.
//
//   screenshots <output folder> <data archive>
//
// run with QT_QPA_PLATFORM=offscreen and HOME and the XDG folders pointed at a
// fresh temporary folder.
//
// Every picture is a screen as the examiner sees it, with made-up probands.

#include "MainWindow.h"
#include "SPUApplication.h"
#include "SPUCreateTestDlg.h"
#include "SPUOverViewWidget.h"
#include "SPUProbator.h"
#include "SPUStartup.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUUpdateChecker.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QString outputFolder;
bool allSaved = true;

// Lets the event loop run the work a user's click would leave pending
// (layouts, deferred deletions, page loads) for `ms` milliseconds.
void settle(int ms = 150)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        settle(50);
    }
    return true;
}

void save(QWidget* widget, const QString& name)
{
    settle();
    const QString path = outputFolder + QLatin1Char('/') + name;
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
    test->setDateCreated(withUtcOffset(QDateTime::currentDateTime().addDays(-daysAgo)));
    test->setStatus(status);
    spuApp->testManager()->addTest(test);
    return test;
}

void takeSignIn(MainWindow& window)
{
    window.findChild<QLineEdit*>(QStringLiteral("lineEditUserName"))->setText(QStringLiteral("Jana Dvořáková"));
    save(&window, QStringLiteral("prihlaseni.png"));
}

bool signIn(MainWindow& window)
{
    window.findChild<QLineEdit*>(QStringLiteral("lineEditPassword"))->setText(QStringLiteral("ukazka-heslo"));
    window.findChild<QPushButton*>(QStringLiteral("pushButtonLogin"))->click();
    return waitFor([&window] { return window.pages()->currentIndex() == MainWindow::OverviewPage; });
}

void takeOverview(MainWindow& window)
{
    SPUProbator* probator = spuApp->probator();
    const QDate today = QDate::currentDate();
    addTest(probator, QStringLiteral("Tereza Malá"), SPUTest::Ongoing, 0, today.addYears(-9).addMonths(-3));
    addTest(probator, QStringLiteral("Jakub Novotný"), SPUTest::ToCheck, 3, today.addYears(-10).addMonths(-7));
    addTest(probator, QStringLiteral("Adéla Svobodová"), SPUTest::Finished, 12, today.addYears(-8).addMonths(-1));
    addTest(probator, QStringLiteral("Matěj Černý"), SPUTest::Archived, 40, today.addYears(-11));
    addTest(probator, QStringLiteral("Šimon Procházka"), SPUTest::Ongoing, 1, today.addYears(-9).addMonths(-11));
    save(&window, QStringLiteral("prehled.png"));
}

void takeNewTestDialog(MainWindow& window)
{
    SPUCreateTestDlg dialog(window.overviewWidget());
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEditName"))->setText(QStringLiteral("Eliška Veselá"));
    dialog.findChild<QTextEdit*>(QStringLiteral("textEditNote"))
        ->setPlainText(QStringLiteral("Vyšetření na žádost třídní učitelky, 3. třída."));
    save(&dialog, QStringLiteral("novy-test.png"));
    dialog.reject();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Korvan"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora University"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.8.3"));
    SPUApplication app(argc, argv);
    if (SPUUpdateChecker::instance())
        SPUUpdateChecker::instance()->setAutomaticChecks(false);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: screenshots <output folder> <data archive>\n");
        return 2;
    }
    outputFolder = args.at(1);
    if (!QDir().mkpath(outputFolder)) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", qPrintable(outputFolder));
        return 1;
    }
    spuApp->testManager()->setArchivePath(args.at(2));
    SPUStartup::registerFonts();

    // The examiner exists already, so signing in asks nothing.
    delete SPUProbator::signIn(QStringLiteral("Jana Dvořáková"), QStringLiteral("ukazka-heslo"));

    int exitCode = 0;
    {
        MainWindow window;
        window.resize(1024, 700);
        window.show();
        settle(300);
        takeSignIn(window);
        if (!signIn(window)) {
            std::fprintf(stderr, "screenshots: signing in failed\n");
            return 1;
        }
        takeOverview(window);
        takeNewTestDialog(window);
        window.logout();
        settle();
    }
    if (!allSaved)
        exitCode = 1;
    return exitCode;
}
