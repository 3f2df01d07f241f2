/*
 * Drives the overview page of a real main window with simulated clicks, keys and text, and
 * compares the circles, the table, the search field and the dialogs with the tests the test
 * manager holds. init() empties the tests directory, builds a window and signs an examiner in;
 * cleanup() signs out and deletes the window. Data arrives either through addTest(), which hands
 * one test to the manager, or through showManyTests(), which writes files and reloads. Modal
 * dialogs block the call that opens them, so a ModalAnswerer has to be armed before that call. The
 * application object and its manager outlive the single test function, while the window does not.
 */
#include "KorvanTestMain.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SPUApplication.h"
#include "SPUCirclePushButton.h"
#include "SPUOverViewWidget.h"
#include "SPUProbator.h"
#include "SPUTableView.h"
#include "SPUTest.h"
#include "SPUTestManager.h"

#include "SPUTestTableModel.h"
#include <QSignalSpy>
#include <QTcpServer>

#include "SPUTestEditCellWidget.h"

#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>

#include <algorithm>

// Qt Test runs the private slots as test functions in their declared order, with init() and
// cleanup() around each run. A function with a _data() partner runs once for each data row, each
// time with a fresh window. The helpers stand under plain private, because as slots they would be
// run as tests too.
class TestOverview : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void circlesAndCaptions();
    void emptyTableShowsTheHint();
    void countsAndFilters();
    void searchIgnoresDiacriticsAndDisablesFilters_data();
    void searchIgnoresDiacriticsAndDisablesFilters();
    void statusChangeRemovesTheRow_data();
    void statusChangeRemovesTheRow();
    void creatingATestSwitchesToOngoing();
    void newCircleOpensTheDialogOnce();
    void longPressReopensAClosedTest_data();
    void longPressReopensAClosedTest();
    void deleteKeyAsksAndDeletes();
    void doubleClickAndEnterOpenTheTest();
    void sendQuestion();
    void headerIndicatorAndColumnWidths();
    void searchFieldHasTheFocusAfterEachSignIn();
    void namesSortByCzechCollation();
    void disabledCirclesLookDisabled();

    // Many rows: cell widgets exist only for the rows in view.
    void guidOfRowsScrolledIntoView_data();
    void guidOfRowsScrolledIntoView();
    void longPressOnARowNeverInViewBefore();
    void deleteOnTheLastRow();
    void modifyingATestOutOfView();

private:
    // The lookup goes by object name and gives null when nothing matches, so renaming a circle in
    // the page breaks its users here. circlesAndCaptions() checks the five names for null.
    SPUCirclePushButton* circle(const char* name) const { return m_overview->findChild<SPUCirclePushButton*>(name); }
    SPUTableView* table() const { return m_overview->findChild<SPUTableView*>("tableViewTests"); }
    QStringList shownNames() const;
    SPUTest* addTest(const QString& name, int status);
    void signIn(const QString& name);
    // Puts `count` tests on disk ("Proband 000" ...; statuses 1 to 4 in
    // turn) and shows them, as a sign-in would.
    void showManyTests(int count);
    // Checks that every cell widget in view carries its row's test and
    // stands on its row; returns how many there are.
    int checkBoundCellWidgets();

    // Created in init() and deleted in cleanup(). m_overview is fetched anew from each window and
    // is not deleted separately.
    MainWindow* m_window = nullptr;
    SPUOverViewWidget* m_overview = nullptr;
};

void TestOverview::init()
{
    // Uploads go to a loopback port where nothing listens: they fail at once.
    {
        // Without a port number, listen() takes a free port chosen by the system. The probe is
        // destroyed at the end of this block, which closes the port again, while its number lives
        // on in the environment variable.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        qputenv("KORVAN_UPLOAD_BASE_URL",
            QStringLiteral("http://127.0.0.1:%1/korvan/api/test/").arg(probe.serverPort()).toUtf8());
    }
    // This must come before signIn(), which loads the tests from disk: files left by the previous
    // test function would otherwise add to the counts and rows.
    QDir(spuApp->testsPath()).removeRecursively();
    m_window = new MainWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_overview = m_window->overviewWidget();
    signIn(QStringLiteral("Jan Novák"));
}

void TestOverview::cleanup()
{
    // Some functions sign out and in again themselves, so the sign-out depends on an examiner
    // being set. It goes through the window and therefore precedes the deletion.
    if (spuApp->probator())
        m_window->logout();
    delete m_window;
    m_window = nullptr;
}

// The examiner is set before the tests are loaded, and both are in place before the window is told
// of the login and shows the overview. Functions that change the examiner call logout() first. The
// password is the same for every name, so signing in again under a known name uses the password of
// the first time.
void TestOverview::signIn(const QString& name)
{
    SPUProbator* probator = SPUProbator::signIn(name, QStringLiteral("heslo"));
    spuApp->setProbator(probator);
    spuApp->testManager()->loadTests();
    m_window->login();
    m_window->changeWidget(MainWindow::OverviewPage);
}

// Callers check rows and circles right after this returns, without running the event loop, so the
// page has to refresh within the manager's addTest(). Name and status are set first, so that this
// refresh already sees them. The manager keeps this very object: later checks compare its current
// test with the returned pointer and read the changed status through it.
SPUTest* TestOverview::addTest(const QString& name, int status)
{
    auto* test = new SPUTest(spuApp->probator(), nullptr);
    test->setName(name);
    test->setStatus(status);
    spuApp->testManager()->addTest(test);
    return test;
}

// Reads the model, so rows scrolled out of view count too. The sorting makes the result
// independent of the table's order; expected lists must therefore be in plain QString order, not
// in Czech order.
QStringList TestOverview::shownNames() const
{
    QStringList names;
    for (int row = 0; row < m_overview->model()->rowCount(); ++row)
        names << m_overview->model()->item(row, 0)->text();
    names.sort();
    return names;
}

// The page has no tests yet, so the four status circles must show 0. QRect::right() is left plus
// width minus one: a 130-pixel circle at x = 0 ends at 129, and its neighbour touches it when it
// starts at 130, hence the + 1 in the geometry check.
void TestOverview::circlesAndCaptions()
{
    const struct
    {
        const char* name;
        const char* sprite;
        const char* text;
    } circles[] = {
        { "circleNew", "purple", "+" },
        { "circleOngoing", "red", "0" },
        { "circleToCheck", "yellow", "0" },
        { "circleFinished", "green", "0" },
        { "circleArchived", "blue", "0" },
    };
    for (const auto& c : circles) {
        SPUCirclePushButton* button = circle(c.name);
        QVERIFY2(button, c.name);
        QCOMPARE(button->size(), QSize(130, 130));
        QVERIFY(button->isCheckable());
        QCOMPARE(button->text(), QString::fromLatin1(c.text));
        QCOMPARE(button->font().pointSize(), 35);
        QVERIFY(button->font().bold());
        QCOMPARE(button->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::white));
        // QImage takes images of different formats as unequal even when they look the same, so the
        // expected sprite is converted to the format of the button's bitmap first.
        QCOMPARE(button->backGroundBitmap().toImage(),
            QImage(QStringLiteral(":/Images/Images/circle_big_%1_inone.png").arg(QLatin1String(c.sprite)))
                .convertToFormat(button->backGroundBitmap().toImage().format()));
    }
    // The captions are recognised by their font size of 14 pixels, so another label of that size
    // on the page would end up in this list and fail the comparison. Both lists are sorted because
    // the order of the found children does not matter.
    QStringList captions;
    for (QLabel* label : m_overview->findChildren<QLabel*>()) {
        if (label->font().pixelSize() == 14)
            captions << label->text();
    }
    captions.sort();
    QStringList expected{ QStringLiteral("AKTUÁLNĚ\nPROBÍHAJÍCÍ"), QStringLiteral("K DOPLNĚNÍ,\nKE KONTROLE"),
        QStringLiteral("NOVÝ"), QStringLiteral("UZAVŘENÉ,\nK ODESLÁNÍ"), QStringLiteral("UZAVŘENÉ,\nODESLANÉ") };
    expected.sort();
    QCOMPARE(captions, expected);
    // Neighbouring circles touch, so their bars make one line.
    QCOMPARE(circle("circleOngoing")->geometry().left(), circle("circleNew")->geometry().right() + 1);
    QCOMPARE(circle("circleOngoing")->y(), circle("circleArchived")->y());
}

void TestOverview::emptyTableShowsTheHint()
{
    QVERIFY(m_overview->findChild<QWidget*>("widgetNoTestsHint")->isVisible());
    QCOMPARE(m_overview->findChild<QLabel*>("label")->text(), QStringLiteral("Žádné testy"));
    QHeaderView* header = table()->horizontalHeader();
    QVERIFY(!header->isEnabled());
    QVERIFY(!table()->isSortingEnabled());
    // While the list is empty the table is cut down to its header. The first test must lift that
    // limit together with the hint, the disabled header and the disabled sorting.
    QCOMPARE(table()->maximumHeight(), header->height());

    addTest(QStringLiteral("První"), 1);
    QVERIFY(!m_overview->findChild<QWidget*>("widgetNoTestsHint")->isVisible());
    QVERIFY(header->isEnabled());
    QVERIFY(table()->isSortingEnabled());
    // This is Qt's default maximum size for a widget, which means no limit.
    QCOMPARE(table()->maximumHeight(), 16777215);
}

// Statuses 1 to 4 belong to the ongoing, to-check, finished and archived circles in that order, so
// the seven tests give the counts 2, 1, 1 and 3. The circles filter exclusively: checking one
// unchecks the other, and a filter of -1 stands for the whole list.
void TestOverview::countsAndFilters()
{
    addTest(QStringLiteral("O1"), 1);
    addTest(QStringLiteral("O2"), 1);
    addTest(QStringLiteral("K1"), 2);
    addTest(QStringLiteral("U1"), 3);
    addTest(QStringLiteral("S1"), 4);
    addTest(QStringLiteral("S2"), 4);
    addTest(QStringLiteral("S3"), 4);
    QCOMPARE(circle("circleOngoing")->text(), QStringLiteral("2"));
    QCOMPARE(circle("circleToCheck")->text(), QStringLiteral("1"));
    QCOMPARE(circle("circleFinished")->text(), QStringLiteral("1"));
    QCOMPARE(circle("circleArchived")->text(), QStringLiteral("3"));
    QCOMPARE(m_overview->model()->rowCount(), 7);

    QTest::mouseClick(circle("circleArchived"), Qt::LeftButton);
    QCOMPARE(m_overview->statusFilter(), 4);
    QCOMPARE(shownNames(), (QStringList{ QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3") }));
    QTest::mouseClick(circle("circleOngoing"), Qt::LeftButton);
    QCOMPARE(m_overview->statusFilter(), 1);
    QVERIFY(!circle("circleArchived")->isChecked());
    QCOMPARE(shownNames(), (QStringList{ QStringLiteral("O1"), QStringLiteral("O2") }));
    // A refresh keeps the filter.
    addTest(QStringLiteral("O3"), 1);
    QCOMPARE(shownNames().size(), 3);
    // Clicking the checked circle shows everything again.
    QTest::mouseClick(circle("circleOngoing"), Qt::LeftButton);
    QCOMPARE(m_overview->statusFilter(), -1);
    QCOMPARE(m_overview->model()->rowCount(), 8);
}

void TestOverview::searchIgnoresDiacriticsAndDisablesFilters_data()
{
    // Each expected list must be in the order in which shownNames() sorts. The second row differs
    // from the stored name in case as well as being a fragment, and the third has two hits with
    // different statuses.
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("plain letters find accents")
        << QStringLiteral("cerny") << QStringList{ QStringLiteral("Adam Černý") };
    QTest::newRow("accents too") << QStringLiteral("ČERN") << QStringList{ QStringLiteral("Adam Černý") };
    QTest::newRow("part of a name") << QStringLiteral("ová")
                                    << QStringList{ QStringLiteral("Běla Šťastná-Nová"), QStringLiteral("Iva Malová") };
    QTest::newRow("nothing") << QStringLiteral("xyz") << QStringList();
}

void TestOverview::searchIgnoresDiacriticsAndDisablesFilters()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    addTest(QStringLiteral("Adam Černý"), 1);
    addTest(QStringLiteral("Běla Šťastná-Nová"), 3);
    addTest(QStringLiteral("Iva Malová"), 4);
    // The filter is set first so that the search has to drop it: "Adam Černý" has status 1 and
    // "Iva Malová" status 4, and neither would be found among closed tests. The click also brings
    // up the question about sending, which does not block, so it is fetched afterwards and closed.
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
    if (QMessageBox* box = m_overview->sendMessageBox())
        box->close();

    auto* search = m_overview->findChild<QLineEdit*>("lineEditSearch");
    QCOMPARE(search->placeholderText(), QStringLiteral("Vyhledat podle jména ve všech testech"));
    // Typed as one insertion: the test tool only types ASCII keys.
    search->insert(keyword);
    QCOMPARE(search->text(), keyword);
    QCOMPARE(shownNames(), found);
    for (const char* name : { "circleOngoing", "circleToCheck", "circleFinished", "circleArchived" }) {
        QVERIFY(!circle(name)->isChecked());
        QVERIFY(!circle(name)->isEnabled());
    }
    QVERIFY(circle("circleNew")->isEnabled());
    // The hint appears exactly when the search finds nothing, although the manager still holds
    // tests.
    QCOMPARE(found.isEmpty(), m_overview->findChild<QWidget*>("widgetNoTestsHint")->isVisible());

    // A refresh while searching keeps to the keyword in the field.
    addTest(QStringLiteral("Zdeněk Nový"), 2);
    // The added name matches none of the keywords; even for "ová" the accent-free forms are "novy"
    // and "ova". The expected list therefore stays the same as before the refresh.
    QCOMPARE(search->text(), keyword);
    QCOMPARE(shownNames(), found);
    // The circles count the whole store and not the search result: the new test with status 2 is
    // counted here although the table does not show it.
    QCOMPARE(circle("circleToCheck")->text(), QStringLiteral("1"));

    // The filter dropped by the search does not come back: the four rows include the tests that
    // are not closed.
    search->clear();
    QCOMPARE(m_overview->model()->rowCount(), 4);
    for (const char* name : { "circleOngoing", "circleToCheck", "circleFinished", "circleArchived" })
        QVERIFY(circle(name)->isEnabled());

    // Signing out clears the field.
    QTest::keyClicks(search, QStringLiteral("x"));
    m_overview->logout();
    QCOMPARE(search->text(), QString());
}

void TestOverview::statusChangeRemovesTheRow_data()
{
    QTest::addColumn<bool>("filtered");
    QTest::newRow("filtered to closed tests: the row goes") << true;
    QTest::newRow("unfiltered list: the row stays") << false;
}

// Two closed tests are stored and one of them is reopened, which moves it from status 3 to 2. The
// circles must show 1 and 1 in both data rows; the filter decides whether the reopened test still
// has a row.
void TestOverview::statusChangeRemovesTheRow()
{
    QFETCH(bool, filtered);
    SPUTest* closed = addTest(QStringLiteral("Uzavřený"), 3);
    addTest(QStringLiteral("Jiný uzavřený"), 3);
    if (filtered) {
        QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
        if (QMessageBox* box = m_overview->sendMessageBox())
            box->close();
    }
    QCOMPARE(m_overview->model()->rowCount(), 2);
    spuApp->testManager()->reopenTestOfGuid(closed->guid());
    QCOMPARE(m_overview->model()->rowCount(), filtered ? 1 : 2);
    // The row is looked up by GUID because a change of status may move it in the sort order. The
    // value -1 remains when the test is no longer shown, which is expected exactly in the filtered
    // case.
    int reopenedRow = -1;
    for (int row = 0; row < m_overview->model()->rowCount(); ++row) {
        if (SPUTableView::guidOfRow(table(), row) == closed->guid())
            reopenedRow = row;
    }
    QCOMPARE(reopenedRow >= 0, !filtered);
    if (!filtered)
        QCOMPARE(m_overview->model()->item(reopenedRow, SPUTestTableModel::StatusColumn)->text(),
            SPUTestTableModel::statusText(SPUTest::ToCheck));
    QCOMPARE(circle("circleFinished")->text(), QStringLiteral("1"));
    QCOMPARE(circle("circleToCheck")->text(), QStringLiteral("1"));
}

// Starts from the to-check filter, under which a new test with status 1 would be invisible. The
// page has to move the filter to the ongoing circle, and the older test then drops out of the
// list.
void TestOverview::creatingATestSwitchesToOngoing()
{
    addTest(QStringLiteral("Ke kontrole"), 2);
    QTest::mouseClick(circle("circleToCheck"), Qt::LeftButton);
    QCOMPARE(m_overview->statusFilter(), 2);

    ModalAnswerer answerer;
    // The handler runs while the click on the new circle is still inside the dialog. The create
    // button acts on the press itself: no release is sent, and the test must exist afterwards.
    answerer.handle([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("lineEditName")->insert(QStringLiteral("Nováček"));
        QTest::mousePress(dialog->findChild<QPushButton*>("pushButtonCreate"), Qt::LeftButton);
    });
    QTest::mouseClick(circle("circleNew"), Qt::LeftButton);
    QVERIFY(answerer.answered());
    QCOMPARE(m_overview->statusFilter(), 1);
    QVERIFY(circle("circleOngoing")->isChecked());
    QVERIFY(!circle("circleToCheck")->isChecked());
    QCOMPARE(shownNames(), QStringList{ QStringLiteral("Nováček") });
    QVERIFY(!circle("circleNew")->isChecked());
}

void TestOverview::newCircleOpensTheDialogOnce()
{
    ModalAnswerer answerer;
    // With repeating on, a second dialog would be answered as well and show up as a count of 2,
    // instead of blocking the run.
    answerer.setRepeating(true);
    answerer.pressEscape();
    // The dialog runs modally inside the click: a second one would have
    // been answered by now as well.
    QTest::mouseClick(circle("circleNew"), Qt::LeftButton);
    QCOMPARE(answerer.answerCount(), 1);
    QCOMPARE(answerer.title(), QStringLiteral("Nový test"));
    // The circle is checkable like the filter circles, so the click would leave it checked unless
    // the page resets it. Cancelling must also leave the table empty.
    QVERIFY(!circle("circleNew")->isChecked());
    QCOMPARE(circle("circleNew")->normalizedValue(), 0.0);
    QCOMPARE(m_overview->model()->rowCount(), 0);
}

void TestOverview::longPressReopensAClosedTest_data()
{
    // An empty answer means that no question is expected. Reopening leads to status 2 and not back
    // to 1, and cancelling keeps the status.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("after");
    QTest::newRow("closed, open it") << 3 << QStringLiteral("Otevřít") << 2;
    QTest::newRow("sent, cancel") << 4 << QStringLiteral("Zrušit") << 4;
    QTest::newRow("ongoing is not asked") << 1 << QString() << 1;
}

void TestOverview::longPressReopensAClosedTest()
{
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(int, after);
    SPUTest* test = addTest(QStringLiteral("Dlouhý stisk"), status);
    // Shortens the hold needed for a long press to 50 milliseconds, to keep the run short.
    table()->pressTimer()->setInterval(50);
    ModalAnswerer answerer;
    // The answerer is armed even when no question is expected. An unexpected dialog would then be
    // cancelled rather than block the run, and answered() would give it away below.
    answerer.clickButton(answer.isEmpty() ? QStringLiteral("Zrušit") : answer);
    const QRect cell = table()->visualRect(m_overview->model()->index(0, 0));
    // Press and release are sent separately, so that the button stays down while the event loop
    // runs and the timer can fire. visualRect() is in viewport coordinates, so the events go to
    // the viewport and not to the table.
    QTest::mousePress(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // When no question is expected this passes at once, and the wait for the timer below is what
    // gives a wrong question the time to appear.
    QTRY_VERIFY_WITH_TIMEOUT(answerer.answered() || answer.isEmpty(), 3000);
    // The timer stops itself when it has fired.
    QTRY_VERIFY(!table()->pressTimer()->isActive());
    QTest::mouseRelease(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(answerer.answered(), !answer.isEmpty());
    if (answerer.answered()) {
        QCOMPARE(answerer.title(), QStringLiteral("Korvan"));
        QCOMPARE(answerer.text(), QStringLiteral("Opravdu chcete administraci znovu otevřít?"));
        QCOMPARE(answerer.buttonRole(QStringLiteral("Zrušit")), int(QMessageBox::RejectRole));
        QCOMPARE(answerer.buttonRole(QStringLiteral("Otevřít")), int(QMessageBox::AcceptRole));
    }
    QCOMPARE(test->status(), after);
}

void TestOverview::deleteKeyAsksAndDeletes()
{
    SPUTest* test = addTest(QStringLiteral("Ke smazání"), 1);
    // Copied beforehand, because the test is removed from the manager by the time the GUID is
    // looked up again.
    const QString guid = test->guid();
    table()->setFocus();
    table()->setCurrentIndex(m_overview->model()->index(0, 0));
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("Yes"));
    QTest::keyClick(table(), Qt::Key_Delete);
    QVERIFY(answerer.answered());
    // The comparison ends at the opening bracket, so what the question adds after the name is left
    // unchecked.
    QVERIFY(answerer.text().startsWith(QStringLiteral("Smazat test Ke smazání (")));
    QCOMPARE(spuApp->testManager()->testOfGuid(guid), nullptr);
    QCOMPARE(m_overview->model()->rowCount(), 0);
    QVERIFY(m_overview->findChild<QWidget*>("widgetNoTestsHint")->isVisible());
}

void TestOverview::doubleClickAndEnterOpenTheTest()
{
    SPUTest* first = addTest(QStringLiteral("Otevírám"), 1);
    const QRect cell = table()->visualRect(m_overview->model()->index(0, 0));
    // As the window system delivers it: a click, then the double-click.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(spuApp->testManager()->currentTest(), first);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::AdministrationPage));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Korvan - Otevírám - Administrace"));

    // Page and current test are both reset, so that the Return key has to set them again and
    // cannot pass on the result of the double-click. The current cell is now in column 1, which
    // shows that the key works outside the name column too.
    m_window->changeWidget(MainWindow::OverviewPage);
    spuApp->testManager()->setCurrentTest(QString());
    table()->setFocus();
    table()->setCurrentIndex(m_overview->model()->index(0, 1));
    QTest::keyClick(table(), Qt::Key_Return);
    QCOMPARE(spuApp->testManager()->currentTest(), first);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::AdministrationPage));
}

// The question depends on the examiner having a closed test of their own, while the sending may
// cover everyone's. The first part therefore stores a closed test under another name and signs
// back in, which loads it from disk.
void TestOverview::sendQuestion()
{
    // Another examiner's closed test on disk.
    m_window->logout();
    signIn(QStringLiteral("Druhá Zkoušející"));
    addTest(QStringLiteral("Cizí uzavřený"), 3);
    m_window->logout();
    signIn(QStringLiteral("Jan Novák"));

    // No closed test of one's own: no question.
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
    QCOMPARE(m_overview->sendMessageBox(), nullptr);
    // Unchecks the circle, so that the next click checks it again and can bring up the question.
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);

    addTest(QStringLiteral("Můj uzavřený"), 3);
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
    // The box is modal but does not run inside the click, so it can be inspected here while it is
    // open.
    QMessageBox* box = m_overview->sendMessageBox();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->isModal());
    QCOMPARE(box->text(), QStringLiteral("Odeslat protokoly a anonymizovaná data uzavřených administrací?"));
    QCOMPARE(box->windowTitle(), QString());
    QCOMPARE(box->parentWidget(), m_overview);
    QStringList texts;
    // The buttons carry no role that would tell them apart, so they are identified by their
    // labels. The default button is the one that sends nothing, so a hasty Enter has no effect on
    // the data.
    for (QAbstractButton* button : box->buttons()) {
        texts << button->text();
        QCOMPARE(box->buttonRole(button), QMessageBox::NoRole);
        if (button->text() == QLatin1String("Jen moje"))
            QVERIFY(button->isEnabled());
    }
    texts.sort();
    QCOMPARE(texts,
        (QStringList{
            QStringLiteral("Jen moje"), QStringLiteral("Nyní nic neodesílat"), QStringLiteral("Všech uživatelů") }));
    QCOMPARE(box->defaultButton()->text(), QStringLiteral("Nyní nic neodesílat"));

    // Sending reaches the store: a batch of both examiners' closed tests.
    QPointer<QMessageBox> asked = box;
    // The spies must exist before the button is clicked, or signals emitted during the click would
    // be missed. uploadStarted is overloaded, and qOverload picks the form with the number of
    // tests.
    QSignalSpy started(spuApp->testManager(), qOverload<int>(&SPUTestManager::uploadStarted));
    QSignalSpy finished(spuApp->testManager(), &SPUTestManager::multiUploadFinished);
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("Všech uživatelů"))
            button->click();
    }
    // The QPointer turns null when the box is deleted, so this accepts a deleted box as well as a
    // hidden one.
    QTRY_VERIFY(!asked || !asked->isVisible());
    // Both signals are expected once for the whole batch and not once for each test: a single
    // start announces 2 tests.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().at(0).toInt(), 2); // the own test and the other examiner's
    // The first request failed too: the batch reports that through the last reply.
    QCOMPARE(finished.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::ContentNotFoundError);

    // The next question replaces the previous box.
    QPointer<QMessageBox> previous = box;
    // The circle is still checked from the first question. This click unchecks it, and the one
    // after it asks again.
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
    QVERIFY(!previous);
    QVERIFY(m_overview->sendMessageBox());
    m_overview->sendMessageBox()->close();
}

// A click on column 4, which holds the buttons, hides the sort indicator, and a click on the name
// column brings it back. Five pixels into the section keeps the click inside that column. The
// tests added in between refill the table and must not change either state.
void TestOverview::headerIndicatorAndColumnWidths()
{
    addTest(QStringLiteral("A"), 1);
    addTest(QStringLiteral("B"), 2);
    QHeaderView* header = table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
    QVERIFY(!header->isSortIndicatorShown());
    // A refill keeps it hidden.
    addTest(QStringLiteral("C"), 3);
    QCOMPARE(m_overview->model()->rowCount(), 3);
    QVERIFY(!header->isSortIndicatorShown());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    QVERIFY(header->isSortIndicatorShown());
    addTest(QStringLiteral("D"), 3);
    QVERIFY(header->isSortIndicatorShown());

    // Gives the columns 100, 150, 200, 250 and 300 pixels, 1000 in all. After the window is
    // resized they must fill the new width while column 4 stays wider than column 0. Five pixels
    // are allowed for rounding over the five columns.
    for (int column = 0; column < 5; ++column)
        header->resizeSection(column, 100 + 50 * column);
    m_window->resize(1200, 700);
    QTRY_COMPARE(m_overview->width() > 1000, true);
    int sum = 0;
    for (int column = 0; column < 5; ++column)
        sum += header->sectionSize(column);
    const int rowsWidth = table()->viewport()->width();
    QVERIFY2(qAbs(sum - rowsWidth) <= 5, qPrintable(QStringLiteral("%1 vs %2").arg(sum).arg(rowsWidth)));
    QVERIFY(header->sectionSize(4) > header->sectionSize(0));

    // With more rows than fit, the vertical scroll bar takes its width from
    // the rows' area: the columns narrow, and the last column's buttons stay
    // in view without a horizontal scroll bar.
    for (int n = 0; n < 40; ++n)
        addTest(QStringLiteral("Řádek %1").arg(n), 1);
    QTRY_VERIFY(table()->verticalScrollBar()->isVisible());
    QTRY_COMPARE(table()->horizontalScrollBar()->maximum(), 0);
    sum = 0;
    for (int column = 0; column < 5; ++column)
        sum += header->sectionSize(column);
    // Stricter than the check above: the sum may fall short by up to five pixels but must not
    // exceed the viewport, because one pixel too many would already need a horizontal scroll bar.
    QVERIFY2(sum <= table()->viewport()->width() && sum >= table()->viewport()->width() - 5,
        qPrintable(QStringLiteral("%1 vs %2").arg(sum).arg(table()->viewport()->width())));
    SPUTestEditCellWidget* cell = SPUTableView::cellWidgetOfRow(table(), 0);
    QVERIFY(cell);
    // Maps the widget's last pixel column, at width minus one, into viewport coordinates, where it
    // must lie left of the viewport's width.
    const QPoint right = cell->mapTo(table()->viewport(), QPoint(cell->width() - 1, 0));
    QVERIFY(right.x() < table()->viewport()->width());
}

// The tests live on the stack just long enough to be saved; the manager then builds its own
// objects from the files. The table is thus filled once instead of being refreshed for each test.
// The number is padded to three digits so that name order equals number order: "Proband 099" comes
// before "Proband 100". A failed check returns from this helper but does not stop the caller.
void TestOverview::showManyTests(int count)
{
    for (int n = 0; n < count; ++n) {
        SPUTest test(spuApp->probator(), nullptr);
        test.setName(QStringLiteral("Proband %1").arg(n, 3, 10, QLatin1Char('0')));
        test.setStatus(1 + n % 4);
        QVERIFY(test.save(spuApp->testsPath()));
    }
    spuApp->testManager()->loadTests();
    m_overview->testListChanged();
    QCOMPARE(m_overview->model()->rowCount(), count);
    // The table grows to the window once the layout has run.
    QTRY_VERIFY(table()->viewport()->height() > 200);
}

// Walks all rows of the model and not just those in view. A row outside the view that still holds
// a widget is checked and counted too, so the result can exceed the number of visible rows.
int TestOverview::checkBoundCellWidgets()
{
    QHash<QString, QString> nameOfGuid;
    for (SPUTest* test : spuApp->testManager()->tests())
        nameOfGuid.insert(test->guid(), test->name());
    int bound = 0;
    const int first = table()->rowAt(0);
    // rowAt() gives -1 where there is no row. For the bottom edge this means that the rows end
    // above it, and every row from the first one on then counts as in view.
    const int last = table()->rowAt(table()->viewport()->height() - 1);
    for (int row = 0; row < m_overview->model()->rowCount(); ++row) {
        SPUTestEditCellWidget* cell = SPUTableView::cellWidgetOfRow(table(), row);
        const bool inView = row >= first && (last < 0 || row <= last);
        // The check macros return without a value on failure, which a function returning int does
        // not allow, so they run inside lambdas. A failure is recorded and the loop goes on to the
        // next row.
        if (inView)
            [&] { QVERIFY2(cell, qPrintable(QStringLiteral("row %1").arg(row))); }();
        if (!cell)
            continue;
        ++bound;
        // The widget's GUID, the row's GUID and the name in the model must all point to the same
        // test. A widget left over from another row would differ in at least one of them, or in
        // its position.
        const QString guid = SPUTableView::guidOfRow(table(), row);
        [&] {
            QCOMPARE(cell->guid(), guid);
            QCOMPARE(nameOfGuid.value(guid), m_overview->model()->item(row, 0)->text());
            QCOMPARE(cell->geometry(), table()->visualRect(m_overview->model()->index(row, 4)));
            QVERIFY(cell->isVisible());
        }();
    }
    return bound;
}

void TestOverview::searchFieldHasTheFocusAfterEachSignIn()
{
    // A widget has keyboard focus only while its window is active, so the checks wait for the
    // activation first.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto* search = m_overview->findChild<QLineEdit*>("lineEditSearch");
    QTRY_VERIFY(search->hasFocus());
    // The focus wanders off, to a circle, and the examiner signs out.
    circle("circleOngoing")->setFocus();
    QTRY_VERIFY(circle("circleOngoing")->hasFocus());
    m_window->logout();
    // The field must be without focus before the second sign-in, otherwise the last check would
    // pass without the sign-in doing anything.
    QTRY_VERIFY(!search->hasFocus());
    signIn(QStringLiteral("Jan Novák"));
    QTRY_VERIFY(search->hasFocus());
}

void TestOverview::namesSortByCzechCollation()
{
    // In Czech, letters with a caron such as Č and Ř follow their plain forms, and "Ch" is a
    // letter of its own after H. Plain character order would put "Chrudoš" before "Cyril" and
    // "Čeněk" after "Zdeněk".
    const QStringList czechOrder{ QStringLiteral("Adam"), QStringLiteral("Cyril"), QStringLiteral("Čeněk"),
        QStringLiteral("Hana"), QStringLiteral("Chrudoš"), QStringLiteral("Řehoř"), QStringLiteral("Šimon"),
        QStringLiteral("Zdeněk"), QStringLiteral("Žofie") };
    // Added in reverse, so that a table which merely keeps the order of insertion fails the
    // ascending check.
    for (int i = czechOrder.size() - 1; i >= 0; --i)
        addTest(czechOrder.at(i), 1);
    // Unlike shownNames(), this keeps the order of the rows, which is what is tested here.
    const auto shownInOrder = [this] {
        QStringList names;
        for (int row = 0; row < m_overview->model()->rowCount(); ++row)
            names << m_overview->model()->item(row, 0)->text();
        return names;
    };
    table()->sortByColumn(SPUTestTableModel::NameColumn, Qt::AscendingOrder);
    QCOMPARE(shownInOrder(), czechOrder);
    table()->sortByColumn(SPUTestTableModel::NameColumn, Qt::DescendingOrder);
    QStringList reversed = czechOrder;
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(shownInOrder(), reversed);
    // A refill sorts the same way.
    addTest(QStringLiteral("Čestmír"), 1);
    // The table is still sorted in descending order, and "Čestmír" comes after "Čeněk" in the
    // alphabet, so it must stand directly above it.
    QCOMPARE(shownInOrder().indexOf(QStringLiteral("Čestmír")), shownInOrder().indexOf(QStringLiteral("Čeněk")) - 1);
}

void TestOverview::disabledCirclesLookDisabled()
{
    SPUCirclePushButton* ongoing = circle("circleOngoing");
    // Taken before the search disables the circle, as the reference for the faded picture and for
    // the restored one at the end.
    const QImage enabled = ongoing->grab().toImage();
    m_overview->findChild<QLineEdit*>("lineEditSearch")->insert(QStringLiteral("x"));
    QVERIFY(!ongoing->isEnabled());
    const QImage disabled = ongoing->grab().toImage();
    QVERIFY(enabled != disabled);
    // The red of the circle fades towards the background.
    const QPoint inside(20, ongoing->height() / 2 - 30);
    // The sample lies at (20, 35) on the 130-pixel button, about 54 pixels from its centre. A
    // strong red may leave little room for the red channel to rise, so a rise of green by more
    // than 40 counts as fading too.
    const QColor red = enabled.pixelColor(inside);
    const QColor faded = disabled.pixelColor(inside);
    QVERIFY2(faded.red() > red.red() || faded.green() > red.green() + 40,
        qPrintable(QStringLiteral("%1 vs %2").arg(red.name(), faded.name())));
    m_overview->findChild<QLineEdit*>("lineEditSearch")->clear();
    QCOMPARE(ongoing->grab().toImage(), enabled);
}

void TestOverview::guidOfRowsScrolledIntoView_data()
{
    QTest::addColumn<QString>("arrangement");
    QTest::newRow("sorted by name, descending") << QStringLiteral("name descending");
    QTest::newRow("sorted by name, ascending") << QStringLiteral("name ascending");
    QTest::newRow("sorted by status") << QStringLiteral("status");
    QTest::newRow("filtered to closed tests") << QStringLiteral("filter");
    QTest::newRow("searched") << QStringLiteral("search");
}

// With 300 tests most rows have no widget, and widgets are bound again to other rows as the table
// scrolls. Each data row rearranges the table differently before scrolling, and the bindings are
// checked before, during and after.
void TestOverview::guidOfRowsScrolledIntoView()
{
    QFETCH(QString, arrangement);
    showManyTests(300);
    QVERIFY(checkBoundCellWidgets() > 0);
    if (arrangement == QLatin1String("name descending")) {
        table()->sortByColumn(SPUTestTableModel::NameColumn, Qt::DescendingOrder);
    } else if (arrangement == QLatin1String("name ascending")) {
        table()->sortByColumn(SPUTestTableModel::NameColumn, Qt::AscendingOrder);
    } else if (arrangement == QLatin1String("status")) {
        table()->sortByColumn(SPUTestTableModel::StatusColumn, Qt::AscendingOrder);
    } else if (arrangement == QLatin1String("filter")) {
        QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
        if (QMessageBox* box = m_overview->sendMessageBox())
            box->close();
        // The statuses run from 1 to 4 in turn, so 300 tests hold 300 / 4 = 75 closed ones.
        QCOMPARE(m_overview->model()->rowCount(), 75);
    } else {
        m_overview->findChild<QLineEdit*>("lineEditSearch")->insert(QStringLiteral("Proband 1"));
        // With three-digit numbers the keyword matches "Proband 100" to "Proband 199" and nothing
        // else, which makes 100 rows.
        QCOMPARE(m_overview->model()->rowCount(), 100);
    }
    const int inViewAtTop = checkBoundCellWidgets();
    QVERIFY(inViewAtTop > 0);

    // Scrolled half-way and to the end: the rows that came into view carry
    // their own tests, and the view made no widgets beyond the ones in view.
    table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->maximum() / 2);
    QVERIFY(checkBoundCellWidgets() > 0);
    table()->scrollToBottom();
    const int last = m_overview->model()->rowCount() - 1;
    // The last row must have a widget now and row 0 must have lost its own. The latter shows that
    // widgets are not kept for rows far from the view.
    QVERIFY(SPUTableView::cellWidgetOfRow(table(), last));
    QVERIFY(!SPUTableView::cellWidgetOfRow(table(), 0));
    QVERIFY(checkBoundCellWidgets() > 0);
    // The pool is measured against the widgets bound at the top, plus a margin at both ends and
    // two spare ones. It must not grow with the number of rows or with the distance scrolled.
    QVERIFY2(table()->cellWidgetPoolSize() <= inViewAtTop + 2 * SPUTableView::cellWidgetMargin + 2,
        qPrintable(QString::number(table()->cellWidgetPoolSize())));

    // A click on a button of a re-bound widget names the row's test.
    QSignalSpy protocol(m_overview, &SPUOverViewWidget::showTestProtocol);
    SPUTestEditCellWidget* cell = SPUTableView::cellWidgetOfRow(table(), last);
    const QString guid = SPUTableView::guidOfRow(table(), last);
    // The test has no protocol PDF: the main window says so.
    ModalAnswerer warning;
    warning.pressEscape();
    // The signal is emitted directly with the GUID the widget holds. The window's dialog opens
    // within this call, so the answerer above has to be ready by then.
    emit cell->showTestProtocol(cell->guid());
    QVERIFY(warning.answered());
    QCOMPARE(protocol.count(), 1);
    QCOMPARE(protocol.at(0).at(0).toString(), guid);
}

void TestOverview::longPressOnARowNeverInViewBefore()
{
    showManyTests(200);
    table()->sortByColumn(SPUTestTableModel::NameColumn, Qt::AscendingOrder);
    const int last = m_overview->model()->rowCount() - 1;
    // Makes sure that the last row has had no widget so far, so the long press further down
    // depends on what is bound after scrolling.
    QVERIFY(!SPUTableView::cellWidgetOfRow(table(), last));
    table()->scrollToBottom();
    // "Proband 199" is closed and sent (status 4).
    QCOMPARE(m_overview->model()->item(last, 0)->text(), QStringLiteral("Proband 199"));
    const QString guid = SPUTableView::guidOfRow(table(), last);
    SPUTest* test = spuApp->testManager()->testOfGuid(guid);
    QVERIFY(test);
    QCOMPARE(test->status(), int(SPUTest::Archived));

    table()->pressTimer()->setInterval(50);
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("Otevřít"));
    // Computed after the scrolling, because the rectangle is relative to what the viewport shows
    // at the moment.
    const QPoint at = table()->visualRect(m_overview->model()->index(last, 0)).center();
    QTest::mousePress(table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The question has to appear while the button is still held down; the release follows after
    // the answer.
    QTRY_VERIFY(answerer.answered());
    QTest::mouseRelease(table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(answerer.text(), QStringLiteral("Opravdu chcete administraci znovu otevřít?"));
    QCOMPARE(test->status(), int(SPUTest::ToCheck));
    // The unfiltered list keeps the reopened row.
    QCOMPARE(m_overview->model()->rowCount(), 200);
}

void TestOverview::deleteOnTheLastRow()
{
    showManyTests(150);
    // In descending order "Proband 000" is the last of the 150 rows. Deleting it leaves 149, and
    // row 148 with "Proband 001" becomes the new end of the table.
    table()->sortByColumn(SPUTestTableModel::NameColumn, Qt::DescendingOrder);
    const int last = m_overview->model()->rowCount() - 1;
    QCOMPARE(m_overview->model()->item(last, 0)->text(), QStringLiteral("Proband 000"));
    const QString guid = SPUTableView::guidOfRow(table(), last);
    table()->setFocus();
    table()->setCurrentIndex(m_overview->model()->index(last, 0));
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("Yes"));
    QTest::keyClick(table(), Qt::Key_Delete);
    QVERIFY(answerer.answered());
    QVERIFY(answerer.text().startsWith(QStringLiteral("Smazat test Proband 000 (")));
    QCOMPARE(spuApp->testManager()->testOfGuid(guid), nullptr);
    QCOMPARE(m_overview->model()->rowCount(), 149);
    QCOMPARE(m_overview->model()->item(148, 0)->text(), QStringLiteral("Proband 001"));
    // After the removal the remaining widgets must again match their rows in test and position.
    QVERIFY(checkBoundCellWidgets() > 0);
}

void TestOverview::modifyingATestOutOfView()
{
    showManyTests(120);
    table()->sortByColumn(SPUTestTableModel::NameColumn, Qt::AscendingOrder);
    // In ascending order the row number equals the number in the name. Row 110 therefore holds
    // "Proband 110", which is far enough down to have no widget.
    const int row = 110;
    QVERIFY(!SPUTableView::cellWidgetOfRow(table(), row));
    const QString guid = SPUTableView::guidOfRow(table(), row);
    QCOMPARE(m_overview->model()->item(row, 0)->text(), QStringLiteral("Proband 110"));

    // The row is refreshed while out of view, found by its GUID.
    ModalAnswerer answerer;
    answerer.handle([](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>("lineEditName");
        // The dialog opens with the present name filled in, so it is selected first and the
        // insertion replaces it instead of adding to it.
        name->selectAll();
        name->insert(QStringLiteral("Proband 110 upravený"));
        QTest::mousePress(dialog->findChild<QPushButton*>("pushButtonCreate"), Qt::LeftButton);
    });
    m_overview->model()->modifyTest(guid);
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.title(), QStringLiteral("Úprava testu"));
    QCOMPARE(spuApp->testManager()->testOfGuid(guid)->name(), QStringLiteral("Proband 110 upravený"));
    // The new name still sorts after "Proband 109" and before "Proband 111", so the test keeps row
    // 110 and can be checked there.
    QCOMPARE(m_overview->model()->item(row, 0)->text(), QStringLiteral("Proband 110 upravený"));
    QCOMPARE(SPUTableView::guidOfRow(table(), row), guid);

    // Scrolled into view, its modify button opens that test.
    table()->scrollTo(m_overview->model()->index(row, 0));
    SPUTestEditCellWidget* cell = SPUTableView::cellWidgetOfRow(table(), row);
    QVERIFY(cell);
    QCOMPARE(cell->guid(), guid);
    // Filled by the handler through a reference, because the dialog can no longer be asked once
    // the click returns. Escape closes it without a change.
    QString shownName;
    ModalAnswerer second;
    second.handle([&shownName](QWidget* dialog) {
        shownName = dialog->findChild<QLineEdit*>("lineEditName")->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(cell->findChild<QWidget*>("pushButtonModify"), Qt::LeftButton);
    QVERIFY(second.answered());
    QCOMPARE(shownName, QStringLiteral("Proband 110 upravený"));
}

// The test class is declared in a source file and not in a header, so the output of moc for it is
// included below; without it the class would lack its meta-object and the program would not link.
KORVAN_TEST_MAIN(TestOverview)
#include "tst_overview.moc"
