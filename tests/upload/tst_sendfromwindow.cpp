// Sending from the running application's screens to the real results server:
// "Odeslat" on the administration screen of a closed test, and the overview's
// send question.

#include "KorvanTestMain.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ResultsServerProcess.h"
#include "SPUApplication.h"
#include "SPUCirclePushButton.h"
#include "SPUOverViewWidget.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTopBarWidget.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>

class TestSendFromWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void sendFromTheAdministrationScreen();
    void sendFromTheOverviewQuestion();

private:
    SPUTest* addTest(const QString& name, int status);
    bool isStored(const QString& guid);

    QTemporaryDir m_dir;
    ResultsServerProcess m_server;
    MainWindow* m_window = nullptr;
};

void TestSendFromWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_server.start(m_dir.filePath(QStringLiteral("results.sqlite"))), qPrintable(m_server.lastError()));
    qputenv("KORVAN_UPLOAD_BASE_URL", m_server.baseUrl().toString().toUtf8());
}

void TestSendFromWindow::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(QStringLiteral("sent"));
    m_server.stop();
}

void TestSendFromWindow::init()
{
    QDir(spuApp->testsPath()).removeRecursively();
    m_window = new MainWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    spuApp->setProbator(SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo")));
    spuApp->testManager()->loadTests();
    m_window->login();
    m_window->changeWidget(MainWindow::OverviewPage);
}

void TestSendFromWindow::cleanup()
{
    QTRY_VERIFY(!spuApp->testManager()->isUploading());
    if (QMessageBox* box = visibleMessageBox())
        box->close();
    if (spuApp->probator())
        m_window->logout();
    delete m_window;
    m_window = nullptr;
}

SPUTest* TestSendFromWindow::addTest(const QString& name, int status)
{
    auto* test = new SPUTest(spuApp->probator(), nullptr);
    test->setName(name);
    test->setStatus(status);
    spuApp->testManager()->addTest(test);
    return test;
}

bool TestSendFromWindow::isStored(const QString& guid)
{
    if (!QSqlDatabase::contains(QStringLiteral("sent"))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sent"));
        db.setDatabaseName(m_dir.filePath(QStringLiteral("results.sqlite")));
        db.open();
    }
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("sent")));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM korvan_uploads WHERE guid = ?"));
    query.addBindValue(guid);
    return query.exec() && query.next() && query.value(0).toInt() == 1;
}

void TestSendFromWindow::sendFromTheAdministrationScreen()
{
    SPUTest* test = addTest(QStringLiteral("Eva Malá"), SPUTest::Finished);
    spuApp->testManager()->setCurrentTest(test->guid());
    m_window->changeWidget(MainWindow::AdministrationPage);
    auto* send = m_window->topBar()->findChild<QPushButton*>("pushButtonRight");
    QVERIFY(send && send->isVisible());
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(visibleMessageBox(), 30000);
    QVERIFY2(visibleMessageBox()->text().startsWith(QStringLiteral("Protokol byl odeslán")),
        qPrintable(visibleMessageBox()->text()));
    QCOMPARE(test->status(), int(SPUTest::Archived));
    QVERIFY(isStored(test->guid()));
    QCOMPARE(QDir(spuApp->testManager()->compressedFolder()).entryList(QDir::Files), QStringList());
}

void TestSendFromWindow::sendFromTheOverviewQuestion()
{
    SPUTest* first = addTest(QStringLiteral("První uzavřený"), SPUTest::Finished);
    SPUTest* second = addTest(QStringLiteral("Druhý uzavřený"), SPUTest::Finished);
    SPUTest* ongoing = addTest(QStringLiteral("Probíhající"), SPUTest::Ongoing);
    SPUOverViewWidget* overview = m_window->overviewWidget();
    QTest::mouseClick(overview->findChild<SPUCirclePushButton*>("circleFinished"), Qt::LeftButton);
    QMessageBox* question = overview->sendMessageBox();
    QVERIFY(question && question->isVisible());
    for (QAbstractButton* button : question->buttons()) {
        if (button->text() == QStringLiteral("Jen moje"))
            button->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(first->status(), int(SPUTest::Archived), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(second->status(), int(SPUTest::Archived), 30000);
    QTRY_VERIFY(!spuApp->testManager()->isUploading());
    QCOMPARE(ongoing->status(), int(SPUTest::Ongoing));
    QVERIFY(isStored(first->guid()));
    QVERIFY(isStored(second->guid()));
    QVERIFY(!isStored(ongoing->guid()));
    QCOMPARE(QDir(spuApp->testManager()->compressedFolder()).entryList(QDir::Files), QStringList());
}

KORVAN_TEST_MAIN(TestSendFromWindow)
#include "tst_sendfromwindow.moc"
