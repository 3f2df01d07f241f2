/*
 * Drives the table, its cell widget and its two delegates with simulated mouse and key input and
 * checks the signals, geometry and painted text that result. The table tests share a fixture with
 * a shown window and four rows, whose GUIDs lie in the model under guidRole and come back as
 * signal arguments or from the row lookups. Long presses run through the view's press timer, which
 * the tests shorten or replace by direct calls to timeElapsed. Painting is observed through a
 * proxy style that records what the delegates hand to it.
 */
#include "DateFormatDelegate.h"
#include "FocusControlDelegate.h"
#include "KorvanTestMain.h"
#include "SPUCirclePushButton.h"
#include "SPUTableView.h"
#include "SPUTestEditCellWidget.h"

#include <QKeyEvent>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Each GUID differs from the others, so a signal sent for the wrong row shows up in a comparison.
const QString guid0 = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000000");
const QString guid1 = QStringLiteral("0A1B2C3D-1111-4000-8000-000000000001");
const QString guid2 = QStringLiteral("0A1B2C3D-2222-4000-8000-000000000002");

// A window holding the table, recording the key presses the table passes on.
class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    // Qt offers a key event that the focused widget ignores to its parent, so what arrives here is
    // what the table did not use. Accepting it ends the journey.
    void keyPressEvent(QKeyEvent* event) override
    {
        keys << event->key();
        event->accept();
    }
};

// A table as the overview builds it: five columns, the test's GUID in the
// first, the cell widget shown in the last one. Row 3 carries no GUID, so it
// has no cell widget.
struct TableFixture
{
    // The window is the one member held by value. The view is its child and the model is the
    // view's child, so destroying the window frees both, and the raw pointers below must not be
    // deleted.
    KeyRecorder window;
    SPUTableView* view;
    QStandardItemModel* model;

    TableFixture()
    {
        auto* layout = new QVBoxLayout(&window);
        view = new SPUTableView(&window);
        layout->addWidget(view);
        model = new QStandardItemModel(0, 5, view);
        // The model is attached while still empty, so the view learns of the rows one at a time as
        // they are inserted.
        view->setModel(model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const QStringList guids{ guid0, guid1, guid2, QString() };
        for (int row = 0; row < guids.size(); ++row) {
            QList<QStandardItem*> items;
            // Four items are made for five columns. The last column has no item, but its index is
            // valid because the model was created with five columns.
            for (int column = 0; column < 4; ++column)
                items << new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column));
            if (!guids.at(row).isEmpty())
                items.first()->setData(guids.at(row), SPUTableView::guidRole);
            model->appendRow(items);
        }
        // The same width that cellWidgetForm expects of the cell widget.
        view->setColumnWidth(4, 189);
        window.resize(900, 400);
        window.show();
    }

    // Shown and active, so that focus changes do not move the current row later.
    bool ready()
    {
        // Callers must check the result: on false the window was not exposed or not activated in
        // time, and focus or mouse checks would mean nothing.
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // visualRect gives viewport coordinates, so the points from here and from belowLastRow belong
    // to events sent to view->viewport(), not to the view.
    QPoint cellCentre(int row, int column = 0) const { return view->visualRect(model->index(row, column)).center(); }

    QPoint belowLastRow() const
    {
        // The point lies 40 pixels under the last row, so the window must stay tall enough for it
        // to fall inside the viewport.
        const QRect last = view->visualRect(model->index(model->rowCount() - 1, 0));
        return QPoint(last.center().x(), last.bottom() + 40);
    }

    void setCurrentRow(int row)
    {
        // A negative row leaves no current index. The row of an invalid index is -1, so tests can
        // compare currentIndex().row() directly with the -1 in their data.
        if (row < 0)
            view->selectionModel()->clearCurrentIndex();
        else
            view->setCurrentIndex(model->index(row, 0));
    }
};

// Records, for every item cell the view paints, whether the style was asked
// to show its focus frame, and the text.
class ItemRecordingStyle : public QProxyStyle
{
public:
    // Keyed by column alone: the entries of all rows painted in a column are merged into one.
    QMap<int, bool> focusByColumn;
    QMap<QPair<int, int>, QString> textByCell;

    void drawControl(
        ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        // The delegates have filled in the option by the time the style is asked to draw the item,
        // so the text seen here is the formatted one and not the raw model value.
        if (element == CE_ItemViewItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
                // drawControl is const in QStyle, so the recording has to cast that away.
                auto* self = const_cast<ItemRecordingStyle*>(this);
                // The subscript creates a false entry for a column seen for the first time, and
                // the OR keeps an earlier true. A column with one focused cell among four rows
                // ends up true, and a painted column without focus still counts in the map's size.
                self->focusByColumn[item->index.column()] |= item->state.testFlag(State_HasFocus);
                self->textByCell[qMakePair(item->index.row(), item->index.column())] = item->text;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

// Qt Test runs a slot once for each row its _data slot adds. Each table test builds a fixture of
// its own, so rows removed or selected in one run do not reach the next.
class TestOverviewTable : public QObject
{
    Q_OBJECT

private slots:
    void longPress_data();
    void longPress();
    void laterPressForgetsEarlierRow();
    void keys_data();
    void keys();
    void guidOfRow();

    void cellWidgetForm();
    void cellWidgetSignals_data();
    void cellWidgetSignals();
    void cellWidgetsInTable();

    void dateFormat_data();
    void dateFormat();
    void focusFrame_data();
    void focusFrame();
};

// The GUID asked for is that of the row that is current after the press, not of the point pressed.
// With row 2 current, a press below the rows hits no index, row 2 stays current and guid2 is
// expected. With no current row the timer does not even start, while row 3 starts it but has no
// GUID to send.
void TestOverviewTable::longPress_data()
{
    QTest::addColumn<int>("currentRow"); // before the press; -1: none
    QTest::addColumn<int>("pressRow"); // -1: the empty area below the last row
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("timerStarts");
    QTest::addColumn<QStringList>("expectedGuids");

    QTest::newRow("held on a row") << 0 << 1 << false << true << QStringList{ guid1 };
    QTest::newRow("held on the first row") << -1 << 0 << false << true << QStringList{ guid0 };
    QTest::newRow("released in time") << 0 << 1 << true << true << QStringList{};
    QTest::newRow("held below the last row") << 2 << -1 << false << true << QStringList{ guid2 };
    QTest::newRow("held below the rows, no current row") << -1 << -1 << false << false << QStringList{};
    QTest::newRow("held on a row without cell widget") << 0 << 3 << false << true << QStringList{};
}

void TestOverviewTable::longPress()
{
    QFETCH(int, currentRow);
    QFETCH(int, pressRow);
    QFETCH(bool, release);
    QFETCH(bool, timerStarts);
    QFETCH(QStringList, expectedGuids);

    TableFixture table;
    QVERIFY(table.ready());
    QTimer* timer = table.view->pressTimer();
    // The real delay is checked first, then cut from 5000 to 20 milliseconds to keep the test
    // short. This must come before the press that starts the timer.
    QCOMPARE(timer->interval(), 5000);
    timer->setInterval(20);
    table.setCurrentRow(currentRow);
    QSignalSpy spy(table.view, &SPUTableView::reopenTestOfGuid);

    const QPoint at = pressRow < 0 ? table.belowLastRow() : table.cellCentre(pressRow);
    QTest::mousePress(table.view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(timer->isActive(), timerStarts);
    // A press on a row makes it current at once, and a press on the empty area leaves the current
    // row as it was.
    QCOMPARE(table.view->currentIndex().row(), pressRow < 0 ? currentRow : pressRow);
    if (release) {
        QTest::mouseRelease(table.view->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!timer->isActive());
    }

    // Waits for the expected signal first, so a slow machine does not fail the test. The fixed
    // wait that follows is 10 times 20, or 200 milliseconds, and would catch a repeated or
    // unwanted signal.
    if (!expectedGuids.isEmpty())
        QTRY_COMPARE(spy.count(), expectedGuids.size());
    // Several intervals later nothing more has come: the timer fires once.
    QTest::qWait(10 * timer->interval());
    QVERIFY(!timer->isActive());
    QStringList emitted;
    for (const QList<QVariant>& arguments : spy)
        emitted << arguments.at(0).toString();
    QCOMPARE(emitted, expectedGuids);

    // Ends the press that was still held; the late release must not add a signal.
    if (!release)
        QTest::mouseRelease(table.view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(spy.count(), expectedGuids.size());
}

void TestOverviewTable::laterPressForgetsEarlierRow()
{
    // A press on a row without cell widget clears the GUID of the previous
    // press, even when that press was never released.
    TableFixture table;
    QVERIFY(table.ready());
    QSignalSpy spy(table.view, &SPUTableView::reopenTestOfGuid);
    // A minute is far longer than the test takes, so the timer does not fire by itself and the
    // calls to timeElapsed below are the only timeouts.
    table.view->pressTimer()->setInterval(60000);
    QTest::mousePress(table.view->viewport(), Qt::LeftButton, {}, table.cellCentre(1));
    QTest::mousePress(table.view->viewport(), Qt::LeftButton, {}, table.cellCentre(3));
    table.view->timeElapsed();
    QCOMPARE(spy.count(), 0);

    // The timeout itself leaves the GUID: a second timeout of the same press
    // asks again.
    QTest::mousePress(table.view->viewport(), Qt::LeftButton, {}, table.cellCentre(2));
    // The first call sends guid2 and stops the timer, the second sends it again, which makes two
    // signals in total.
    table.view->timeElapsed();
    QVERIFY(!table.view->pressTimer()->isActive());
    table.view->timeElapsed();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toString(), guid2);
    // The release is what drops the remembered GUID, so the third call leaves the count at 2.
    QTest::mouseRelease(table.view->viewport(), Qt::LeftButton, {}, table.cellCentre(2));
    table.view->timeElapsed();
    QCOMPARE(spy.count(), 2);
}

// Return and Enter are reported as a double click on the current index, Delete as a request
// carrying the current row's GUID. The column passedOn tells whether the key is expected to reach
// the window around the table.
void TestOverviewTable::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("expectedDoubleClickedRow"); // -2: no signal; -1: invalid index
    QTest::addColumn<QStringList>("expectedDeleted");
    QTest::addColumn<int>("expectedCurrentRow");
    QTest::addColumn<bool>("passedOn");

    QTest::newRow("Return on a row") << int(Qt::Key_Return) << 1 << 1 << QStringList{} << 1 << false;
    QTest::newRow("Enter on a row") << int(Qt::Key_Enter) << 2 << 2 << QStringList{} << 2 << false;
    // The signal comes even without a current row and then carries an invalid index, so a receiver
    // of doubleClicked has to test the index before using it.
    QTest::newRow("Enter without current row") << int(Qt::Key_Enter) << -1 << -1 << QStringList{} << -1 << false;
    QTest::newRow("Return on a row without cell widget")
        << int(Qt::Key_Return) << 3 << 3 << QStringList{} << 3 << false;
    QTest::newRow("Delete on a row") << int(Qt::Key_Delete) << 1 << -2 << QStringList{ guid1 } << 1 << false;
    QTest::newRow("Delete without current row") << int(Qt::Key_Delete) << -1 << -2 << QStringList{} << -1 << false;
    QTest::newRow("Delete on a row without cell widget")
        << int(Qt::Key_Delete) << 3 << -2 << QStringList{} << 3 << false;
    // Cursor keys keep their usual meaning in an item view: the current row goes from 0 to 1 and
    // the window sees nothing.
    QTest::newRow("Down moves to the next row") << int(Qt::Key_Down) << 0 << -2 << QStringList{} << 1 << false;
    QTest::newRow("Escape goes to the window") << int(Qt::Key_Escape) << 0 << -2 << QStringList{} << 0 << true;
}

void TestOverviewTable::keys()
{
    QFETCH(int, key);
    QFETCH(int, currentRow);
    QFETCH(int, expectedDoubleClickedRow);
    QFETCH(QStringList, expectedDeleted);
    QFETCH(int, expectedCurrentRow);
    QFETCH(bool, passedOn);

    TableFixture table;
    QVERIFY(table.ready());
    table.setCurrentRow(currentRow);
    // The spies are attached after the current row is set, so they count what the key itself
    // causes.
    QSignalSpy doubleClicked(table.view, &QAbstractItemView::doubleClicked);
    QSignalSpy deleted(table.view, &SPUTableView::deleteTestOfGuid);
    QSignalSpy reopened(table.view, &SPUTableView::reopenTestOfGuid);

    QTest::keyClick(table.view, Qt::Key(key));

    if (expectedDoubleClickedRow == -2) {
        QCOMPARE(doubleClicked.count(), 0);
    } else {
        QCOMPARE(doubleClicked.count(), 1);
        const auto index = doubleClicked.at(0).at(0).value<QModelIndex>();
        // An expected row of -1 stands for an invalid index, whose row() is -1 as well, so the
        // next comparison holds in both cases.
        QCOMPARE(index.isValid(), expectedDoubleClickedRow >= 0);
        QCOMPARE(index.row(), expectedDoubleClickedRow);
        if (index.isValid())
            QCOMPARE(index, table.view->currentIndex());
    }
    QStringList deletedGuids;
    for (const QList<QVariant>& arguments : deleted)
        deletedGuids << arguments.at(0).toString();
    QCOMPARE(deletedGuids, expectedDeleted);
    QCOMPARE(reopened.count(), 0);
    QCOMPARE(table.view->currentIndex().row(), expectedCurrentRow);
    QCOMPARE(table.window.keys.contains(key), passedOn);
    // The rows are never removed by the table itself.
    QCOMPARE(table.model->rowCount(), 4);
}

// The lookups must tolerate a row past the end, a negative row, a null view and a view without a
// model, answering with an empty string or a null widget. Callers can therefore pass the row of an
// invalid index unchecked.
void TestOverviewTable::guidOfRow()
{
    TableFixture table;
    QCOMPARE(SPUTableView::guidOfRow(table.view, 0), guid0);
    QCOMPARE(SPUTableView::guidOfRow(table.view, 2), guid2);
    QVERIFY(SPUTableView::guidOfRow(table.view, 3).isEmpty());
    QVERIFY(SPUTableView::guidOfRow(table.view, 4).isEmpty());
    QVERIFY(SPUTableView::guidOfRow(table.view, -1).isEmpty());
    QVERIFY(SPUTableView::guidOfRow(nullptr, 0).isEmpty());
    QCOMPARE(SPUTableView::cellWidgetOfRow(table.view, 1)->guid(), guid1);
    QVERIFY(!SPUTableView::cellWidgetOfRow(table.view, 3));

    // Without a model there are no rows.
    SPUTableView empty;
    QVERIFY(SPUTableView::guidOfRow(&empty, 0).isEmpty());
    QVERIFY(!SPUTableView::cellWidgetOfRow(&empty, 0));

    // Removing a row moves the GUIDs with the rows; the cell widgets follow.
    table.model->removeRow(0);
    QCOMPARE(SPUTableView::guidOfRow(table.view, 0), guid1);
    QCOMPARE(SPUTableView::cellWidgetOfRow(table.view, 0)->guid(), guid1);
    QCOMPARE(SPUTableView::cellWidgetOfRow(table.view, 1)->guid(), guid2);
    QVERIFY(!SPUTableView::cellWidgetOfRow(table.view, 2));
    // A GUID set later gets its widget too.
    table.model->item(2, 0)->setData(guid0, SPUTableView::guidRole);
    QCOMPARE(SPUTableView::cellWidgetOfRow(table.view, 2)->guid(), guid0);
}

void TestOverviewTable::cellWidgetForm()
{
    SPUTestEditCellWidget cell(guid0);
    QCOMPARE(cell.objectName(), QStringLiteral("SPUTestEditCellWidget"));
    QCOMPARE(cell.size(), QSize(189, 33));
    QCOMPARE(cell.guid(), guid0);

    // The buttons are looked up by object name, so renaming one breaks this test and
    // cellWidgetSignals.
    auto* protocol = cell.findChild<SPUCirclePushButton*>(QStringLiteral("pushButtonProtocol"));
    auto* modify = cell.findChild<SPUCirclePushButton*>(QStringLiteral("pushButtonModify"));
    auto* remove = cell.findChild<SPUCirclePushButton*>(QStringLiteral("pushButtonDelete"));
    QVERIFY(protocol && modify && remove);
    for (SPUCirclePushButton* button : { protocol, modify, remove }) {
        QVERIFY(!button->isCheckable());
        QVERIFY(button->text().isEmpty());
        // Without a focus policy a click on a button leaves the keyboard focus where it is, so the
        // table goes on receiving keys.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(button->toolTip().isEmpty());
        QCOMPARE(button->size(), QSize(25, 25));
        // An alpha of 0 in all three colour groups keeps the button's background transparent
        // whether the window is active, inactive or disabled.
        for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            QCOMPARE(button->palette().color(group, QPalette::Window).alpha(), 0);
    }
    // Pixmaps have no comparison by content, so both sides are turned into images first.
    QCOMPARE(protocol->backGroundBitmap().toImage(), QPixmap(":/Images/Images/icn_prot.png").toImage());
    QCOMPARE(modify->backGroundBitmap().toImage(), QPixmap(":/Images/Images/icn_info.png").toImage());
    QCOMPARE(remove->backGroundBitmap().toImage(), QPixmap(":/Images/Images/btn_trash.png").toImage());

    // The buttons sit at the right end, 10 pixels apart; the protocol
    // button only once it is shown.
    cell.show();
    // isVisible is false for children of a window that is not shown, so the cell must be on screen
    // before the buttons' own visibility can be told.
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QVERIFY(!protocol->isVisible());
    QVERIFY(modify->isVisible());
    QVERIFY(remove->isVisible());
    // right() is the last pixel inside a rectangle, hence the - 1 here and the + 1 below. In a
    // cell 189 wide the delete button covers 164 to 188, the modify button 129 to 153 and, once
    // shown, the protocol button 94 to 118.
    QCOMPARE(remove->geometry().right(), cell.width() - 1);
    QCOMPARE(modify->geometry().right() + 1 + 10, remove->x());

    cell.showProtocolButton();
    // Polls, because showing the button may need a pass of the event loop. The checks after it
    // make sure that the other two buttons kept their places.
    QTRY_VERIFY(protocol->isVisible());
    QCOMPARE(remove->geometry().right(), cell.width() - 1);
    QCOMPARE(modify->geometry().right() + 1 + 10, remove->x());
    QCOMPARE(protocol->geometry().right() + 1 + 10, modify->x());
    QCOMPARE(protocol->y(), modify->y());
}

void TestOverviewTable::cellWidgetSignals_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("expectedSignal"); // 0 delete, 1 modify, 2 protocol

    QTest::newRow("delete") << "pushButtonDelete" << 0;
    QTest::newRow("modify") << "pushButtonModify" << 1;
    QTest::newRow("protocol") << "pushButtonProtocol" << 2;
}

void TestOverviewTable::cellWidgetSignals()
{
    QFETCH(QString, button);
    QFETCH(int, expectedSignal);

    SPUTestEditCellWidget cell(guid1);
    // The protocol button starts hidden, so it has to be shown before its data row can click it.
    cell.showProtocolButton();
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QSignalSpy deleteSpy(&cell, &SPUTestEditCellWidget::deleteTest);
    QSignalSpy modifySpy(&cell, &SPUTestEditCellWidget::modifyTest);
    QSignalSpy protocolSpy(&cell, &SPUTestEditCellWidget::showTestProtocol);
    // The order must match the numbers in expectedSignal: 0 delete, 1 modify, 2 protocol.
    QSignalSpy* spies[] = { &deleteSpy, &modifySpy, &protocolSpy };

    auto* target = cell.findChild<SPUCirclePushButton*>(button);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    // A right click does nothing.
    QTest::mouseClick(target, Qt::RightButton);

    // All three spies are checked for each button. A count of exactly 1 proves that the right
    // click added nothing, and the zeros prove that no other signal was sent along.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(spies[i]->count(), i == expectedSignal ? 1 : 0);
        if (i == expectedSignal)
            QCOMPARE(spies[i]->at(0).at(0).toString(), guid1);
    }
}

void TestOverviewTable::cellWidgetsInTable()
{
    // The view's cell widgets fill the last column and clicking one of their
    // buttons reaches the cell widget's signal.
    TableFixture table;
    QVERIFY(table.ready());
    SPUTestEditCellWidget* cell = SPUTableView::cellWidgetOfRow(table.view, 2);
    QVERIFY(cell);
    // Being a child of the viewport, the cell has its geometry in the same coordinates as
    // visualRect, so the two can be compared directly.
    QCOMPARE(cell->parentWidget(), table.view->viewport());
    QCOMPARE(cell->geometry(), table.view->visualRect(table.model->index(2, 4)));
    QSignalSpy modifySpy(cell, &SPUTestEditCellWidget::modifyTest);
    QTest::mouseClick(cell->findChild<SPUCirclePushButton*>(QStringLiteral("pushButtonModify")), Qt::LeftButton);
    QCOMPARE(modifySpy.count(), 1);
    QCOMPARE(modifySpy.at(0).at(0).toString(), guid2);
}

// Day, month and hour are written without a leading zero, minutes with two digits: 9:07 on 5 March
// 2014 becomes "5. 3. 2014, 9.07". The English rows expect the same form as the Czech ones.
void TestOverviewTable::dateFormat_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("5 March 2014, 9:07") << QVariant(QDateTime(QDate(2014, 3, 5), QTime(9, 7))) << czech
                                        << "5. 3. 2014, 9.07";
    QTest::newRow("locale ignored") << QVariant(QDateTime(QDate(2014, 3, 5), QTime(9, 7))) << english
                                    << "5. 3. 2014, 9.07";
    QTest::newRow("midnight") << QVariant(QDateTime(QDate(2020, 1, 1), QTime(0, 0))) << czech << "1. 1. 2020, 0.00";
    // The 59 seconds are cut off, not rounded up, so the date does not slip into the next year.
    QTest::newRow("one minute to midnight")
        << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))) << czech << "31. 12. 1999, 23.59";
    QTest::newRow("afternoon, 24-hour clock")
        << QVariant(QDateTime(QDate(2016, 10, 9), QTime(14, 5))) << english << "9. 10. 2016, 14.05";
    // The offset of 3600 seconds is one hour. The value's own clock time is shown, not a
    // conversion to the machine's time zone.
    QTest::newRow("with UTC offset, own local time")
        << QVariant(QDateTime(QDate(2014, 3, 5), QTime(9, 7), Qt::OffsetFromUTC, 3600)) << czech << "5. 3. 2014, 9.07";
    QTest::newRow("ISO text") << QVariant(QStringLiteral("2015-06-07T08:09:00")) << czech << "7. 6. 2015, 8.09";
    QTest::newRow("invalid") << QVariant() << czech << "";
    // Text that cannot be read as a date gives an empty cell instead of being shown as it is.
    QTest::newRow("not a date") << QVariant(QStringLiteral("Novák")) << czech << "";
}

void TestOverviewTable::dateFormat()
{
    QFETCH(QVariant, value);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);

    // displayText needs no view or model, so the delegate is called directly.
    DateFormatDelegate delegate;
    QCOMPARE(delegate.displayText(value, locale), expected);
}

void TestOverviewTable::focusFrame_data()
{
    QTest::addColumn<int>("currentColumn");
    QTest::addColumn<bool>("expectedFocusFrame");

    QTest::newRow("name column") << 0 << false;
    QTest::newRow("date column") << 1 << true;
    QTest::newRow("variant column") << 2 << false;
    QTest::newRow("status column") << 3 << false;
    QTest::newRow("cell widget column") << 4 << false;
}

void TestOverviewTable::focusFrame()
{
    QFETCH(int, currentColumn);
    QFETCH(bool, expectedFocusFrame);

    // The overview's arrangement: no focus frame in any cell, column 1
    // painted by the date delegate, which keeps it.
    ItemRecordingStyle style;
    TableFixture table;
    table.view->setStyle(&style);
    // A delegate set for a column takes precedence over the general one, so column 1 uses
    // DateFormatDelegate and the other four FocusControlDelegate. Views do not own their
    // delegates; the parent given here frees them.
    table.view->setItemDelegate(new FocusControlDelegate(table.view));
    table.view->setItemDelegateForColumn(1, new DateFormatDelegate(table.view));
    table.model->item(0, 1)->setData(QDateTime(QDate(2014, 3, 5), QTime(9, 7)), Qt::DisplayRole);
    QVERIFY(table.ready());
    // Without keyboard focus the view marks no cell as focused, and the check for column 1 would
    // fail.
    table.view->setFocus();
    QTRY_VERIFY(table.view->hasFocus());
    table.view->setCurrentIndex(table.model->index(0, currentColumn));

    // Earlier paints may have recorded a frame at a previous current cell, and the OR would keep
    // it. Clearing after the current index is set limits the map to the repaint that follows.
    style.focusByColumn.clear();
    // repaint draws before it returns, unlike update, so the recorded values can be read straight
    // away.
    table.view->viewport()->repaint();
    // An entry for each of the five columns proves that all were painted, including the one
    // covered by cell widgets; otherwise the false values below could come from missing entries.
    QCOMPARE(style.focusByColumn.size(), 5);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(style.focusByColumn.value(column), column == currentColumn && expectedFocusFrame);
    // The date cell shows the delegate's format, while the cells of the other columns keep the
    // model's text.
    QCOMPARE(style.textByCell.value(qMakePair(0, 1)), QStringLiteral("5. 3. 2014, 9.07"));
    QCOMPARE(style.textByCell.value(qMakePair(0, 0)), QStringLiteral("r0c0"));
    QCOMPARE(style.textByCell.value(qMakePair(1, 2)), QStringLiteral("r1c2"));
    // Detaches the recording style while both objects still exist.
    table.view->setStyle(nullptr);
}

KORVAN_TEST_MAIN(TestOverviewTable)
#include "tst_overviewtable.moc"
