/*
 * Runs the program's main window: a stack of pages, the top bar above them and the application
 * menu. Page changes go through changeWidget, which switches the stack and then lets configurePage
 * set the title, the bar and the button actions from a table keyed by page and test status.
 * Stopping, interrupting and closing an administration each get the page's data into the test,
 * start a protocol run, save the test where needed and return to the overview. Protocol runs and
 * uploads report back by signals, which drive the progress dialogs and result boxes.
 */
#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "KorvanBuildSettings.h"
#include "SPUAboutWidget.h"
#include "SPUApplication.h"
#include "SPUAudioInputs.h"
#include "SPUColors.h"
#include "SPUEditTestWidget.h"
#include "SPULoginWidget.h"
#include "SPUMessageBox.h"
#include "SPUMultiProgressDialog.h"
#include "SPUOverViewWidget.h"
#include "SPUProbator.h"
#include "SPUProtocolWidget.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTopBarWidget.h"
#include "SPUUpdateLibrary.h"

#include <QActionGroup>
#include <QApplication>
#include <QAudioRecorder>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    buildMenu();
    m_previousPage = -1;

    m_topBar = new SPUTopBarWidget(this);
    m_topBar->setConfiguration(SPUTopBarWidget::LogoCaption);
    setMenuWidget(m_topBar);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 12, 0, 0);
    m_pages = new QStackedWidget(central);
    m_loginWidget = new SPULoginWidget();
    m_overviewWidget = new SPUOverViewWidget();
    m_editTestWidget = new SPUEditTestWidget();
    m_protocolWidget = new SPUProtocolWidget();
    m_aboutWidget = new SPUAboutWidget();
    // The stack index doubles as the page constant given to changeWidget, so the order of these
    // calls must match the values of those constants.
    m_pages->addWidget(m_loginWidget);
    m_pages->addWidget(m_overviewWidget);
    m_pages->addWidget(m_editTestWidget);
    m_pages->addWidget(m_protocolWidget);
    m_pages->addWidget(m_aboutWidget);
    layout->addWidget(m_pages);
    setCentralWidget(central);

    setWindowTitle(tr("Korvan - Přihlášení"));
    m_topBar->setCaption(tr("Přihlášení"));

    connect(m_loginWidget, &SPULoginWidget::showAbout, this, &MainWindow::showAbout);
    connect(m_overviewWidget, &SPUOverViewWidget::showTestProtocol, this, &MainWindow::showTestProtocol);
    SPUTestManager* store = spuApp->testManager();
    connect(store, &SPUTestManager::uploadFinished, this, &MainWindow::uploadFinished);
    // uploadStarted is overloaded: without an argument it announces a single upload, with a count
    // several at once. Each form leads to its own kind of progress dialog.
    connect(store, qOverload<>(&SPUTestManager::uploadStarted), this, qOverload<>(&MainWindow::uploadStarted));
    connect(store, &SPUTestManager::uploadProgress, this, &MainWindow::uploadProgress);
    connect(store, qOverload<int>(&SPUTestManager::uploadStarted), this, qOverload<int>(&MainWindow::uploadStarted));
    connect(store, &SPUTestManager::multiUploadProgress, this, &MainWindow::multiUploadProgress);
    connect(store, &SPUTestManager::multiUploadFinished, this, &MainWindow::multiUploadFinished);
    connect(m_topBar, &SPUTopBarWidget::logoClicked, this, &MainWindow::showMenu);
    // The stack already shows the first page added to it, so only the title and the top bar have
    // to be set up here.
    configurePage(LoginPage);
}

MainWindow::~MainWindow()
{
    // The recorder is created without a parent, so unlike the menu and the pages it is not deleted
    // along with the window's children.
    delete m_recorder;
    delete ui;
}

// Falls back on the active window when the widget is null or belongs to another top-level window,
// such as a dialog. The result is null when the active window is no MainWindow either, so callers
// have to check it.
MainWindow* MainWindow::of(QWidget* widget)
{
    if (auto* window = qobject_cast<MainWindow*>(widget ? widget->window() : nullptr))
        return window;
    return qobject_cast<MainWindow*>(QApplication::activeWindow());
}

SPUTopBarWidget* MainWindow::topBar() const
{
    return m_topBar;
}

QStackedWidget* MainWindow::pages() const
{
    return m_pages;
}

SPULoginWidget* MainWindow::loginWidget() const
{
    return m_loginWidget;
}

SPUOverViewWidget* MainWindow::overviewWidget() const
{
    return m_overviewWidget;
}

SPUEditTestWidget* MainWindow::editTestWidget() const
{
    return m_editTestWidget;
}

QMenu* MainWindow::menu() const
{
    return m_menu;
}

QProgressDialog* MainWindow::protocolProgressDialog() const
{
    return m_protocolProgressDialog;
}

QProgressDialog* MainWindow::uploadProgressDialog() const
{
    return m_uploadProgressDialog;
}

SPUMultiProgressDialog* MainWindow::multiProgressDialog() const
{
    return m_multiProgressDialog;
}

void MainWindow::closeWindow()
{
    close();
}

// Drops the examiner and the tests, then shows the login page. closeEvent also comes through here
// when the window is closed from a page other than the administration page.
void MainWindow::logout()
{
    // A protocol still being made would go with the tests dropped below.
    waitForProtocolRun(spuApp->testManager()->currentTest());
    spuApp->setProbator(nullptr);
    SPUTestManager* store = spuApp->testManager();
    store->clearTests();
    store->removeSubtestsFolder();
    m_overviewWidget->logout();
    changeWidget(LoginPage, -1, QString());
    // Has to follow setProbator(nullptr): the rebuilt menu enables the private documents by asking
    // whether there is an examiner.
    buildMenu();
}

// Expects the examiner to be set already, because buildMenu decides by that whether the private
// documents can be opened.
void MainWindow::login()
{
    buildMenu();
}

void MainWindow::changeWidget(int index, int previousIndex)
{
    changeWidget(index, previousIndex, QString());
}

void MainWindow::changeWidget(int index)
{
    changeWidget(index, -1, QString());
}

// ProtocolPage does not switch the stack: it opens a PDF outside the window and the visible page
// stays. An empty path then stands for the current test's protocol. An index outside the stack,
// such as the -1 that m_previousPage starts with, is ignored.
void MainWindow::changeWidget(int index, int previousIndex, QString path)
{
    Q_UNUSED(previousIndex)
    if (index == ProtocolPage) {
        openPdf(path);
        return;
    }
    if (index < 0 || index >= m_pages->count())
        return;
    // The old page is left before the bar is set up for the new one. Callers that save the test
    // after leaving the administration page rely on its data having been stored by this switch.
    m_pages->setCurrentIndex(index);
    configurePage(index);
}

namespace {

// What the window title and the caption name before their suffix.
enum class Subject { None, Examiner, Proband };

// One row of the page table: how a page, or a page for one test status, sets
// the window title and the top bar. Empty parts leave the bar as it is.
struct PageRow
{
    // The status the row belongs to, or one of the two markers below.
    static constexpr int anyStatus = -1;
    // Both markers share the status field with the SPUTest values, so no test status may be -1 or
    // -2.
    static constexpr int afterStatus = -2;

    int page;
    int status;
    Subject subject;
    const char* suffix; // title and caption text after the subject; none: unchanged
    SPUTopBarWidget::ConfigurationType configuration; // Unchanged: as it is
    QColor line; // invalid: unchanged
    int lineWidth;
    // An empty string is not the same as none: it clears the text a previous page left on the
    // button.
    const char* leftText; // none: unchanged
    const char* rightText;
    QColor leftColor; // invalid: unchanged
    QColor rightColor;
    // Actions add up instead of replacing each other. If two rows that apply together both named
    // an action for the same button, one click would run both, so a button's action belongs in
    // just one of them.
    void (*leftAction)(MainWindow&);
    void (*rightAction)(MainWindow&);
};

constexpr auto unchanged = SPUTopBarWidget::Unchanged;

// These wrappers give the window's methods the one signature a table row can hold. The window
// itself is passed in at the time of the click.
void logoutAction(MainWindow& window)
{
    window.logout();
}
void stopAction(MainWindow& window)
{
    window.stopAdministration();
}
void closeAction(MainWindow& window)
{
    window.closeAdministration();
}
void sendAction(MainWindow& window)
{
    window.sendTest();
}
void interruptAction(MainWindow& window)
{
    window.interruptAdministration();
}
void hideAboutAction(MainWindow& window)
{
    window.hideAbout();
}

// For the administration page the row of all statuses applies first, then
// the row of the test's status (a test of status New has none), then the row
// after the status.
const PageRow pageTable[] = {
    { MainWindow::LoginPage, PageRow::anyStatus, Subject::None, QT_TRANSLATE_NOOP("MainWindow", "Přihlášení"),
        SPUTopBarWidget::LogoCaption, SPUColors::purple(), 1, nullptr, nullptr, QColor(), QColor(), nullptr, nullptr },
    { MainWindow::OverviewPage, PageRow::anyStatus, Subject::Examiner,
        QT_TRANSLATE_NOOP("MainWindow", " - Přehled testů"), SPUTopBarWidget::LogoCaptionRight, SPUColors::purple(), 1,
        nullptr, QT_TRANSLATE_NOOP("MainWindow", "Odhlásit se"), QColor(), SPUColors::purple(), nullptr, logoutAction },
    { MainWindow::AdministrationPage, PageRow::anyStatus, Subject::Proband,
        QT_TRANSLATE_NOOP("MainWindow", " - Administrace"), SPUTopBarWidget::LeftCaptionRight, SPUColors::purple(), 1,
        "", "", QColor(), QColor(), nullptr, nullptr },
    { MainWindow::AdministrationPage, SPUTest::Ongoing, Subject::Proband,
        QT_TRANSLATE_NOOP("MainWindow", " - Administrace"), unchanged, SPUColors::red(), 3,
        QT_TRANSLATE_NOOP("MainWindow", "Přerušit"), QT_TRANSLATE_NOOP("MainWindow", "Ukončit"), QColor(), QColor(),
        nullptr, stopAction },
    { MainWindow::AdministrationPage, SPUTest::ToCheck, Subject::Proband,
        QT_TRANSLATE_NOOP("MainWindow", " - Kontrola"), unchanged, SPUColors::yellow(), 3,
        QT_TRANSLATE_NOOP("MainWindow", "Přerušit"), QT_TRANSLATE_NOOP("MainWindow", "Uzavřít"), QColor(), QColor(),
        nullptr, closeAction },
    { MainWindow::AdministrationPage, SPUTest::Finished, Subject::Proband,
        QT_TRANSLATE_NOOP("MainWindow", " - Prohlížení"), unchanged, SPUColors::green(), 3,
        QT_TRANSLATE_NOOP("MainWindow", "Zavřít"), QT_TRANSLATE_NOOP("MainWindow", "Odeslat"), QColor(), QColor(),
        nullptr, sendAction },
    { MainWindow::AdministrationPage, SPUTest::Archived, Subject::Proband,
        QT_TRANSLATE_NOOP("MainWindow", " - Prohlížení"), unchanged, SPUColors::blue(), 3,
        QT_TRANSLATE_NOOP("MainWindow", "Zavřít"), QT_TRANSLATE_NOOP("MainWindow", "Odeslat znovu"), QColor(), QColor(),
        nullptr, sendAction },
    { MainWindow::AdministrationPage, PageRow::afterStatus, Subject::Proband, nullptr, unchanged, QColor(), 0, nullptr,
        nullptr, SPUColors::red(), SPUColors::green(), interruptAction, nullptr },
    { MainWindow::AboutPage, PageRow::anyStatus, Subject::None, QT_TRANSLATE_NOOP("MainWindow", "O aplikaci"),
        SPUTopBarWidget::LeftCaption, QColor(), 0, QT_TRANSLATE_NOOP("MainWindow", "Zpět"), nullptr,
        SPUColors::purple(), QColor(), hideAboutAction, nullptr },
};

} // namespace

// Sets the title, caption, line and buttons for a page. For the administration page the result
// depends on the current test's status at the time of the call, so a later status change shows
// only after another call.
void MainWindow::configurePage(int index)
{
    // Each page sets its own button actions; none of the previous page's may
    // remain.
    disconnect(m_topBar, nullptr, nullptr, nullptr);
    // The disconnect above removes every receiver of the top bar's signals, including the menu
    // connection made in the constructor. A new lasting connection to the top bar would have to be
    // renewed here as well.
    connect(m_topBar, &SPUTopBarWidget::logoClicked, this, &MainWindow::showMenu);

    const SPUTest* test = index == AdministrationPage ? spuApp->testManager()->currentTest() : nullptr;
    // Without a current test the status counts as New, so on the administration page only the
    // general row and the last row apply, and the subject stays empty.
    const int status = test ? test->status() : int(SPUTest::New);
    QString subject;
    if (index == OverviewPage && spuApp->probator())
        subject = spuApp->probator()->name();
    else if (index == AdministrationPage && test)
        subject = test->name();

    // Later passes overwrite earlier ones. For an Ongoing test the first pass sets a purple line
    // of width 1 and clears both button texts, the second sets a red line of width 3, both texts
    // and the right action, and the third adds the text colours and the left action.
    for (const int rowStatus : { int(PageRow::anyStatus), status, int(PageRow::afterStatus) }) {
        for (const PageRow& row : pageTable) {
            if (row.page != index || row.status != rowStatus)
                continue;
            if (row.suffix) {
                // A test named T1 that is being checked gives the caption "T1 - Kontrola" and the
                // title "Korvan - T1 - Kontrola". The suffixes are marked for translation in the
                // context "MainWindow", which is the one tr() searches here.
                const QString text = (row.subject == Subject::None ? QString() : subject) + tr(row.suffix);
                setWindowTitle(QStringLiteral("Korvan - ") + text);
                m_topBar->setCaption(text);
            }
            m_topBar->setConfiguration(row.configuration);
            if (row.line.isValid())
                m_topBar->setLineColorWidth(row.line, row.lineWidth);
            if (row.leftText)
                m_topBar->setLeftButtonText(*row.leftText ? tr(row.leftText) : QString());
            if (row.rightText)
                m_topBar->setRightButtonText(*row.rightText ? tr(row.rightText) : QString());
            if (row.leftColor.isValid())
                m_topBar->setLeftButtonTextColor(row.leftColor);
            if (row.rightColor.isValid())
                m_topBar->setRightButtonTextColor(row.rightColor);
            if (auto action = row.leftAction)
                connect(m_topBar, &SPUTopBarWidget::leftButtonClicked, this, [this, action] { action(*this); });
            if (auto action = row.rightAction)
                connect(m_topBar, &SPUTopBarWidget::rightButtonClicked, this, [this, action] { action(*this); });
        }
    }
}

// Opens a copy in the temporary folder, never the source itself, so the external viewer does not
// hold or change the original. A missing test, a missing file, a failed copy and a missing viewer
// all end in the same warning.
void MainWindow::openPdf(const QString& path)
{
    const QString target = spuApp->tempPath() + QLatin1Char('/');
    QString source = path;
    QString targetPath;
    if (source.isEmpty()) {
        const SPUTest* test = spuApp->testManager()->currentTest();
        if (test) {
            source = test->protocolPath(false);
            // The time in milliseconds makes the name new for each opening. A protocol that has
            // been remade is therefore not hidden by an older copy, which the existence check
            // below would otherwise reuse.
            targetPath = target + QStringLiteral("protocol-") + test->guid() + QLatin1Char('-')
                + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".pdf");
        }
    } else {
        // A document given by its path keeps its file name, so a copy made earlier is opened again
        // instead of being replaced.
        targetPath = target + QFileInfo(source).fileName();
    }
    bool opened = false;
    if (!source.isEmpty() && !targetPath.isEmpty()) {
        if (!QFile::exists(targetPath))
            QFile::copy(source, targetPath);
        // The menu's documents are Qt resources, and files copied from there are read-only.
        // Without write permission the copy could not be deleted on Windows.
        QFile::setPermissions(targetPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        opened = QFile::exists(targetPath) && QDesktopServices::openUrl(QUrl::fromLocalFile(targetPath));
    }
    if (!opened)
        SPUMessageBox::exec(QMessageBox::Warning, QString(),
            tr("Došlo k chybě při zobrazení dokumentu. Zkontrolujte prosím, zda máte nainstalovanou "
               "aplikaci pro prohlížení souborů ve formátu PDF."),
            QMessageBox::Ok, this);
}

void MainWindow::showAdministration()
{
    changeWidget(AdministrationPage, -1, QString());
}

// m_previousPage is set when a document is chosen from the menu. Until then it is -1 and this call
// does nothing.
void MainWindow::showPreviousPage()
{
    changeWidget(m_previousPage, -1, QString());
}

void MainWindow::showtestProtocol()
{
    changeWidget(ProtocolPage, -1, QString());
}

// The test has to become the current one first, because an empty path makes openPdf look up the
// current test. It stays the current test afterwards.
void MainWindow::showTestProtocol(QString guid)
{
    spuApp->testManager()->setCurrentTest(guid);
    changeWidget(ProtocolPage, OverviewPage, QString());
}

void MainWindow::showAbout()
{
    changeWidget(AboutPage, -1, QString());
}

void MainWindow::hideAbout()
{
    changeWidget(LoginPage, -1, QString());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // With a test page open the examiner is asked once, and then everything is stopped and stored
    // without further questions. From the other pages the window closes through logout without
    // asking.
    if (m_pages->currentIndex() == AdministrationPage) {
        const int answer = SPUMessageBox::exec(QMessageBox::Question, QString(),
            tr("Ukončit aplikaci ") + QCoreApplication::applicationName() + QLatin1Char('?'),
            QMessageBox::Yes | QMessageBox::No, this);
        // Any answer but Yes, including dismissing the question, keeps the window open and the
        // test untouched.
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // The protocol of the open test is made before the program ends.
        SPUTest* test = spuApp->testManager()->currentTest();
        interruptAdministrationNoAsk();
        waitForProtocolRun(test);
        // Comes after the wait, as in logout, so the folder is not removed while a protocol run is
        // still given time to end.
        spuApp->testManager()->removeSubtestsFolder();
        event->accept();
        return;
    }
    logout();
    event->accept();
}

// ---------------------------------------------------------------------------
// Application menu
// ---------------------------------------------------------------------------

void MainWindow::buildMenu()
{
    // Recorder and menu are made anew with each build, so the list of audio inputs comes from a
    // fresh recorder. Pointers to the old menu or its actions must not be kept across a call.
    delete m_recorder;
    m_recorder = new QAudioRecorder();
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("applicationMenu"));

    QMenu* publicDocs = m_menu->addMenu(tr("Veřejné dokumenty"));
    m_privateDocsMenu = m_menu->addMenu(tr("Neveřejné dokumenty"));
    m_privateDocsMenu->setEnabled(spuApp->probator() != nullptr);
    m_menu->addSeparator();

    QMenu* audioMenu = m_menu->addMenu(tr("Zařízení pro diktafon"));
    const QString stored = SPUApplication::audioInput();
    const QList<SPUAudioInputs::Input> inputs = SPUAudioInputs::available(*m_recorder);
    QString marked = stored;
    // The setting holds an input's description, not its name. When nothing is stored, or the
    // stored device is no longer among the inputs, the mark goes to the input whose name is the
    // recorder's default. If none matches, no entry is marked.
    if (stored.isEmpty() || SPUAudioInputs::nameOf(inputs, stored).isEmpty()) {
        // The input in use is then the recorder's default one.
        marked.clear();
        for (const SPUAudioInputs::Input& input : inputs) {
            if (input.name == m_recorder->defaultAudioInput())
                marked = input.description;
        }
        // This also drops the choice of a device that is currently missing: when it is plugged in
        // again, the default stays in use until the examiner picks the device once more.
        SPUApplication::setAudioInput(QString());
    }
    // The group goes with the menu it belongs to.
    auto* group = new QActionGroup(m_menu);
    group->setExclusive(true);
    for (const SPUAudioInputs::Input& input : inputs) {
        QAction* action = audioMenu->addAction(input.description);
        group->addAction(action);
        action->setCheckable(true);
        action->setChecked(input.description == marked);
        connect(action, &QAction::triggered, this, &MainWindow::audioSourceChanged);
    }
    audioMenu->setEnabled(!audioMenu->actions().isEmpty());

    m_menu->addSeparator();
    connect(m_menu->addAction(tr("Zkontrolovat aktualizace")), &QAction::triggered, this, &MainWindow::checkUpdates);
    connect(m_menu->addAction(tr("Otevřít webovou stránku")), &QAction::triggered, this, &MainWindow::openWebpage);
    m_menu->addSeparator();
    connect(m_menu->addAction(tr("Ukončit")), &QAction::triggered, this, &MainWindow::closeWindow);

    addDocuments(m_privateDocsMenu, QStringLiteral(":/PrivateDocs/PrivateDocs/"));
    addDocuments(publicDocs, QStringLiteral(":/PublicDocs/PublicDocs/"));
}

// Fills the submenu with the folder's files, sorted by name without regard to case. Only files
// with the lower-case suffix "pdf" get an action that opens them; others are listed with a
// different icon and do nothing when clicked.
void MainWindow::addDocuments(QMenu* submenu, const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        // Cuts the dot and a three-letter suffix: "Manual.pdf" becomes "Manual". Files with longer
        // or shorter suffixes would get a wrong label.
        const QString text = entry.fileName().left(entry.fileName().size() - 4);
        if (entry.suffix() == QLatin1String("pdf")) {
            QAction* action = submenu->addAction(QIcon(QStringLiteral(":/Images/Images/pdf.png")), text);
            // The path travels with the action as a dynamic property, from which
            // handleDocsMenuSelection reads it back.
            action->setProperty("path", entry.absoluteFilePath());
            connect(action, &QAction::triggered, this, &MainWindow::handleDocsMenuSelection);
        } else {
            submenu->addAction(QIcon(QStringLiteral(":/Images/Images/pdfg.png")), text);
        }
    }
}

void MainWindow::showMenu(QPoint pos)
{
    // Building the menu just before showing it brings the audio inputs and the state of the
    // private documents up to date.
    buildMenu();
    m_menu->exec(pos);
}

void MainWindow::handleDocsMenuSelection()
{
    // Works only when called through an action's signal; in a direct call sender() is null and
    // nothing happens.
    const auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    m_previousPage = m_pages->currentIndex();
    changeWidget(ProtocolPage, -2, action->property("path").toString());
}

void MainWindow::checkUpdates()
{
    win_sparkle_check_update_with_ui();
}

void MainWindow::openWebpage()
{
    if (!QDesktopServices::openUrl(QUrl(QString::fromUtf8(KorvanBuildSettings::webpageUrl))))
        SPUMessageBox::exec(QMessageBox::Warning, QString(),
            tr("Došlo k chybě při otevírání webové stránky. Zkontrolujte prosím, zda máte nainstalovaný "
               "webový prohlížeč."),
            QMessageBox::Ok, this);
}

void MainWindow::audioSourceChanged()
{
    // The action's text is the input's description, the same value buildMenu compares with the
    // setting to place the mark.
    if (const auto* action = qobject_cast<QAction*>(sender()))
        SPUApplication::setAudioInput(action->text());
}

// ---------------------------------------------------------------------------
// Administration lifecycle
// ---------------------------------------------------------------------------

bool MainWindow::stopAdministration()
{
    if (!m_editTestWidget)
        return false;
    const bool shown = m_editTestWidget->isVisible();
    // Both questions come before the status changes, so backing out of either leaves the test in
    // its present status and the page open.
    if (shown && !m_editTestWidget->askAboutRecording())
        return false;
    if (!SPUMessageBox::confirm(QMessageBox::Question, tr("Ukončit administraci?"),
            tr("Po ukončení administrace bude možné probandovy odpovědi doplnit a zkontrolovat. "
               "Současně budou zastaveny všechny běžící časomíry."),
            tr("Zpět"), tr("Ukončit administraci"), this))
        return false;
    SPUTest* test = spuApp->testManager()->currentTest();
    if (shown) {
        // Timers are stopped in the open page and in the test's subtests, and this happens before
        // the page is left, so the data stored on leaving belongs to stopped timers.
        m_editTestWidget->stopTimers();
        if (test)
            test->stopSubtestTimers();
    }
    if (test) {
        test->setStatus(SPUTest::ToCheck);
        m_overviewWidget->modifyTest(test->guid());
    }
    changeWidget(OverviewPage, -1, QString());
    // Leaving the page has stored its data; the status change is kept even
    // if the protocol cannot be made.
    if (test)
        spuApp->testManager()->saveTest(test);
    // Started last, when the test already has the status ToCheck and its data has been saved. A
    // null test is ignored.
    startProtocolRun(test);
    return true;
}

// Answers the left button for every test status, so it is also the way out of a finished or
// archived test that was only being viewed.
void MainWindow::interruptAdministration()
{
    if (m_pages->currentIndex() != AdministrationPage || !m_editTestWidget)
        return;
    const bool shown = m_editTestWidget->isVisible();
    if (shown && !m_editTestWidget->askAboutRecording())
        return;
    // The page is read into the record before the question about timers. If the examiner then
    // chooses to stay, the record is merely up to date and the administration goes on.
    m_editTestWidget->saveSubtestData();
    SPUTest* test = spuApp->testManager()->currentTest();
    if (shown && !m_editTestWidget->askAboutTimers())
        return;
    startProtocolRun(test);
    changeWidget(OverviewPage, -1, QString());
    // A test with a closed status is not written again; leaving it changes nothing in its record.
    if (test && !SPUTest::isClosedStatus(test->status()))
        spuApp->testManager()->saveTest(test);
}

// The variant for closing the program: timers and recording are stopped instead of asked about.
// The page is read only after that, so the record and the protocol made from it hold the final
// state.
void MainWindow::interruptAdministrationNoAsk()
{
    if (m_pages->currentIndex() == AdministrationPage && m_editTestWidget) {
        SPUTest* test = spuApp->testManager()->currentTest();
        m_editTestWidget->stopTimers();
        if (test)
            test->stopSubtestTimers();
        m_editTestWidget->stopRecording();
        m_editTestWidget->saveSubtestData();
        startProtocolRun(test);
        if (test && !SPUTest::isClosedStatus(test->status()))
            spuApp->testManager()->saveTest(test);
    }
    changeWidget(OverviewPage, -1, QString());
}

void MainWindow::closeAdministration()
{
    if (!SPUMessageBox::confirm(QMessageBox::Question, tr("Uzavřít administraci?"),
            tr("Po uzavření administrace bude sestaven výsledný protokol. Nebude už možné "
               "provést žádné změny."),
            tr("Zpět"), tr("Uzavřít administraci"), this, true))
        return;
    // The page's last answers must be in the record before the protocol run below starts, or the
    // protocol would lack them.
    if (m_editTestWidget)
        m_editTestWidget->saveSubtestData();
    SPUTest* test = spuApp->testManager()->currentTest();
    if (test) {
        // The run starts while the test is still open for checking: a closed
        // test keeps the protocol it has.
        startProtocolRun(test);
        // The record is complete by now, so the save below writes the answers together with the
        // new status.
        test->setStatus(SPUTest::Finished);
        spuApp->testManager()->saveTest(test);
        m_overviewWidget->modifyTest(test->guid());
    }
    changeWidget(OverviewPage, -1, QString());
}

void MainWindow::startProtocolRun(SPUTest* test)
{
    if (!test)
        return;
    // Connected before createProtocol, which may emit the signal before it returns. The unique
    // connection keeps a second run of the same test from calling the slot twice.
    connect(test, &SPUTest::procotolIsCreating, this, &MainWindow::procotolIsCreating, Qt::UniqueConnection);
    test->createProtocol();
}

// Returns at once when no run is under way. Otherwise it ends when the protocol is done, the test
// is destroyed or the time limit passes, so callers cannot take for granted that the protocol
// exists or that the test is still there.
void MainWindow::waitForProtocolRun(SPUTest* test)
{
    if (!test || !test->isCreatingProtocol())
        return;
    // The examiner sees the progress dialog meanwhile; nothing they type or
    // click is taken until the run has ended.
    QEventLoop loop;
    connect(test, &SPUTest::protocolCreated, &loop, &QEventLoop::quit);
    connect(test, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Without the limit, a run that never reports its end would keep logout and closing the
    // program waiting forever.
    QTimer::singleShot(protocolWaitLimit, &loop, &QEventLoop::quit);
    // Qt holds back the excluded input events instead of discarding them, so clicks made during
    // the wait are delivered afterwards.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::sendTest()
{
    spuApp->testManager()->sendSelectedTest();
}

void MainWindow::makeProgressWindow(QWidget* dialog)
{
    // Qt needs CustomizeWindowHint for changes to single title bar buttons to take effect.
    // Changing the flags hides a visible window, so this has to be called before show().
    dialog->setWindowFlags((dialog->windowFlags() | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint)
        & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
}

void MainWindow::procotolIsCreating()
{
    auto* test = qobject_cast<SPUTest*>(sender());
    // sender() is null when the slot is called directly; the current test then stands in.
    if (!test)
        test = spuApp->testManager()->currentTest();
    if (test)
        connect(test, &SPUTest::protocolCreated, this, &MainWindow::protocolCreated, Qt::UniqueConnection);
    if (!m_protocolProgressDialog) {
        auto* dialog = new QProgressDialog(this);
        makeProgressWindow(dialog);
        dialog->setLabelText(tr("Sestavuji protokol..."));
        dialog->setCancelButton(nullptr);
        // The bar is set to its maximum right away, and with auto reset and auto close left on,
        // QProgressDialog would hide itself at that value.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setRange(0, 100);
        dialog->setMinimumDuration(500);
        m_protocolProgressDialog = dialog;
    }
    // cancel() hides and resets the dialog even with auto close off. It also stops the timer by
    // which a QProgressDialog shows itself, so the dialog does not pop up when there is no test.
    m_protocolProgressDialog->cancel();
    if (test) {
        m_protocolProgressDialog->setValue(100);
        m_protocolProgressDialog->show();
        m_protocolProgressDialog->raise();
        m_protocolProgressDialog->activateWindow();
    }
}

void MainWindow::protocolCreated(bool isOk)
{
    if (m_protocolProgressDialog)
        m_protocolProgressDialog->cancel();
    auto* test = qobject_cast<SPUTest*>(sender());
    // The connection lasts for one run; procotolIsCreating makes it again for the next.
    if (test)
        disconnect(test, &SPUTest::protocolCreated, this, &MainWindow::protocolCreated);
    else
        test = spuApp->testManager()->currentTest();
    if (isOk) {
        if (test)
            m_overviewWidget->modifyTest(test->guid());
        // A test opened while the run was under way stays open: leaving its
        // page here would skip the questions about its timers and recording.
        if (m_pages->currentIndex() != AdministrationPage)
            changeWidget(OverviewPage, -1, QString());
        return;
    }
    // This slot can run inside the loop of waitForProtocolRun, where a box with its own exec()
    // would hold up the wait until it was dismissed.
    showNonBlockingBox(SPUMessageBox::create(
        QMessageBox::Warning, QString(), tr("Chyba při sestavování protokolu testu."), QMessageBox::Ok, this));
}

void MainWindow::uploadStarted()
{
    auto* dialog = new QProgressDialog(this);
    makeProgressWindow(dialog);
    // Each upload gets its own dialog, which deletes itself when uploadFinished closes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLabelText(tr("Odesílám..."));
    dialog->setRange(0, 100);
    dialog->setCancelButton(nullptr);
    dialog->setModal(true);
    // Reaching 100 percent means only that the data has been sent. The dialog stays until the
    // result arrives.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    m_uploadProgressDialog = dialog;
}

void MainWindow::uploadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // The checks keep a report of 0 of 0 bytes out of the division; 512 of 2048 bytes gives 25. As
    // the dialog is modal, setValue also processes pending events, so other slots may run before
    // it returns.
    if (m_uploadProgressDialog && bytesSent != 0 && bytesTotal != 0)
        m_uploadProgressDialog->setValue(static_cast<int>(double(bytesSent) / double(bytesTotal) * 100.0));
}

void MainWindow::uploadStarted(int numTests)
{
    auto* dialog = new SPUMultiProgressDialog(numTests, this);
    dialog->setWindowTitle(tr("Odesílám..."));
    makeProgressWindow(dialog);
    dialog->setFixedSize(dialog->size());
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    m_multiProgressDialog = dialog;
}

void MainWindow::multiUploadProgress(int testIndex, qlonglong bytesSent, qlonglong bytesTotal)
{
    if (m_multiProgressDialog && bytesSent != 0 && bytesTotal != 0)
        m_multiProgressDialog->setProgress(testIndex, bytesSent, bytesTotal);
}

void MainWindow::uploadFinished(QNetworkReply::NetworkError code, QString errorString)
{
    if (m_uploadProgressDialog)
        m_uploadProgressDialog->close();
    showUploadResult(code, errorString, true);
}

void MainWindow::multiUploadFinished(QNetworkReply::NetworkError code, QString errorString)
{
    if (m_multiProgressDialog)
        m_multiProgressDialog->close();
    showUploadResult(code, errorString, false);
}

// An upload ends in one of three messages: success, an error with the given text for
// UnknownContentError, or a general hint to check the connection for any other code.
void MainWindow::showUploadResult(QNetworkReply::NetworkError code, const QString& errorString, bool single)
{
    QMessageBox* box = nullptr;
    if (code == QNetworkReply::NoError) {
        box = SPUMessageBox::create(QMessageBox::Information, QString(),
            tr("Protokol byl odeslán na Vaši e-mailovou adresu a anonymizovaná data byla "
               "uložena do databáze pro průběžné zpřesňování norem."),
            QMessageBox::Ok, this);
        // After a single upload the current test's entry is refreshed by itself. After several
        // there is no one test to name, and testListChanged below has to do.
        if (single) {
            if (SPUTest* test = spuApp->testManager()->currentTest())
                m_overviewWidget->modifyTest(test->guid());
        }
        m_overviewWidget->testListChanged();
    } else if (code == QNetworkReply::UnknownContentError) {
        box = SPUMessageBox::create(
            QMessageBox::Warning, QString(), tr("Při odesílání došlo k chybě ") + errorString, QMessageBox::Ok, this);
    } else {
        box = SPUMessageBox::create(QMessageBox::Warning, QString(),
            tr("Při odesílání došlo k chybě. Zkontrolujte prosím připojení k internetu."), QMessageBox::Ok, this);
    }
    showNonBlockingBox(box);
}

// Takes over the box and returns at once. mesageBoxFinished deletes it after the answer, so
// callers must not keep the pointer.
void MainWindow::showNonBlockingBox(QMessageBox* box)
{
    connect(box, &QMessageBox::finished, this, &MainWindow::mesageBoxFinished);
    box->show();
}

void MainWindow::mesageBoxFinished(int retCode)
{
    Q_UNUSED(retCode)
    if (auto* box = qobject_cast<QMessageBox*>(sender())) {
        disconnect(box, &QMessageBox::finished, this, &MainWindow::mesageBoxFinished);
        // The box is still emitting finished() at this point, so it must not be deleted before
        // control is back in the event loop.
        box->deleteLater();
    }
}
