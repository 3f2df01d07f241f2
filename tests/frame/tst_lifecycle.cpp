// The administration's life driven from the main window: the questions of
// stopping and closing, interrupting, closing the window on an open test, the
// protocol progress and its failure, and the feedback of single and batch
// uploads. A real main window, signed in, with the unpacked sample battery.

#include "KorvanTestMain.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SPUApplication.h"
#include "SPUCirclePushButton.h"
#include "SPUMultiProgressDialog.h"
#include "SPUOverViewWidget.h"
#include "SPUProbator.h"
#include "SPUProtocolRenderer.h"
#include "SPUTableView.h"
#include "SPUTest.h"
#include "SPUTestEditCellWidget.h"
#include "SPUTestManager.h"
#include "SPUTestTableModel.h"
#include "SPUTopBarWidget.h"
#include "SPUUtilities.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>

// Each test runs on a fresh window and profile: init builds the window and signs in, openTest puts
// a record on the administration page, and the test then clicks the top bar as a user would.
// Protocol runs can go on after the click returns, so their results are waited for with QTRY, for
// up to 30 seconds; checks without QTRY demand that something is true at once.
class TestLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void questions_data();
    void questions();
    void interrupt_data();
    void interrupt();
    void closingTheWindowMakesTheProtocolFirst();
    void signingOutMakesTheProtocolFirst();
    void testOpenedDuringTheRunStaysOpen();
    void failedRunShowsTheWarning_data();
    void failedRunShowsTheWarning();
    void sendShowsTheStoresAnswer();
    void uploadFeedback_data();
    void uploadFeedback();

private:
    QPushButton* button(const char* name) const { return m_window->topBar()->findChild<QPushButton*>(name); }
    void signIn();
    SPUTest* openTest(int status);
    // The overview's row of `guid`: its status text and whether its protocol
    // button shows; the circles' counts.
    QString rowStatus(const QString& guid) const;
    bool rowHasProtocolButton(const QString& guid) const;
    QString count(const char* circle) const;
    // True only when the full and the anonymized protocol both exist as PDF files, so waiting on
    // it does not stop at the first one.
    bool bothPdfs(const SPUTest* test) const
    {
        return SPUProtocolRenderer::isPdfFile(test->protocolPath(false))
            && SPUProtocolRenderer::isPdfFile(test->protocolPath(true));
    }

    MainWindow* m_window = nullptr;
};

void TestLifecycle::init()
{
    // Settings, profiles and tests go before the window is built, so nothing from the test before
    // can show up in it. Without a profile, signIn has to create one.
    QSettings(QSettings::UserScope, QStringLiteral("Velmora University"), QStringLiteral("Korvan")).clear();
    QDir(spuApp->probatorsPath()).removeRecursively();
    QDir(spuApp->testsPath()).removeRecursively();
    m_window = new MainWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    signIn();
}

void TestLifecycle::cleanup()
{
    // A test may have signed out already, and then there is nobody to log out.
    if (spuApp->probator())
        m_window->logout();
    delete m_window;
    m_window = nullptr;
    // A dialog left open could be taken for the next test's own, so none may remain.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestLifecycle::signIn()
{
    m_window->findChild<QLineEdit*>("lineEditUserName")->setText(QStringLiteral("Jan Novák"));
    m_window->findChild<QLineEdit*>("lineEditPassword")->setText(QStringLiteral("heslo"));
    ModalAnswerer answerer;
    // The question about creating a profile is expected only for an unknown name. Its answer has
    // to be arranged before the click, since a modal question can hold the click up.
    if (!SPUProbator::profileExists(QStringLiteral("Jan Novák")))
        answerer.clickButton(QStringLiteral("Vytvořit profil"));
    QTest::mouseClick(m_window->findChild<QPushButton*>("pushButtonLogin"), Qt::LeftButton);
    QTRY_COMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
    // The protocol page checked next is expected to come from the unpacked files, so the unpacking
    // must be over before any test starts a run.
    spuApp->testManager()->waitForUnpacking();
    QVERIFY(QFile::exists(SPUProtocolRenderer::protocolPagePath()));
}

// Builds a record in the given status and opens it as if the examiner had chosen it. Returns null
// when the store refuses it; QVERIFY cannot be used here because it returns without a value, so
// callers check the result.
SPUTest* TestLifecycle::openTest(int status)
{
    auto* test = new SPUTest(spuApp->probator(), nullptr);
    test->setName(QStringLiteral("Eva Malá"));
    test->setNote(QStringLiteral("Poznámka k testu."));
    test->setStatus(status);
    // A refused record belongs to nobody and is deleted here; an accepted one stays with the
    // store.
    if (!spuApp->testManager()->addTest(test)) {
        delete test;
        return nullptr;
    }
    // The record was added directly, not through the overview, so the overview is told that the
    // list has changed before a test reads its rows or circle counts.
    m_window->overviewWidget()->testListChanged();
    spuApp->testManager()->setCurrentTest(test->guid());
    m_window->showAdministration();
    return test;
}

// Finds the row by guid and not by position, so the result does not depend on how the table is
// ordered. An unknown guid gives a null string.
QString TestLifecycle::rowStatus(const QString& guid) const
{
    const auto* table = m_window->overviewWidget()->findChild<SPUTableView*>();
    const SPUTestTableModel* model = m_window->overviewWidget()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (SPUTableView::guidOfRow(table, row) == guid)
            return model->item(row, 3)->text();
    }
    return QString();
}

bool TestLifecycle::rowHasProtocolButton(const QString& guid) const
{
    const auto* table = m_window->overviewWidget()->findChild<SPUTableView*>();
    const SPUTestTableModel* model = m_window->overviewWidget()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (SPUTableView::guidOfRow(table, row) != guid)
            continue;
        QWidget* cell = SPUTableView::cellWidgetOfRow(table, row);
        auto* protocol = cell ? cell->findChild<QPushButton*>("pushButtonProtocol") : nullptr;
        // isHidden tells whether the button itself was hidden. isVisible would also be false while
        // another page covers the overview, and testOpenedDuringTheRunStaysOpen asks in just that
        // state.
        return protocol && !protocol->isHidden();
    }
    return false;
}

QString TestLifecycle::count(const char* circle) const
{
    return m_window->overviewWidget()->findChild<SPUCirclePushButton*>(circle)->text();
}

void TestLifecycle::questions_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("backIsDefault");
    QTest::addColumn<int>("after");
    const QString stop = QStringLiteral("Ukončit administraci");
    const QString close = QStringLiteral("Uzavřít administraci");
    // Three answers times two questions make six rows. The word "accept" stands for the confirming
    // button, whose text differs between the questions; accepting moves the status up by one, 1 to
    // 2 or 2 to 3, and the other answers leave it.
    for (const QString& answer : { QStringLiteral("accept"), QStringLiteral("Zpět"), QStringLiteral("Esc") }) {
        const bool accepted = answer == QLatin1String("accept");
        QTest::addRow("stop, %s", qPrintable(answer))
            << 1 << answer << stop + QLatin1Char('?') << stop << false << (accepted ? 2 : 1);
        QTest::addRow("close, %s", qPrintable(answer))
            << 2 << answer << close + QLatin1Char('?') << close << true << (accepted ? 3 : 2);
    }
}

void TestLifecycle::questions()
{
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    QFETCH(QString, action);
    QFETCH(bool, backIsDefault);
    QFETCH(int, after);
    SPUTest* test = openTest(status);
    QVERIFY(test);
    QCOMPARE(count(status == 1 ? "circleOngoing" : "circleToCheck"), QStringLiteral("1"));
    bool progressShown = false;
    // The dialog is looked at in the moment the run reports its end, because it may be hidden
    // again by the time the test gets back to checking.
    connect(test, &SPUTest::protocolCreated, this,
        [&] { progressShown = m_window->protocolProgressDialog() && m_window->protocolProgressDialog()->isVisible(); });

    ModalAnswerer answerer;
    QString defaultText;
    // Runs while the question is open. The default button is read here, since the box may no
    // longer exist once it has been answered.
    answerer.handle([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box);
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        // Escape must act like the reject button: its rows expect the status unchanged.
        if (answer == QLatin1String("Esc")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        const QString text = answer == QLatin1String("accept") ? action : answer;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text)
                b->click();
        }
    });
    QTest::mouseClick(button("pushButtonRight"), Qt::LeftButton);
    QTRY_VERIFY(answerer.answered());
    QTRY_VERIFY(!QApplication::activeModalWidget());

    QCOMPARE(answerer.title(), title);
    QCOMPARE(answerer.icon(), int(QMessageBox::Question));
    QCOMPARE(answerer.parentWidget(), m_window);
    QCOMPARE(answerer.buttonTexts().size(), 2);
    QCOMPARE(answerer.buttonRole(QStringLiteral("Zpět")), int(QMessageBox::RejectRole));
    QCOMPARE(answerer.buttonRole(action), int(QMessageBox::AcceptRole));
    // Only the closing question is held to a default button; the stopping rows do not check it.
    if (backIsDefault)
        QCOMPARE(defaultText, QStringLiteral("Zpět"));
    QCOMPARE(test->status(), after);

    if (after == status) {
        // Nothing happened: the test stays open, no protocol is made.
        QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::AdministrationPage));
        QVERIFY(!test->isCreatingProtocol());
        QVERIFY(!QFile::exists(test->protocolPath(false)));
        QVERIFY(!m_window->protocolProgressDialog() || !m_window->protocolProgressDialog()->isVisible());
        return;
    }
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
    QTRY_VERIFY_WITH_TIMEOUT(bothPdfs(test), 30000);
    // The files can be complete before the dialog is told of it, so its hiding is waited for
    // separately.
    QTRY_VERIFY(!m_window->protocolProgressDialog()->isVisible());
    QVERIFY(progressShown);
    QCOMPARE(m_window->protocolProgressDialog()->labelText(), QStringLiteral("Sestavuji protokol..."));
    QVERIFY(m_window->protocolProgressDialog()->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!visibleMessageBox());
    // The overview is right at once: the row's status, its protocol button
    // and the counts.
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
    QCOMPARE(rowStatus(test->guid()), SPUTestTableModel::statusText(after));
    QTRY_VERIFY(rowHasProtocolButton(test->guid()));
    QCOMPARE(count("circleOngoing"), QStringLiteral("0"));
    QCOMPARE(count("circleToCheck"), after == 2 ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(count("circleFinished"), after == 3 ? QStringLiteral("1") : QStringLiteral("0"));
    // What was changed is on disk.
    QScopedPointer<SPUTest> stored(
        SPUTest::fromFile(spuApp->testsPath() + QLatin1Char('/') + test->guid() + QStringLiteral("/test.json")));
    QVERIFY(stored);
    QCOMPARE(stored->status(), after);
    // A closing date belongs to closed tests only: stopping (after = 2) must leave it null,
    // closing (after = 3) must set it.
    QCOMPARE(stored->dateClosed().isNull(), after != 3);
}

void TestLifecycle::interrupt_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("leftText");
    QTest::addColumn<bool>("makesProtocol");
    QTest::newRow("ongoing") << 1 << QStringLiteral("Přerušit") << true;
    QTest::newRow("to check") << 2 << QStringLiteral("Přerušit") << true;
    // From status 3 on, the button only leaves the page: it reads "Zavřít" and starts no run.
    QTest::newRow("closed") << 3 << QStringLiteral("Zavřít") << false;
    QTest::newRow("sent") << 4 << QStringLiteral("Zavřít") << false;
}

void TestLifecycle::interrupt()
{
    QFETCH(int, status);
    QFETCH(QString, leftText);
    QFETCH(bool, makesProtocol);
    SPUTest* test = openTest(status);
    QVERIFY(test);
    // Both spies exist before the click, because the start of the run is counted straight after it
    // without waiting.
    QSignalSpy creating(test, &SPUTest::procotolIsCreating);
    QSignalSpy created(test, &SPUTest::protocolCreated);
    QCOMPARE(button("pushButtonLeft")->text(), leftText);
    QTest::mouseClick(button("pushButtonLeft"), Qt::LeftButton);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
    QCOMPARE(test->status(), status);
    QCOMPARE(creating.count(), makesProtocol ? 1 : 0);
    if (makesProtocol) {
        QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, 30000);
        // The signal's first argument tells whether the run succeeded; its arrival alone does not.
        QVERIFY(created.first().first().toBool());
        QVERIFY(bothPdfs(test));
        QTRY_VERIFY(rowHasProtocolButton(test->guid()));
    } else {
        QVERIFY(!m_window->protocolProgressDialog());
        QVERIFY(!QFile::exists(test->protocolPath(false)));
    }
    QCOMPARE(rowStatus(test->guid()), SPUTestTableModel::statusText(status));
}

void TestLifecycle::closingTheWindowMakesTheProtocolFirst()
{
    SPUTest* test = openTest(SPUTest::Ongoing);
    QVERIFY(test);
    bool progressShown = false;
    connect(test, &SPUTest::protocolCreated, this,
        [&] { progressShown = m_window->protocolProgressDialog() && m_window->protocolProgressDialog()->isVisible(); });
    ModalAnswerer yes;
    yes.clickButton(QStringLiteral("Yes"));
    // close has to finish the whole protocol run before it returns, so what follows is checked
    // without waiting. The record must survive it, as it is still read below.
    QVERIFY(m_window->close());
    QVERIFY(yes.answered());
    // Both files are there when the window has closed, not some time later.
    QVERIFY(bothPdfs(test));
    QVERIFY(progressShown);
    QVERIFY(!test->isCreatingProtocol());
    QCOMPARE(test->status(), int(SPUTest::Ongoing));
    QVERIFY(!QFileInfo::exists(spuApp->subtestsPath()));
}

void TestLifecycle::signingOutMakesTheProtocolFirst()
{
    SPUTest* test = openTest(SPUTest::Ongoing);
    QVERIFY(test);
    // Copied now, because signing out drops the record and the pointer must not be used
    // afterwards.
    const QString protocol = test->protocolPath(false);
    const QString anonymized = test->protocolPath(true);
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("Ukončit administraci"));
    // The same button does two jobs in this test: on the administration page it stops the test,
    // and on the overview, where this click leads, it signs out.
    QTest::mouseClick(button("pushButtonRight"), Qt::LeftButton);
    QVERIFY(answerer.answered());
    // The run must still be going here, otherwise signing out would have nothing to wait for and
    // the test would show nothing.
    QVERIFY(test->isCreatingProtocol());
    // Signing out at once drops the records: the run is finished first.
    QTest::mouseClick(button("pushButtonRight"), Qt::LeftButton);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::LoginPage));
    QVERIFY(SPUProtocolRenderer::isPdfFile(protocol));
    QVERIFY(SPUProtocolRenderer::isPdfFile(anonymized));
}

void TestLifecycle::testOpenedDuringTheRunStaysOpen()
{
    SPUTest* first = openTest(SPUTest::Ongoing);
    QVERIFY(first);
    QSignalSpy created(first, &SPUTest::protocolCreated);
    QTest::mouseClick(button("pushButtonLeft"), Qt::LeftButton);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
    // Makes sure that the second test is really opened while the first run is under way.
    QVERIFY(first->isCreatingProtocol());
    SPUTest* second = openTest(SPUTest::Ongoing);
    QVERIFY(second);
    QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, 30000);
    QVERIFY(created.first().first().toBool());
    // The end of the first run may add its button to the overview, but must not change the page or
    // the current test.
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::AdministrationPage));
    QCOMPARE(spuApp->testManager()->currentTest(), second);
    QTRY_VERIFY(rowHasProtocolButton(first->guid()));
}

void TestLifecycle::failedRunShowsTheWarning_data()
{
    QTest::addColumn<bool>("pageMissing");
    QTest::newRow("the test's folder cannot be written") << false;
    QTest::newRow("no protocol page") << true;
}

void TestLifecycle::failedRunShowsTheWarning()
{
    QFETCH(bool, pageMissing);
    SPUTest* test = openTest(SPUTest::Ongoing);
    QVERIFY(test);
    // The protocol lies directly in the test's own folder, so its path gives the folder to block.
    const QString folder = QFileInfo(test->protocolPath(false)).path();
    if (pageMissing) {
        QVERIFY(QFile::remove(SPUProtocolRenderer::protocolPagePath()));
    } else {
        // We may run with every right on files: a file stands where the
        // test's folder should be.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
    }
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("Ukončit administraci"));
    QTest::mouseClick(button("pushButtonRight"), Qt::LeftButton);
    QVERIFY(answerer.answered());
    // The question was answered above, so the box waited for here is the one that reports the
    // failed run.
    QTRY_VERIFY_WITH_TIMEOUT(visibleMessageBox(), 30000);
    // A QPointer becomes null when the box is deleted, so the wait after OK proves that it is gone
    // and not merely hidden.
    QPointer<QMessageBox> box = visibleMessageBox();
    QCOMPARE(box->text(), QStringLiteral("Chyba při sestavování protokolu testu."));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowTitle(), QString());
    QCOMPARE(box->parentWidget(), m_window);
    QVERIFY(!m_window->protocolProgressDialog()->isVisible());
    // The status change made before the run stays.
    QCOMPARE(test->status(), int(SPUTest::ToCheck));
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::OverviewPage));
    QVERIFY(!QFile::exists(test->protocolPath(false)));
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!box);
    // QFile::remove does not delete folders, so success also shows that the failed run left the
    // blocking file in place.
    if (!pageMissing)
        QVERIFY(QFile::remove(folder));
}

void TestLifecycle::sendShowsTheStoresAnswer()
{
    SPUTest* test = openTest(SPUTest::Finished);
    QVERIFY(test);
    QSignalSpy finished(spuApp->testManager(), &SPUTestManager::uploadFinished);
    QTest::mouseClick(button("pushButtonRight"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QTRY_VERIFY(visibleMessageBox());
    // The store itself handles this upload, and its answer can depend on the surroundings. The
    // test therefore takes code and reason from the signal and compares the box with them.
    const auto code = finished.first().at(0).value<QNetworkReply::NetworkError>();
    const QString reason = finished.first().at(1).toString();
    // With this code the store's reason is appended to the message; for other codes just the
    // common beginning is checked.
    if (code == QNetworkReply::UnknownContentError)
        QCOMPARE(visibleMessageBox()->text(), QStringLiteral("Při odesílání došlo k chybě ") + reason);
    else
        QVERIFY(visibleMessageBox()->text().startsWith(QStringLiteral("Při odesílání došlo k chybě")));
    visibleMessageBox()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!visibleMessageBox());
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::AdministrationPage));
}

void TestLifecycle::uploadFeedback_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QNetworkReply::NetworkError>("code");
    QTest::addColumn<QString>("text");
    const QString sent = QStringLiteral("Protokol byl odeslán na Vaši e-mailovou adresu a anonymizovaná data byla "
                                        "uložena do databáze pro průběžné zpřesňování norem.");
    const QString refusal = QStringLiteral("Test není připraven k odeslání.");
    const QString offline = QStringLiteral("Při odesílání došlo k chybě. Zkontrolujte prosím připojení k internetu.");
    // Single and batch uploads must end in the same three messages, so each message is combined
    // with both kinds, six rows in all.
    for (bool batch : { false, true }) {
        const char* kind = batch ? "batch" : "single";
        QTest::addRow("%s, sent", kind) << batch << QNetworkReply::NoError << sent;
        QTest::addRow("%s, refused by the store", kind)
            << batch << QNetworkReply::UnknownContentError << QStringLiteral("Při odesílání došlo k chybě ") + refusal;
        QTest::addRow("%s, no connection", kind) << batch << QNetworkReply::HostNotFoundError << offline;
    }
}

void TestLifecycle::uploadFeedback()
{
    QFETCH(bool, batch);
    QFETCH(QNetworkReply::NetworkError, code);
    QFETCH(QString, text);
    // The store's signals are emitted by hand below, so no server has to answer and the window's
    // reactions can be checked with chosen numbers.
    SPUTestManager* store = spuApp->testManager();
    auto* test = new SPUTest(spuApp->probator(), nullptr);
    test->setName(QStringLiteral("Eva Malá"));
    test->setStatus(SPUTest::Finished);
    QVERIFY(store->addTest(test));
    store->setCurrentTest(test->guid());
    m_window->overviewWidget()->testListChanged();
    QCOMPARE(count("circleFinished"), QStringLiteral("1"));

    QWidget* dialog = nullptr;
    if (batch) {
        emit store->uploadStarted(3);
        SPUMultiProgressDialog* multi = m_window->multiProgressDialog();
        QVERIFY(multi);
        dialog = multi;
        QCOMPARE(multi->windowTitle(), QStringLiteral("Odesílám..."));
        QCOMPARE(multi->minimumSize(), multi->maximumSize());
        auto* overall = multi->findChild<QProgressBar*>("progressBarOverall");
        auto* single = multi->findChild<QProgressBar*>("progressBarSingle");
        // The overall bar is expected at one more than the first number, 1 giving 2; the single
        // bar shows the share, 30 of 100 giving 30.
        emit store->multiUploadProgress(1, 30, 100);
        QCOMPARE(overall->value(), 2);
        QCOMPARE(single->value(), 30);
        // A report with a zero in it does not reach the dialog.
        emit store->multiUploadProgress(2, 0, 100);
        emit store->multiUploadProgress(2, 10, 0);
        QCOMPARE(overall->value(), 2);
        QCOMPARE(single->value(), 30);
    } else {
        emit store->uploadStarted();
        QProgressDialog* progress = m_window->uploadProgressDialog();
        QVERIFY(progress);
        dialog = progress;
        QCOMPARE(progress->labelText(), QStringLiteral("Odesílám..."));
        QVERIFY(!progress->findChild<QPushButton*>());
        QCOMPARE(progress->maximum(), 100);
        // Shown in whole percent, rounded down: 50 of 200 gives 25, and 199 of 200 is 99.5 but
        // gives 99. That keeps the bar short of 100, where a QProgressDialog resets itself by
        // default.
        emit store->uploadProgress(50, 200);
        QCOMPARE(progress->value(), 25);
        emit store->uploadProgress(199, 200);
        QCOMPARE(progress->value(), 99);
        // A total of zero gives no percentage, so the last value stays.
        emit store->uploadProgress(10, 0);
        QCOMPARE(progress->value(), 99);
    }
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
    QPointer<QWidget> watched = dialog;

    // The store has sent the test meanwhile.
    if (code == QNetworkReply::NoError)
        test->setStatus(SPUTest::Archived);
    // The reason sent is the same in each row, but only the refused one may show it: the success
    // and offline texts do not contain it.
    if (batch)
        emit store->multiUploadFinished(code, QStringLiteral("Test není připraven k odeslání."));
    else
        emit store->uploadFinished(code, QStringLiteral("Test není připraven k odeslání."));
    // The progress dialog must be deleted, not just hidden, once the upload has ended.
    QTRY_VERIFY(!watched);
    QTRY_VERIFY(visibleMessageBox());
    QMessageBox* box = visibleMessageBox();
    QCOMPARE(box->text(), text);
    QCOMPARE(box->icon(), code == QNetworkReply::NoError ? QMessageBox::Information : QMessageBox::Warning);
    QCOMPARE(box->windowTitle(), QString());
    QCOMPARE(box->parentWidget(), m_window);
    // After a success the counts follow at once.
    QCOMPARE(count("circleArchived"), code == QNetworkReply::NoError ? QStringLiteral("1") : QStringLiteral("0"));
    QPointer<QMessageBox> gone = box;
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!gone);
}

KORVAN_TEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
