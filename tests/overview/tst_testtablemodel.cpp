/*
 * Checks the table of tests against the texts, colours, icons, item data and cell buttons a user
 * would see, using a real view and the application's real test store. Test cases create tests
 * through makeTest, which also puts them in the store, then pass them to the model with addtests
 * and read the result back through items, the selection or the cell widgets. The GUID ties a row,
 * its cell widget and the stored test together, so most checks go through it. Each run gets a
 * fresh view and model, while the signed-in user is shared by the whole suite. Modal dialogs are
 * answered by a ModalAnswerer that has to be prepared before the call that opens them.
 */
#include "KorvanTestMain.h"
#include "ModalAnswerer.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUTableView.h"
#include "SPUTest.h"
#include "SPUTestEditCellWidget.h"
#include "SPUTestManager.h"
#include "SPUTestTableModel.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// The icon is rendered at the resource's own size, so no scaling gets into the comparison. Both
// sides are converted to ARGB32 because QImage equality also depends on the pixel format, which
// can differ between a loaded file and a pixmap turned back into an image.
bool sameImage(const QIcon& icon, const QString& resource)
{
    const QImage expected(resource);
    return !icon.isNull()
        && icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32)
        == expected.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestTestTableModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, while init and cleanup run around every test
    // and around every row of a data-driven one.
    void initTestCase();
    void init();
    void cleanup();
    void headerLook();
    void rowsForTests_data();
    void rowsForTests();
    void refillReplacesRowsAndSelectsTheFirst();
    void emptyListLeavesNoRows();
    void modifyWithoutDialogRefreshesTheRow();
    void removeAsksFirst_data();
    void removeAsksFirst();
    void sortsDatesChronologically();
    void sortsEveryColumnStably_data();
    void sortsEveryColumnStably();
    void sortsAgainAfterAChangeInPlace();
    void cellButtonsReachTheModel();

private:
    // Returns a test that is already in the store. Use the pointer only within the running test,
    // because cleanup clears the store.
    SPUTest* makeTest(const QString& name, int status, int variant, const QDateTime& created);

    // Set once in initTestCase and passed to each test that makeTest builds. The view and model
    // below are replaced in every init.
    SPUProbator* m_probator = nullptr;
    SPUTableView* m_view = nullptr;
    SPUTestTableModel* m_model = nullptr;
};

void TestTestTableModel::initTestCase()
{
    m_probator = SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo"));
    spuApp->setProbator(m_probator);
}

void TestTestTableModel::init()
{
    m_view = new SPUTableView();
    m_model = new SPUTestTableModel(m_view);
    m_view->setModel(m_model);
    m_view->resize(900, 400);
    // The view must really be shown: isVisible() on a cell's button is true only when all its
    // ancestors are visible too, and several tests rely on it.
    m_view->show();
}

void TestTestTableModel::cleanup()
{
    // The view goes before the store is cleared, so no row or cell widget is left showing a test
    // that has gone.
    delete m_view;
    spuApp->testManager()->clearTests();
    // Tests leave entries named by GUID on disk, as removeAsksFirst checks. Deleting the directory
    // keeps files of one run from affecting the next.
    QDir(spuApp->testsPath()).removeRecursively();
}

SPUTest* TestTestTableModel::makeTest(const QString& name, int status, int variant, const QDateTime& created)
{
    auto* test = new SPUTest(m_probator, nullptr);
    test->setName(name);
    test->setStatus(status);
    test->setVariant(variant);
    test->setDateCreated(created);
    spuApp->testManager()->addTest(test);
    return test;
}

void TestTestTableModel::headerLook()
{
    QCOMPARE(m_model->columnCount(), 5);
    // The last title is empty: that column holds the buttons, so the loop checks only its text and
    // that it cannot be edited, and skips the styling.
    const QStringList titles{ QStringLiteral("Jméno probanda"), QStringLiteral("Datum administrace"),
        QStringLiteral("Varianta"), QStringLiteral("Stav testu"), QString() };
    for (int column = 0; column < 5; ++column) {
        QStandardItem* item = m_model->horizontalHeaderItem(column);
        QVERIFY(item);
        QCOMPARE(item->text(), titles.at(column));
        QVERIFY(!item->isEditable());
        if (column < 4) {
            QCOMPARE(item->foreground().color(), QColor(119, 38, 163));
            QCOMPARE(item->foreground().style(), Qt::SolidPattern);
            QCOMPARE(item->font().pointSize(), 10);
            QCOMPARE(item->font().weight(), 75);
            QVERIFY(!item->font().italic());
            // Compared with the application's font instead of a fixed name, so the check holds
            // whatever the platform's default family is.
            QCOMPARE(item->font().family(), QApplication::font().family());
            // Tests the left flag alone, so a vertical alignment may be set beside it.
            QVERIFY(item->textAlignment() & Qt::AlignLeft);
        }
    }
}

// An empty expectation means something different per column: no variant text means no item at all
// in that column, no status text means an item with empty text, and no dot means an icon that
// yields no pixmap.
void TestTestTableModel::rowsForTests_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("dot");
    QTest::addColumn<QString>("variantText");
    // Qt Test turns plain literals into QString from UTF-8, which is why the accented texts can be
    // streamed directly into QString columns.
    QTest::newRow("new") << 0 << 0 << "Nový"
                         << "dot_red"
                         << "Základní";
    QTest::newRow("ongoing") << 1 << 1 << "Probíhající"
                             << "dot_red"
                             << "Opakovaná";
    QTest::newRow("to check") << 2 << 0 << "Ke kontrole"
                              << "dot_yellow"
                              << "Základní";
    QTest::newRow("closed") << 3 << 0 << "Uzavřený, neodeslaný"
                            << "dot_green"
                            << "Základní";
    QTest::newRow("sent") << 4 << 1 << "Uzavřený, odeslaný"
                          << "dot_blue"
                          << "Opakovaná";
    QTest::newRow("unknown status, unknown variant") << 9 << 5 << ""
                                                     << ""
                                                     << "";
}

void TestTestTableModel::rowsForTests()
{
    QFETCH(int, status);
    QFETCH(int, variant);
    QFETCH(QString, statusText);
    QFETCH(QString, dot);
    QFETCH(QString, variantText);
    // The fixed offset of 3600 seconds makes this 9:07 at UTC+1, that is 8:07 UTC, whatever time
    // zone the machine running the test is in.
    const QDateTime created(QDate(2014, 3, 5), QTime(9, 7), Qt::OffsetFromUTC, 3600);
    SPUTest* test = makeTest(QStringLiteral("Eliška Nováková"), status, variant, created);
    m_model->addtests({ test });
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(m_model->item(0, 0)->text(), QStringLiteral("Eliška Nováková"));
    const QVariant date = m_model->item(0, 1)->data(Qt::DisplayRole);
    // The type is checked apart from the value because QVariant can also convert an ISO string to
    // a date. A cell holding text could pass the next line, yet it would sort as text.
    QCOMPARE(date.userType(), int(QMetaType::QDateTime));
    QCOMPARE(date.toDateTime(), created);
    // The null check has to come first: for variant 5 there is no item to ask for its text.
    if (variantText.isEmpty())
        QCOMPARE(m_model->item(0, 2), nullptr);
    else
        QCOMPARE(m_model->item(0, 2)->text(), variantText);
    QCOMPARE(m_model->item(0, 3)->text(), statusText);
    const QIcon icon = m_model->item(0, 3)->icon();
    if (dot.isEmpty()) {
        QVERIFY(icon.pixmap(12, 12).isNull());
    } else {
        // For example, "dot_red" gives ":/Images/Images/dot_red.png". The Selected mode is
        // compared as well because QIcon by default may tint the pixmap it derives for a selected
        // row.
        QVERIFY(sameImage(icon, QStringLiteral(":/Images/Images/%1.png").arg(dot)));
        // A selected row shows the same dot.
        QCOMPARE(icon.pixmap(QSize(12, 12), QIcon::Selected).toImage(), icon.pixmap(QSize(12, 12)).toImage());
    }
    // The buttons are a widget placed over the cell, not an item, so they are reached through
    // cellWidgetOfRow.
    QCOMPARE(m_model->item(0, 4), nullptr);
    QCOMPARE(SPUTableView::guidOfRow(m_view, 0), test->guid());
    // The GUID is item data of the name, in a role of its own, and nowhere
    // else: no text shows it.
    QCOMPARE(m_model->item(0, 0)->data(SPUTableView::guidRole).toString(), test->guid());
    // Goes through the roles below Qt::UserRole, the range Qt keeps for itself, which includes
    // display, tooltip and edit data. The item may be null for the unknown variant.
    for (int column = 0; column < 4; ++column) {
        if (QStandardItem* item = m_model->item(0, column)) {
            for (int role = 0; role < Qt::UserRole; ++role)
                QVERIFY(item->data(role).toString() != test->guid());
        }
    }
    QCOMPARE(SPUTableView::cellWidgetOfRow(m_view, 0)->guid(), test->guid());
}

// Only B gets a protocol file, so its button can be told apart from the others, first after a fill
// with three rows and then after a shorter one in another order.
void TestTestTableModel::refillReplacesRowsAndSelectsTheFirst()
{
    const QDateTime now = QDateTime::currentDateTime();
    SPUTest* a = makeTest(QStringLiteral("A"), 1, 0, now);
    SPUTest* b = makeTest(QStringLiteral("B"), 3, 0, now);
    SPUTest* c = makeTest(QStringLiteral("C"), 2, 1, now);
    QFile protocol(b->protocolPath(false));
    // QFile::open creates a file but not its missing directories, so the path is made first. An
    // empty file is enough, and it must exist before addtests for the button to be shown.
    QVERIFY(QDir().mkpath(QFileInfo(protocol).path()));
    QVERIFY(protocol.open(QIODevice::WriteOnly));
    protocol.close();

    QSignalSpy changed(m_model, &SPUTestTableModel::testModelChanged);
    m_model->addtests({ a, b, c });
    // The signal comes once per refill, not once per row: three rows were added and the count is
    // 1.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(m_view->selectionModel()->selectedRows().first().row(), 0);
    QStringList guids;
    for (int row = 0; row < 3; ++row) {
        guids << SPUTableView::guidOfRow(m_view, row);
        SPUTestEditCellWidget* cell = SPUTableView::cellWidgetOfRow(m_view, row);
        QCOMPARE(cell->findChild<QWidget*>("pushButtonProtocol")->isVisible(), guids.last() == b->guid());
    }
    QCOMPARE(guids, (QStringList{ a->guid(), b->guid(), c->guid() }));

    // A refill binds the widgets the view has to the new rows; none is made
    // anew, and the protocol button follows the test.
    QPointer<SPUTestEditCellWidget> old = SPUTableView::cellWidgetOfRow(m_view, 1);
    // The QPointer turns null if its widget is destroyed, so a widget made anew would be noticed
    // without touching a dangling pointer.
    const int pool = m_view->cellWidgetPoolSize();
    // Row 0 changes from A to C and must not show a protocol button. Row 1 is B again and keeps
    // both its widget and its button. Row 2 disappears, so no widget is found for it, although the
    // pool keeps its size.
    m_model->addtests({ c, b });
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(SPUTableView::guidOfRow(m_view, 0), c->guid());
    QCOMPARE(SPUTableView::cellWidgetOfRow(m_view, 0)->guid(), c->guid());
    QVERIFY(!SPUTableView::cellWidgetOfRow(m_view, 0)->isProtocolButtonShown());
    QCOMPARE(SPUTableView::cellWidgetOfRow(m_view, 1), old.data());
    QCOMPARE(old->guid(), b->guid());
    QVERIFY(old->isProtocolButtonShown());
    QCOMPARE(m_view->cellWidgetPoolSize(), pool);
    QVERIFY(!SPUTableView::cellWidgetOfRow(m_view, 2));
}

void TestTestTableModel::emptyListLeavesNoRows()
{
    m_model->addtests({ makeTest(QStringLiteral("A"), 1, 0, QDateTime::currentDateTime()) });
    QSignalSpy changed(m_model, &SPUTestTableModel::testModelChanged);
    // Starting from one filled row shows that an empty list clears the table. The signal is still
    // sent, so listeners learn of the empty state as well.
    m_model->addtests({});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(m_view->selectionModel()->selectedRows().isEmpty());
}

void TestTestTableModel::modifyWithoutDialogRefreshesTheRow()
{
    SPUTest* test = makeTest(QStringLiteral("Staré jméno"), 1, 0, QDateTime::currentDateTime());
    SPUTest* other = makeTest(QStringLiteral("Jiný"), 1, 0, QDateTime::currentDateTime());
    m_model->addtests({ test, other });
    // Looks the widget up again on every call, so each check concerns whatever row 0 shows at that
    // moment.
    const auto cell = [this] { return SPUTableView::cellWidgetOfRow(m_view, 0); };
    // The button must start hidden, otherwise seeing it after modifyTest would prove nothing.
    QVERIFY(!cell()->findChild<QWidget*>("pushButtonProtocol")->isVisible());

    test->setName(QStringLiteral("Nové jméno"));
    test->setStatus(SPUTest::Finished);
    // Variant 3 has no text, so the refresh has nothing to put in the cell and "Základní", from
    // variant 0, remains.
    test->setVariant(3); // the old variant cell stays
    QVERIFY(QDir().mkpath(QFileInfo(test->protocolPath(false)).path()));
    QFile protocol(test->protocolPath(false));
    QVERIFY(protocol.open(QIODevice::WriteOnly));
    protocol.close();
    m_model->modifyTest(test->guid(), true);
    QCOMPARE(m_model->item(0, 0)->text(), QStringLiteral("Nové jméno"));
    QCOMPARE(m_model->item(0, 2)->text(), QStringLiteral("Základní"));
    QCOMPARE(m_model->item(0, 3)->text(), QStringLiteral("Uzavřený, neodeslaný"));
    QCOMPARE(SPUTableView::guidOfRow(m_view, 0), test->guid());
    QVERIFY(cell()->findChild<QWidget*>("pushButtonProtocol")->isVisible());
    QCOMPARE(m_model->item(1, 0)->text(), QStringLiteral("Jiný"));

    // A vanished protocol keeps the button until the next refill.
    QFile::remove(test->protocolPath(false));
    m_model->modifyTest(test->guid(), true);
    QVERIFY(cell()->findChild<QWidget*>("pushButtonProtocol")->isVisible());

    // A GUID the store does not hold: nothing, and no dialog either (a
    // dialog would be modal and still open when the call returned).
    ModalAnswerer answerer;
    // Prepared before the call because a modal dialog would block inside it. Here it should find
    // nothing to close.
    answerer.pressEscape();
    m_model->modifyTest(QStringLiteral("00000000-0000-4000-8000-000000000000"));
    QVERIFY(!answerer.answered());
    QVERIFY(!QApplication::activeModalWidget());
}

// "No" and "Yes" are matched against button texts, while "Return" is sent as a key to find out
// which button the box treats as its default.
void TestTestTableModel::removeAsksFirst_data()
{
    QTest::addColumn<QString>("answer"); // a button's text, or a key
    QTest::addColumn<bool>("removed");
    QTest::newRow("no") << QStringLiteral("No") << false;
    QTest::newRow("Return takes the default, no") << QStringLiteral("Return") << false;
    QTest::newRow("yes") << QStringLiteral("Yes") << true;
}

void TestTestTableModel::removeAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(bool, removed);
    SPUTest* test = makeTest(QStringLiteral("Mazaný"), 1, 0, QDateTime::currentDateTime());
    // Copied now, because after a "yes" the store no longer has the test and the pointer is not
    // used again.
    const QString guid = test->guid();
    m_model->addtests({ test });
    // The date part has no leading zeros except in the minutes: 5 March 2014 at 9:07 reads "5. 3.
    // 2014, 9.07". It is built before removeTest, while the test can still be read.
    const QString question = QStringLiteral("Smazat test Mazaný (%1)?")
                                 .arg(test->dateCreated().toString(QStringLiteral("d. M. yyyy, h.mm")));
    ModalAnswerer answerer;
    QString defaultButton;
    Qt::TextFormat format = Qt::AutoText;
    // Runs while the box is open, so its default button and text format are copied out here,
    // before an answer closes it. A failing QVERIFY leaves only this lambda, not the test
    // function.
    answerer.handle([&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box);
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        format = box->textFormat();
        if (answer == QLatin1String("Return")) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            // Button texts may carry a mnemonic mark, as in "&No". text() returns a copy, so
            // removing the mark does not change the button.
            if (button->text().remove(QLatin1Char('&')) == answer)
                button->click();
        }
    });
    m_model->removeTest(guid);
    QVERIFY(answerer.answered());
    // The question names the test, as plain text; "No" is the default.
    QCOMPARE(answerer.text(), question);
    // Plain text makes a test name that contains markup appear literally instead of being
    // rendered.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(defaultButton.remove(QLatin1Char('&')), QStringLiteral("No"));
    QCOMPARE(answerer.title(), QString());
    QCOMPARE(answerer.icon(), int(QMessageBox::Question));
    QVERIFY(answerer.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
    // Store and disk must agree: after "yes" both the lookup and the entry are gone, and after
    // either form of "no" both remain.
    QCOMPARE(spuApp->testManager()->testOfGuid(guid) == nullptr, removed);
    QCOMPARE(QFileInfo::exists(spuApp->testsPath() + QLatin1Char('/') + guid), !removed);
    // The model removes no row itself; the overview refills it on the store's signal.
    QCOMPARE(m_model->rowCount(), 1);
}

void TestTestTableModel::sortsDatesChronologically()
{
    // As text "10. 1." sorts before "9. 1."; as dates it comes after.
    SPUTest* ninth = makeTest(QStringLiteral("Devátý"), 1, 0, QDateTime(QDate(2014, 1, 9), QTime(8, 0)));
    SPUTest* tenth = makeTest(QStringLiteral("Desátý"), 1, 0, QDateTime(QDate(2014, 1, 10), QTime(8, 0)));
    SPUTest* later = makeTest(QStringLiteral("Pozdější"), 1, 0, QDateTime(QDate(2015, 2, 1), QTime(8, 0)));
    // Filled latest first, so the ascending sort has to reverse the rows completely and cannot
    // pass by leaving them alone.
    m_model->addtests({ later, tenth, ninth });
    m_model->sort(1, Qt::AscendingOrder);
    QCOMPARE(SPUTableView::guidOfRow(m_view, 0), ninth->guid());
    QCOMPARE(SPUTableView::guidOfRow(m_view, 1), tenth->guid());
    QCOMPARE(SPUTableView::guidOfRow(m_view, 2), later->guid());
}

void TestTestTableModel::sortsEveryColumnStably_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("expected");
    // Rows (name, status, variant, day): Bára 2/0/3, Adam 1/1/1, Čeněk 2/-/2,
    // Cyril 1/0/3. Equal values keep the order they came in (Bára, Adam,
    // Čeněk, Cyril); a row without a variant goes last either way.
    QTest::newRow("name up") << 0 << int(Qt::AscendingOrder) << "Adam Bára Cyril Čeněk";
    // Č is a letter of its own after C, so Cyril comes before Čeněk going up and after him going
    // down.
    QTest::newRow("name down") << 0 << int(Qt::DescendingOrder) << "Čeněk Cyril Bára Adam";
    QTest::newRow("date up") << 1 << int(Qt::AscendingOrder) << "Adam Čeněk Bára Cyril";
    QTest::newRow("date down") << 1 << int(Qt::DescendingOrder) << "Bára Cyril Čeněk Adam";
    QTest::newRow("variant up") << 2 << int(Qt::AscendingOrder) << "Adam Bára Cyril Čeněk";
    // Descending order is not the ascending result reversed: Bára and Cyril share "Základní" and
    // stay in that order both ways.
    QTest::newRow("variant down") << 2 << int(Qt::DescendingOrder) << "Bára Cyril Adam Čeněk";
    // Status sorts by its text and not its number, which is why status 2 comes before status 1.
    QTest::newRow("status up") << 3 << int(Qt::AscendingOrder) << "Bára Čeněk Adam Cyril";
    QTest::newRow("status down") << 3 << int(Qt::DescendingOrder) << "Adam Cyril Bára Čeněk";
    // No row has an item in this column, so all compare equal and the incoming order must survive.
    QTest::newRow("buttons column") << 4 << int(Qt::AscendingOrder) << "Bára Adam Čeněk Cyril";
}

void TestTestTableModel::sortsEveryColumnStably()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QString, expected);
    const QDate day(2014, 3, 1);
    QList<SPUTest*> tests{ makeTest(QStringLiteral("Bára"), 2, 0, QDateTime(day.addDays(3), QTime(9, 0))),
        makeTest(QStringLiteral("Adam"), 1, 1, QDateTime(day.addDays(1), QTime(9, 0))),
        makeTest(QStringLiteral("Čeněk"), 2, 0, QDateTime(day.addDays(2), QTime(9, 0))),
        makeTest(QStringLiteral("Cyril"), 1, 0, QDateTime(day.addDays(3), QTime(9, 0))) };
    m_model->addtests(tests);
    // Čeněk's row loses its variant cell ("Ke kontrole" sorts before "Probíhající").
    delete m_model->takeItem(2, SPUTestTableModel::VariantColumn);
    const auto shown = [this] {
        QStringList names;
        for (int row = 0; row < m_model->rowCount(); ++row)
            names << m_model->item(row, SPUTestTableModel::NameColumn)->text();
        return names.join(QLatin1Char(' '));
    };
    m_model->sort(column, Qt::SortOrder(order));
    QCOMPARE(shown(), expected);
    // Every row still carries its own test, and a refill in that order
    // builds the same rows.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // Looking the test up by the row's GUID and comparing names shows that the hidden data
        // moved together with the visible text.
        const SPUTest* test = spuApp->testManager()->testOfGuid(SPUTableView::guidOfRow(m_view, row));
        QVERIFY(test);
        QCOMPARE(test->name(), m_model->item(row, SPUTestTableModel::NameColumn)->text());
    }
    // The variant column is left out because a refill gives Čeněk his variant cell back. Ascending
    // order would then be Adam Bára Čeněk Cyril, not the expected Adam Bára Cyril Čeněk.
    if (column != SPUTestTableModel::VariantColumn) {
        m_view->setSortingEnabled(true);
        // The list is passed in its original order again, so the refill can give the expected rows
        // only by following the header's sort indicator.
        m_view->horizontalHeader()->setSortIndicator(column, Qt::SortOrder(order));
        m_model->addtests(tests);
        QCOMPARE(shown(), expected);
    }
}

void TestTestTableModel::sortsAgainAfterAChangeInPlace()
{
    // A refill builds the rows in the header's order and remembers it; a row
    // changed in place afterwards must be sorted again.
    QList<SPUTest*> tests{ makeTest(QStringLiteral("Adam"), 1, 0, QDateTime::currentDateTime()),
        makeTest(QStringLiteral("Bára"), 1, 0, QDateTime::currentDateTime()),
        makeTest(QStringLiteral("Cyril"), 1, 0, QDateTime::currentDateTime()) };
    m_view->setSortingEnabled(true);
    m_view->horizontalHeader()->setSortIndicator(SPUTestTableModel::NameColumn, Qt::AscendingOrder);
    m_model->addtests(tests);
    QCOMPARE(m_model->item(0, SPUTestTableModel::NameColumn)->text(), QStringLiteral("Adam"));
    tests.first()->setName(QStringLiteral("Zuzana"));
    m_model->modifyTest(tests.first()->guid(), true);
    // Refreshing a row does not move it: Zuzana stays on top although she now sorts last.
    QCOMPARE(m_model->item(0, SPUTestTableModel::NameColumn)->text(), QStringLiteral("Zuzana"));
    // Column and order are the same as those the refill used. If the model skipped this sort as
    // already done, Zuzana would stay in row 0.
    m_model->sort(SPUTestTableModel::NameColumn, Qt::AscendingOrder);
    QCOMPARE(m_model->item(0, SPUTestTableModel::NameColumn)->text(), QStringLiteral("Bára"));
    QCOMPARE(m_model->item(2, SPUTestTableModel::NameColumn)->text(), QStringLiteral("Zuzana"));
    QCOMPARE(SPUTableView::guidOfRow(m_view, 2), tests.first()->guid());

    // A status text changed in place, as the overview does on a status change.
    m_model->sort(SPUTestTableModel::StatusColumn, Qt::AscendingOrder);
    // The three statuses were equal, so the rows are still Bára, Cyril, Zuzana and this changes
    // Cyril's. "Ke kontrole" sorts before "Probíhající", so the next sort must bring him to row 0.
    // Only the item's text changes, not the test's status.
    m_model->item(1, SPUTestTableModel::StatusColumn)->setText(QStringLiteral("Ke kontrole"));
    const QString moved = SPUTableView::guidOfRow(m_view, 1);
    m_model->sort(SPUTestTableModel::StatusColumn, Qt::AscendingOrder);
    QCOMPARE(SPUTableView::guidOfRow(m_view, 0), moved);
}

void TestTestTableModel::cellButtonsReachTheModel()
{
    SPUTest* test = makeTest(QStringLiteral("Protokol"), 3, 0, QDateTime::currentDateTime());
    m_model->addtests({ test });
    QSignalSpy protocol(m_model, &SPUTestTableModel::showTestProtocol);
    SPUTestEditCellWidget* cell = SPUTableView::cellWidgetOfRow(m_view, 0);
    // Emitted directly instead of clicking, so this checks only that the model passes the cell's
    // signal on with the same GUID.
    emit cell->showTestProtocol(test->guid());
    QCOMPARE(protocol.count(), 1);
    QCOMPARE(protocol.at(0).at(0).toString(), test->guid());

    ModalAnswerer answerer;
    // Answering "No" keeps the test, which the modify button below still needs.
    answerer.clickButton(QStringLiteral("No"));
    QTest::mouseClick(cell->findChild<QWidget*>("pushButtonDelete"), Qt::LeftButton);
    QVERIFY(answerer.answered());
    // Only the start is compared, since the rest is the creation time, taken from the clock.
    QVERIFY(answerer.text().startsWith(QStringLiteral("Smazat test Protokol (")));

    // The modify button opens the dialog for this test.
    ModalAnswerer dialog;
    // Escape closes the dialog so that the click can return. The title checked afterwards tells it
    // apart from the question box.
    dialog.pressEscape();
    QTest::mouseClick(cell->findChild<QWidget*>("pushButtonModify"), Qt::LeftButton);
    QVERIFY(dialog.answered());
    QCOMPARE(dialog.title(), QStringLiteral("Úprava testu"));
}

// The moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
KORVAN_TEST_MAIN(TestTestTableModel)
#include "tst_testtablemodel.moc"
