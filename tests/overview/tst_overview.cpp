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

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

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
    void statusChangeRemovesTheRow();
    void creatingATestSwitchesToOngoing();
    void newCircleOpensTheDialogOnce();
    void longPressReopensAClosedTest_data();
    void longPressReopensAClosedTest();
    void deleteKeyAsksAndDeletes();
    void doubleClickAndEnterOpenTheTest();
    void sendQuestion();
    void headerIndicatorAndColumnWidths();

private:
    SPUCirclePushButton* circle(const char* name) const { return m_overview->findChild<SPUCirclePushButton*>(name); }
    SPUTableView* table() const { return m_overview->findChild<SPUTableView*>("tableViewTests"); }
    QStringList shownNames() const;
    SPUTest* addTest(const QString& name, int status);
    void signIn(const QString& name);

    MainWindow* m_window = nullptr;
    SPUOverViewWidget* m_overview = nullptr;
};

void TestOverview::init()
{
    // Uploads go to a loopback port where nothing listens: they fail at once.
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        qputenv("KORVAN_UPLOAD_BASE_URL",
            QStringLiteral("http://127.0.0.1:%1/korvan/api/test/").arg(probe.serverPort()).toUtf8());
    }
    QDir(spuApp->testsPath()).removeRecursively();
    m_window = new MainWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_overview = m_window->overviewWidget();
    signIn(QStringLiteral("Jan Novák"));
}

void TestOverview::cleanup()
{
    if (spuApp->probator())
        m_window->logout();
    delete m_window;
    m_window = nullptr;
}

void TestOverview::signIn(const QString& name)
{
    SPUProbator* probator = SPUProbator::signIn(name, QStringLiteral("heslo"));
    spuApp->setProbator(probator);
    spuApp->testManager()->loadTests();
    m_window->login();
    m_window->changeWidget(MainWindow::OverviewPage);
}

SPUTest* TestOverview::addTest(const QString& name, int status)
{
    auto* test = new SPUTest(spuApp->probator(), nullptr);
    test->setName(name);
    test->setStatus(status);
    spuApp->testManager()->addTest(test);
    return test;
}

QStringList TestOverview::shownNames() const
{
    QStringList names;
    for (int row = 0; row < m_overview->model()->rowCount(); ++row)
        names << m_overview->model()->item(row, 0)->text();
    names.sort();
    return names;
}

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
        QCOMPARE(button->backGroundBitmap().toImage(),
            QImage(QStringLiteral(":/Images/Images/circle_big_%1_inone.png").arg(QLatin1String(c.sprite)))
                .convertToFormat(button->backGroundBitmap().toImage().format()));
    }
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
    QCOMPARE(table()->maximumHeight(), header->height());

    addTest(QStringLiteral("První"), 1);
    QVERIFY(!m_overview->findChild<QWidget*>("widgetNoTestsHint")->isVisible());
    QVERIFY(header->isEnabled());
    QVERIFY(table()->isSortingEnabled());
    QCOMPARE(table()->maximumHeight(), 16777215);
}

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
    QCOMPARE(found.isEmpty(), m_overview->findChild<QWidget*>("widgetNoTestsHint")->isVisible());

    // A refresh while searching does not bring back the old filter.
    addTest(QStringLiteral("Zdeněk Nový"), 2);
    QCOMPARE(m_overview->model()->rowCount(), 4);

    search->clear();
    QCOMPARE(m_overview->model()->rowCount(), 4);
    for (const char* name : { "circleOngoing", "circleToCheck", "circleFinished", "circleArchived" })
        QVERIFY(circle(name)->isEnabled());

    // Signing out clears the field.
    QTest::keyClicks(search, QStringLiteral("x"));
    m_overview->logout();
    QCOMPARE(search->text(), QString());
}

void TestOverview::statusChangeRemovesTheRow()
{
    SPUTest* closed = addTest(QStringLiteral("Uzavřený"), 3);
    addTest(QStringLiteral("Jiný uzavřený"), 3);
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
    if (QMessageBox* box = m_overview->sendMessageBox())
        box->close();
    QCOMPARE(m_overview->model()->rowCount(), 2);
    spuApp->testManager()->reopenTestOfGuid(closed->guid());
    QCOMPARE(m_overview->model()->rowCount(), 1);
    QVERIFY(SPUTableView::guidOfRow(table(), 0) != closed->guid());
    QCOMPARE(circle("circleFinished")->text(), QStringLiteral("1"));
    QCOMPARE(circle("circleToCheck")->text(), QStringLiteral("1"));
}

void TestOverview::creatingATestSwitchesToOngoing()
{
    addTest(QStringLiteral("Ke kontrole"), 2);
    QTest::mouseClick(circle("circleToCheck"), Qt::LeftButton);
    QCOMPARE(m_overview->statusFilter(), 2);

    ModalAnswerer answerer;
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
    answerer.setRepeating(true);
    answerer.pressEscape();
    QTest::mouseClick(circle("circleNew"), Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(answerer.answerCount(), 1);
    QCOMPARE(answerer.title(), QStringLiteral("Nový test"));
    QVERIFY(!circle("circleNew")->isChecked());
    QCOMPARE(circle("circleNew")->normalizedValue(), 0.0);
    QCOMPARE(m_overview->model()->rowCount(), 0);
}

void TestOverview::longPressReopensAClosedTest_data()
{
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
    table()->pressTimer()->setInterval(50);
    ModalAnswerer answerer;
    answerer.clickButton(answer.isEmpty() ? QStringLiteral("Zrušit") : answer);
    const QRect cell = table()->visualRect(m_overview->model()->index(0, 0));
    QTest::mousePress(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTRY_VERIFY_WITH_TIMEOUT(answerer.answered() || answer.isEmpty(), 3000);
    QTest::qWait(150);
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
    const QString guid = test->guid();
    table()->setFocus();
    table()->setCurrentIndex(m_overview->model()->index(0, 0));
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("Yes"));
    QTest::keyClick(table(), Qt::Key_Delete);
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.text(), QStringLiteral("Smazat test?"));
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

    m_window->changeWidget(MainWindow::OverviewPage);
    spuApp->testManager()->setCurrentTest(QString());
    table()->setFocus();
    table()->setCurrentIndex(m_overview->model()->index(0, 1));
    QTest::keyClick(table(), Qt::Key_Return);
    QCOMPARE(spuApp->testManager()->currentTest(), first);
    QCOMPARE(m_window->pages()->currentIndex(), int(MainWindow::AdministrationPage));
}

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
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);

    addTest(QStringLiteral("Můj uzavřený"), 3);
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
    QMessageBox* box = m_overview->sendMessageBox();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->isModal());
    QCOMPARE(box->text(), QStringLiteral("Odeslat protokoly a anonymizovaná data uzavřených administrací?"));
    QCOMPARE(box->windowTitle(), QString());
    QCOMPARE(box->parentWidget(), m_overview);
    QStringList texts;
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
    QSignalSpy started(spuApp->testManager(), qOverload<int>(&SPUTestManager::uploadStarted));
    QSignalSpy finished(spuApp->testManager(), &SPUTestManager::multiUploadFinished);
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("Všech uživatelů"))
            button->click();
    }
    QTRY_VERIFY(!asked || !asked->isVisible());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().at(0).toInt(), 2); // the own test and the other examiner's
    // The first request failed too: the batch reports that through the last reply.
    QCOMPARE(finished.first().at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::ContentNotFoundError);

    // The next question replaces the previous box.
    QPointer<QMessageBox> previous = box;
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
    QTest::mouseClick(circle("circleFinished"), Qt::LeftButton);
    QVERIFY(!previous);
    QVERIFY(m_overview->sendMessageBox());
    m_overview->sendMessageBox()->close();
}

void TestOverview::headerIndicatorAndColumnWidths()
{
    addTest(QStringLiteral("A"), 1);
    addTest(QStringLiteral("B"), 2);
    QHeaderView* header = table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
    QVERIFY(!header->isSortIndicatorShown());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    QVERIFY(header->isSortIndicatorShown());

    for (int column = 0; column < 5; ++column)
        header->resizeSection(column, 100 + 50 * column);
    m_window->resize(1200, 700);
    QTRY_COMPARE(m_overview->width() > 1000, true);
    int sum = 0;
    for (int column = 0; column < 5; ++column)
        sum += header->sectionSize(column);
    QVERIFY2(qAbs(sum - table()->width()) <= 5, qPrintable(QStringLiteral("%1 vs %2").arg(sum).arg(table()->width())));
    QVERIFY(header->sectionSize(4) > header->sectionSize(0));
}

KORVAN_TEST_MAIN(TestOverview)
#include "tst_overview.moc"
