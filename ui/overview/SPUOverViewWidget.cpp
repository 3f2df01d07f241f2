/*
 * Ties a test store, a table model and a row of circle buttons together, so that the table shows
 * the tests of one status or those matching a keyword. The circles set m_statusFilter through
 * selectStatus() and typing a keyword resets it; either way a list is fetched from SPUTestManager
 * and handed to m_model. Changes also come from the store: testListChanged repeats the current
 * query, while testStatusChanged updates or removes single rows. The model's testModelChanged then
 * switches between the table and the hint. In the constructor, m_model must exist before
 * tableModelChanged() runs, and the circles before they are connected.
 */
#include "SPUOverViewWidget.h"
#include "ui_SPUOverViewWidget.h"

#include "DateFormatDelegate.h"
#include "FocusControlDelegate.h"
#include "MainWindow.h"
#include "SPUApplication.h"
#include "SPUCirclePushButton.h"
#include "SPUColors.h"
#include "SPUCreateTestDlg.h"
#include "SPUMessageBox.h"
#include "SPUProbator.h"
#include "SPUTableView.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTestTableModel.h"
#include "SPUUtilities.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

// A colour set for one group leaves the others alone, so the role is written for all three;
// otherwise the look would change when the window loses focus or the widget is disabled.
void setAllGroups(QPalette& palette, QPalette::ColorRole role, const QColor& color)
{
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, role, color);
}

} // namespace

SPUOverViewWidget::SPUOverViewWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SPUOverViewWidget)
{
    ui->setupUi(this);
    SPUTableView* table = ui->tableViewTests;
    m_model = new SPUTestTableModel(table);
    // A view does not take ownership of its delegates, so the table as parent is what frees them.
    // The delegate set for DateColumn takes precedence there over the general one.
    table->setItemDelegate(new FocusControlDelegate(table));
    table->setItemDelegateForColumn(SPUTestTableModel::DateColumn, new DateFormatDelegate(table));

    SPUTestManager* store = spuApp->testManager();
    connect(store, &SPUTestManager::testListChanged, this, &SPUOverViewWidget::testListChanged);
    // Signal to signal: the model's request is passed on unchanged to whoever listens to this
    // widget.
    connect(m_model, &SPUTestTableModel::showTestProtocol, this, &SPUOverViewWidget::showTestProtocol);

    // The palette is edited as a copy and takes effect only through setPalette().
    QPalette tablePalette = table->palette();
    setAllGroups(tablePalette, QPalette::Base, SPUColors::lightPurple());
    table->setPalette(tablePalette);
    table->setAutoFillBackground(true);
    QHeaderView* header = table->horizontalHeader();
    QPalette headerPalette = header->palette();
    setAllGroups(headerPalette, QPalette::Window, SPUColors::lightPurple());
    header->setPalette(headerPalette);
    header->setAutoFillBackground(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setModel(m_model);
    // Brings the hint, header and scroll bars in line with the model as it stands now, before
    // testModelChanged is connected further down.
    tableModelChanged();
    header->setCascadingSectionResizes(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    // The rows' area narrows when the vertical scroll bar comes up.
    table->viewport()->installEventFilter(this);

    connect(table, &QAbstractItemView::doubleClicked, this, &SPUOverViewWidget::tableDoubleClicked);
    connect(table, &SPUTableView::reopenTestOfGuid, this, &SPUOverViewWidget::reopenTestOfGuid);
    connect(table, &SPUTableView::deleteTestOfGuid, this, &SPUOverViewWidget::deleteTestOfGuid);

    // One row of the table below describes one circle and its caption. `circle` points at the
    // member that receives the button, so the loop can fill all five members with the same code.
    // The line flags are off at the outer ends, where there is no neighbour to join: no left line
    // on the first, no right line on the last.
    struct CircleSpec
    {
        SPUCirclePushButton** circle;
        QVBoxLayout* circleLayout;
        QVBoxLayout* captionLayout;
        const char* sprite;
        QString text;
        QString caption;
        QColor colour;
        bool leftLine;
        bool rightLine;
    };
    const CircleSpec specs[] = {
        { &circleNew, ui->verticalLayoutC1, ui->verticalLayoutL1, ":/Images/Images/circle_big_purple_inone.png",
            QStringLiteral("+"), tr("Nový"), SPUColors::purple(), false, true },
        { &circleOngoing, ui->verticalLayoutC2, ui->verticalLayoutL2, ":/Images/Images/circle_big_red_inone.png",
            QStringLiteral("0"), tr("Aktuálně\nprobíhající"), SPUColors::red(), true, true },
        { &circleToCheck, ui->verticalLayoutC3, ui->verticalLayoutL3, ":/Images/Images/circle_big_yellow_inone.png",
            QStringLiteral("0"), tr("K doplnění,\nke kontrole"), SPUColors::yellow(), true, true },
        { &circleFinished, ui->verticalLayoutC4, ui->verticalLayoutL4, ":/Images/Images/circle_big_green_inone.png",
            QStringLiteral("0"), tr("Uzavřené,\nk odeslání"), SPUColors::green(), true, true },
        { &circleArchived, ui->verticalLayoutC5, ui->verticalLayoutL5, ":/Images/Images/circle_big_blue_inone.png",
            QStringLiteral("0"), tr("Uzavřené,\nodeslané"), SPUColors::blue(), true, false },
    };
    // The circles' size is in points and follows the screen's resolution, while the captions' size
    // below is in pixels and does not.
    QFont circleFont(QApplication::font().family(), 35);
    circleFont.setBold(true);
    QFont captionFont(QApplication::font().family());
    captionFont.setPixelSize(14);
    captionFont.setWeight(QFont::Normal);
    for (const CircleSpec& spec : specs) {
        auto* circle = new SPUCirclePushButton(this);
        circle->setBackGroundBitmap(QPixmap(QString::fromLatin1(spec.sprite)));
        circle->setLeftLine(spec.leftLine);
        circle->setRightLine(spec.rightLine);
        circle->setFont(circleFont);
        QPalette circlePalette = circle->palette();
        setAllGroups(circlePalette, QPalette::ButtonText, Qt::white);
        circle->setPalette(circlePalette);
        circle->setText(spec.text);
        circle->setCheckable(true);
        spec.circleLayout->addWidget(circle, 0, Qt::AlignCenter);
        *spec.circle = circle;

        auto* caption = new QLabel(spec.caption.toUpper(), this);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFont(captionFont);
        QPalette captionPalette = caption->palette();
        setAllGroups(captionPalette, QPalette::WindowText, spec.colour);
        caption->setPalette(captionPalette);
        spec.captionLayout->addWidget(caption, 0, Qt::AlignHCenter | Qt::AlignTop);
    }
    circleNew->setObjectName(QStringLiteral("circleNew"));
    circleOngoing->setObjectName(QStringLiteral("circleOngoing"));
    circleToCheck->setObjectName(QStringLiteral("circleToCheck"));
    circleFinished->setObjectName(QStringLiteral("circleFinished"));
    circleArchived->setObjectName(QStringLiteral("circleArchived"));

    // These connections have to follow the loop, since the circle members are null until it has
    // run.
    connect(circleNew, &SPUCirclePushButton::normalizedValueChanged, this, &SPUOverViewWidget::showCreateTestDlg);
    connect(circleOngoing, &SPUCirclePushButton::normalizedValueChanged, this, &SPUOverViewWidget::selectOngoing);
    connect(circleToCheck, &SPUCirclePushButton::normalizedValueChanged, this, &SPUOverViewWidget::selectToCheck);
    connect(circleFinished, &SPUCirclePushButton::normalizedValueChanged, this, &SPUOverViewWidget::selectFinished);
    connect(circleArchived, &SPUCirclePushButton::normalizedValueChanged, this, &SPUOverViewWidget::selectArchived);
    connect(m_model, &SPUTestTableModel::testModelChanged, this, &SPUOverViewWidget::tableModelChanged);
    connect(store, &SPUTestManager::testStatusChanged, this, &SPUOverViewWidget::testStatusChanged);
    connect(ui->lineEditSearch, &QLineEdit::textChanged, this, &SPUOverViewWidget::search);

    // Turned on regardless of rows here; the tableModelChanged() call below takes it back if the
    // table is empty.
    table->setSortingEnabled(true);
    header->setEnabled(true);
    connect(header, &QHeaderView::sectionClicked, this, &SPUOverViewWidget::sortByColumnSlot);
    // An empty table keeps its header disabled until the first row arrives.
    tableModelChanged();
    m_statusFilter = noStatusFilter;
    ui->lineEditSearch->setFocus();
}

SPUOverViewWidget::~SPUOverViewWidget()
{
    // The QPointer is null if the box was never made or is already gone, and deleting null does
    // nothing. The form's widgets are children of this widget, so deleting `ui` frees just the
    // structure that points to them.
    delete m_sendMessageBox;
    delete ui;
}

SPUTestTableModel* SPUOverViewWidget::model() const
{
    return m_model;
}

int SPUOverViewWidget::statusFilter() const
{
    return m_statusFilter;
}

// Null until the question has been asked for the first time, and again once the box is destroyed,
// because the member is a QPointer.
QMessageBox* SPUOverViewWidget::sendMessageBox() const
{
    return m_sendMessageBox;
}

// Leaves out circleNew, which stands for no status. Loops over this list therefore neither reset
// nor disable it, and a new test can be started during a search.
QList<SPUCirclePushButton*> SPUOverViewWidget::statusCircles() const
{
    return { circleOngoing, circleToCheck, circleFinished, circleArchived };
}

// Makes `own` the one circle that may stay chosen and refills the table to match. The circle's
// checked state must already be up to date when this runs, because the filter is derived from it
// and not from the signal's value.
void SPUOverViewWidget::selectStatus(SPUCirclePushButton* own, int status)
{
    for (SPUCirclePushButton* circle : statusCircles()) {
        if (circle != own)
            circle->setNormalizedValue(0);
    }
    // Unchecking the chosen circle drops the filter: with circleFinished checked the filter is
    // SPUTest::Finished, and after a second click that unchecks it the filter is -1 and the
    // unfiltered list is requested.
    m_statusFilter = own->isChecked() ? status : noStatusFilter;
    m_model->addtests(spuApp->testManager()->tests(m_statusFilter));
}

void SPUOverViewWidget::selectOngoing(double value)
{
    Q_UNUSED(value)
    selectStatus(circleOngoing, SPUTest::Ongoing);
}

void SPUOverViewWidget::selectToCheck(double value)
{
    Q_UNUSED(value)
    selectStatus(circleToCheck, SPUTest::ToCheck);
}

void SPUOverViewWidget::selectFinished(double value)
{
    Q_UNUSED(value)
    selectStatus(circleFinished, SPUTest::Finished);
    // Comes after selectStatus() and also runs when the circle was just unchecked;
    // askAboutSending() tests for that itself.
    askAboutSending();
}

void SPUOverViewWidget::selectArchived(double value)
{
    Q_UNUSED(value)
    selectStatus(circleArchived, SPUTest::Archived);
}

// Handles the "+" circle, which acts as a plain button: it is unchecked at once, so it never stays
// chosen like the status circles. A value other than 1.0 opens nothing.
void SPUOverViewWidget::showCreateTestDlg(double value)
{
    circleNew->setCheckedState(false);
    if (value != 1.0)
        return;
    // The dialog lives on the stack and exec() blocks until it closes, so testCreated() runs
    // inside that call, while the dialog still exists.
    SPUCreateTestDlg dialog(this, nullptr);
    connect(&dialog, &SPUCreateTestDlg::testCreated, this, &SPUOverViewWidget::testCreated);
    dialog.exec();
}

// Queries without a status filter, so a keyword searches the tests of all statuses. With an empty
// keyword the same call requests the unfiltered list.
void SPUOverViewWidget::search(QString keyword)
{
    // testListChanged() folds the keyword in the same way, so a refresh during a search repeats
    // this very query.
    const QString folded = removeDiacritics(keyword);
    m_model->addtests(spuApp->testManager()->tests(noStatusFilter, folded));
    if (!keyword.isEmpty()) {
        for (SPUCirclePushButton* circle : statusCircles())
            circle->setNormalizedValue(0);
        // The circles no longer show a filter, so none applies any more.
        m_statusFilter = noStatusFilter;
    }
    // Status circles are locked while the field holds text, because choosing one would replace the
    // search result with a status list. They come back as soon as the field is empty.
    for (SPUCirclePushButton* circle : statusCircles())
        circle->setEnabled(keyword.isEmpty());
}

void SPUOverViewWidget::logout()
{
    // If the field held text, clearing it emits textChanged, and search() then runs with an empty
    // keyword, which refills the table and enables the circles again.
    ui->lineEditSearch->clear();
}

void SPUOverViewWidget::updateCounts()
{
    SPUTestManager* store = spuApp->testManager();
    circleOngoing->setText(QString::number(store->countOngoing()));
    circleToCheck->setText(QString::number(store->countToCheck()));
    circleFinished->setText(QString::number(store->countFinished()));
    circleArchived->setText(QString::number(store->countArchived()));
}

void SPUOverViewWidget::testListChanged()
{
    // A refresh during a search keeps showing the tests the field asks for.
    const QString keyword = ui->lineEditSearch->text();
    if (keyword.isEmpty())
        m_model->addtests(spuApp->testManager()->tests(m_statusFilter));
    else
        m_model->addtests(spuApp->testManager()->tests(noStatusFilter, removeDiacritics(keyword)));
    updateCounts();
}

// Adjusts the affected row without refilling the table. A row stays if its new status fits the
// filter or no filter is set, which includes a running search; otherwise it is removed. Example:
// under the filter SPUTest::Ongoing, a test that becomes ToCheck disappears, while with filter -1
// it stays and gets a new icon and text.
void SPUOverViewWidget::testStatusChanged(QString guid, int status)
{
    // Done before the loop and independent of it, since the counts change even when the test has
    // no row in the current list.
    updateCounts();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (SPUTableView::guidOfRow(ui->tableViewTests, row) != guid)
            continue;
        if (m_statusFilter == status) {
            if (QStandardItem* item = m_model->item(row, SPUTestTableModel::StatusColumn))
                item->setIcon(SPUTestTableModel::statusIcon(status));
            continue;
        }
        if (m_statusFilter == noStatusFilter) {
            // The unfiltered list keeps the row; it shows the new status.
            if (QStandardItem* item = m_model->item(row, SPUTestTableModel::StatusColumn)) {
                item->setIcon(SPUTestTableModel::statusIcon(status));
                item->setText(SPUTestTableModel::statusText(status));
            }
            continue;
        }
        // Removal shifts the following rows up by one, so `row` no longer names the same test; the
        // loop ends here.
        m_model->removeRow(row);
        break;
    }
}

// Switches between two layouts: rows with sorting and scroll bars, or a bare header above the
// hint. It can be called repeatedly, as each branch sets everything the other one changes.
void SPUOverViewWidget::tableModelChanged()
{
    SPUTableView* table = ui->tableViewTests;
    QHeaderView* header = table->horizontalHeader();
    if (m_model->rowCount() > 0) {
        ui->widgetNoTestsHint->hide();
        // Lifts the cap that the empty branch puts on the height.
        table->setMaximumHeight(16777215);
        header->setEnabled(true);
        // Besides allowing clicks, this makes the view sort at once by the header's current column
        // and order, so newly filled rows come up sorted.
        table->setSortingEnabled(true);
        // Enabling sorting shows the indicator again; the cell-widget column
        // never shows it.
        if (header->sortIndicatorSection() == SPUTableView::cellWidgetColumn)
            header->setSortIndicatorShown(false);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        ui->widgetNoTestsHint->show();
        // Leaves room for the header alone, so the table shrinks to one line and the hint can
        // follow it. The scroll bars are forced off below because there is nothing to scroll.
        table->setMaximumHeight(header->height());
        header->setEnabled(false);
        table->setSortingEnabled(false);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

// Builds the question and returns without waiting for an answer: the box is shown with show(), and
// the buttons' clicked signals start the sending later. Nothing is asked when the circle has been
// unchecked or there are no finished tests.
void SPUOverViewWidget::askAboutSending()
{
    if (!circleFinished->isChecked() || spuApp->testManager()->tests(SPUTest::Finished).isEmpty())
        return;
    // A box from an earlier click is dropped first, so at most one exists at a time.
    delete m_sendMessageBox;
    QMessageBox* box = SPUMessageBox::create(QMessageBox::Question, QString(),
        tr("Odeslat protokoly a anonymizovaná data uzavřených administrací?"), QMessageBox::NoButton, this);
    QPushButton* mine = box->addButton(tr("Jen moje"), QMessageBox::NoRole);
    QPushButton* everyone = box->addButton(tr("Všech uživatelů"), QMessageBox::NoRole);
    QPushButton* nothing = box->addButton(tr("Nyní nic neodesílat"), QMessageBox::NoRole);
    // Stays false without a signed-in probator, which leaves the button for one's own tests
    // disabled, as does a probator with no finished tests on disk.
    bool ownClosedTests = false;
    if (SPUProbator* probator = spuApp->probator()) {
        const QList<SPUTest*> onDisk = spuApp->testManager()->readTestsFromDisk(probator->guid(), SPUTest::Finished);
        ownClosedTests = !onDisk.isEmpty();
        // The tests read from disk are separate objects that belong to this function; they were
        // needed only to see whether there are any.
        qDeleteAll(onDisk);
    }
    mine->setEnabled(ownClosedTests);
    // Pressing Enter straight away must not send anything, so the harmless answer is the default.
    box->setDefaultButton(nothing);
    SPUTestManager* store = spuApp->testManager();
    connect(mine, &QPushButton::clicked, store, &SPUTestManager::sendMineTests);
    connect(everyone, &QPushButton::clicked, store, &SPUTestManager::sendAllTests);
    box->setModal(true);
    box->show();
    m_sendMessageBox = box;
}

// Also reached through Enter or Return, for which SPUTableView emits doubleClicked with the
// current index. That index is invalid when no row is current, hence the check.
void SPUOverViewWidget::tableDoubleClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    const QString guid = SPUTableView::guidOfRow(ui->tableViewTests, index.row());
    if (guid.isEmpty())
        return;
    // Set before the page changes, so that the administration page comes up with this test already
    // current. Without a main window the test still becomes current, but no page is changed.
    spuApp->testManager()->setCurrentTest(guid);
    MainWindow* mainWindow = MainWindow::of(this);
    if (mainWindow)
        mainWindow->changeWidget(MainWindow::AdministrationPage, -1, QString());
}

void SPUOverViewWidget::reopenTestOfGuid(QString guid)
{
    const SPUTest* test = spuApp->testManager()->testOfGuid(guid);
    // Relies on the numeric order of the statuses: those below SPUTest::Finished are not closed,
    // so there is nothing to reopen. An unknown GUID ends here too.
    if (!test || test->status() < SPUTest::Finished)
        return;
    // After the dialog only the GUID is used, so `test` need not outlive the time the question is
    // open.
    if (SPUMessageBox::confirm(QMessageBox::Question, QCoreApplication::applicationName(),
            tr("Opravdu chcete administraci znovu otevřít?"), tr("Zrušit"), tr("Otevřít"), this))
        spuApp->testManager()->reopenTestOfGuid(guid);
}

void SPUOverViewWidget::deleteTestOfGuid(QString guid)
{
    m_model->removeTest(guid);
}

// Passes the change to the model first and then repeats the current query, so that the list and
// the counts reflect it.
void SPUOverViewWidget::modifyTest(QString guid)
{
    m_model->modifyTest(guid, true);
    testListChanged();
}

void SPUOverViewWidget::testCreated()
{
    // sender() is the dialog only when a signal brought us here; on a direct call the cast gives
    // null and this step is skipped. Disconnecting limits each dialog to one notification.
    if (auto* dialog = qobject_cast<SPUCreateTestDlg*>(sender()))
        disconnect(dialog, &SPUCreateTestDlg::testCreated, this, &SPUOverViewWidget::testCreated);
    // A filter on one of these statuses could hide the new test, so the view moves to the ongoing
    // ones. With no filter, or with circleOngoing already chosen, the list is left alone.
    if (circleToCheck->isChecked() || circleFinished->isChecked() || circleArchived->isChecked()) {
        // The circle has to be set first: selectOngoing() ignores its argument and reads the
        // checked state, and an unchecked circle would clear the filter.
        circleOngoing->setNormalizedValue(1);
        selectOngoing(1);
    }
}

// The buttons' column gets no sort arrow: index 4 hides the indicator, and a click on another
// column shows it again.
void SPUOverViewWidget::sortByColumnSlot(int index)
{
    ui->tableViewTests->horizontalHeader()->setSortIndicatorShown(index != SPUTableView::cellWidgetColumn);
}

void SPUOverViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the overview comes up (after every sign-in, too) the examiner
    // can type a name at once.
    ui->lineEditSearch->setFocus();
}

void SPUOverViewWidget::resizeEvent(QResizeEvent* event)
{
    fitColumns();
    QWidget::resizeEvent(event);
}

// Catches width changes that leave this widget's own size untouched. The event is only observed:
// the base result is returned, so the viewport still handles its resize.
bool SPUOverViewWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->tableViewTests->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

void SPUOverViewWidget::fitColumns()
{
    // The columns fill the rows' area, inside the frame and beside a vertical
    // scroll bar: filling the whole table put the buttons of the last column
    // under the scroll bar. Fitted again only when that width changes, so
    // that rounding never shrinks them step by step.
    const int width = ui->tableViewTests->viewport()->width();
    if (width == m_fittedWidth)
        return;
    QHeaderView* header = ui->tableViewTests->horizontalHeader();
    int sum = 0;
    for (int column = 0; column < m_model->columnCount(); ++column)
        sum += header->sectionSize(column);
    // Without any section width there are no proportions to keep. m_fittedWidth is left as it was,
    // so the next call tries again.
    if (sum <= 0)
        return;
    // Recorded before the sections change, so that a viewport resize of the same width set off by
    // the loop returns early.
    m_fittedWidth = width;
    // Multiplies before dividing, as the integer quotient width / sum would lose the fraction.
    // With sections of 100 and 300 (sum 400) and a width of 600 they become 150 and 450. Rounding
    // goes down, so the columns may end a few pixels short but do not exceed the width. Widths the
    // user has dragged are scaled likewise.
    for (int column = 0; column < m_model->columnCount(); ++column)
        header->resizeSection(column, header->sectionSize(column) * width / sum);
}
