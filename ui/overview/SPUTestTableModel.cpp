#include "SPUTestTableModel.h"

#include "SPUApplication.h"
#include "SPUColors.h"
#include "SPUCreateTestDlg.h"
#include "SPUMessageBox.h"
#include "SPUTableView.h"
#include "SPUTest.h"
#include "SPUTestEditCellWidget.h"
#include "SPUTestManager.h"

#include <QApplication>
#include <QTableView>

SPUTestTableModel::SPUTestTableModel(QObject* parent)
    : QStandardItemModel(0, 5, parent)
{
    const QString titles[] = { tr("Jméno probanda"), tr("Datum administrace"), tr("Varianta"), tr("Stav testu") };
    QFont font(QApplication::font().family(), 10);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    for (int column = 0; column < 4; ++column) {
        auto* item = new QStandardItem(titles[column]);
        item->setEditable(false);
        item->setForeground(QBrush(SPUColors::purple(), Qt::SolidPattern));
        item->setFont(font);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setHorizontalHeaderItem(column, item);
    }
    auto* last = new QStandardItem(QString());
    last->setEditable(false);
    setHorizontalHeaderItem(4, last);
}

QTableView* SPUTestTableModel::view() const
{
    return qobject_cast<QTableView*>(QObject::parent());
}

QIcon SPUTestTableModel::statusIcon(int status)
{
    static const char* const dots[] = { ":/Images/Images/dot_red.png", ":/Images/Images/dot_red.png",
        ":/Images/Images/dot_yellow.png", ":/Images/Images/dot_green.png", ":/Images/Images/dot_blue.png" };
    const QPixmap pixmap = status >= 0 && status <= 4 ? QPixmap(QString::fromLatin1(dots[status])) : QPixmap();
    // One picture for every mode, so that a selected row shows its dot unchanged.
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    icon.addPixmap(pixmap, QIcon::Active, QIcon::Off);
    icon.addPixmap(pixmap, QIcon::Selected, QIcon::Off);
    return icon;
}

QString SPUTestTableModel::statusText(int status)
{
    switch (status) {
    case SPUTest::New:
        return QStringLiteral("Nový");
    case SPUTest::Ongoing:
        return QStringLiteral("Probíhající");
    case SPUTest::ToCheck:
        return QStringLiteral("Ke kontrole");
    case SPUTest::Finished:
        return QStringLiteral("Uzavřený, neodeslaný");
    case SPUTest::Archived:
        return QStringLiteral("Uzavřený, odeslaný");
    default:
        return QString();
    }
}

QStandardItem* SPUTestTableModel::nameItem(const SPUTest* test)
{
    return new QStandardItem(test->name());
}

QStandardItem* SPUTestTableModel::dateItem(const SPUTest* test)
{
    auto* item = new QStandardItem();
    // A date-time value, so that the column sorts chronologically.
    item->setData(test->dateCreated(), Qt::DisplayRole);
    return item;
}

QStandardItem* SPUTestTableModel::variantItem(const SPUTest* test)
{
    if (test->variant() == 0)
        return new QStandardItem(tr("Základní"));
    if (test->variant() == 1)
        return new QStandardItem(tr("Opakovaná"));
    return nullptr;
}

QStandardItem* SPUTestTableModel::statusItem(const SPUTest* test)
{
    return new QStandardItem(statusIcon(test->status()), statusText(test->status()));
}

void SPUTestTableModel::appendItems(const SPUTest* test)
{
    const int row = rowCount();
    appendRow(QList<QStandardItem*>{ nameItem(test), dateItem(test) });
    if (QStandardItem* variant = variantItem(test))
        setItem(row, 2, variant);
    setItem(row, 3, statusItem(test));
}

void SPUTestTableModel::installCellWidget(int row, const SPUTest* test)
{
    auto* cell = new SPUTestEditCellWidget(test->guid());
    if (test->hasProtocol())
        cell->showProtocolButton();
    connect(cell, &SPUTestEditCellWidget::deleteTest, this, &SPUTestTableModel::removeTest);
    connect(cell, &SPUTestEditCellWidget::modifyTest, this, qOverload<QString>(&SPUTestTableModel::modifyTest));
    connect(cell, &SPUTestEditCellWidget::showTestProtocol, this, &SPUTestTableModel::showTestProtocol);
    if (QTableView* table = view())
        table->setIndexWidget(index(row, SPUTableView::cellWidgetColumn), cell);
    else
        delete cell;
}

void SPUTestTableModel::addtest(SPUTest* test)
{
    if (!test)
        return;
    appendItems(test);
    installCellWidget(rowCount() - 1, test);
}

void SPUTestTableModel::addtests(QList<SPUTest*> tests)
{
    removeRows(0, rowCount());
    // All rows first, then their cell widgets: a visible view lays out every
    // cell widget it already has whenever a row is inserted, so installing
    // them row by row would cost the square of the number of rows.
    for (const SPUTest* test : qAsConst(tests)) {
        if (test)
            appendItems(test);
    }
    int row = 0;
    for (const SPUTest* test : qAsConst(tests)) {
        if (test)
            installCellWidget(row++, test);
    }
    if (!tests.isEmpty() && view())
        view()->selectRow(0);
    emit testModelChanged();
}

void SPUTestTableModel::modifyTest(QString guid)
{
    modifyTest(guid, false);
}

void SPUTestTableModel::modifyTest(QString guid, bool noDialog)
{
    SPUTest* test = spuApp->testManager()->testOfGuid(guid);
    if (!test)
        return;
    if (!noDialog) {
        SPUCreateTestDlg dialog(view(), test);
        dialog.exec();
        // The dialog may have ended the examiner's session (the window was
        // closed meanwhile); the record must still be there.
        test = spuApp->testManager()->testOfGuid(guid);
        if (!test)
            return;
    }
    for (int row = 0; row < rowCount(); ++row) {
        SPUTestEditCellWidget* cell = SPUTableView::cellWidgetOfRow(view(), row);
        if (!cell || cell->guid() != guid)
            continue;
        setItem(row, 0, nameItem(test));
        setItem(row, 1, dateItem(test));
        if (test->hasProtocol())
            cell->showProtocolButton();
        if (QStandardItem* variant = variantItem(test))
            setItem(row, 2, variant);
        setItem(row, 3, statusItem(test));
    }
}

void SPUTestTableModel::removeTest(QString guid)
{
    const int answer = SPUMessageBox::exec(QMessageBox::Question, QString(), tr("Smazat test?"),
        QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    if (answer == QMessageBox::Yes)
        spuApp->testManager()->removeTestOfGuid(guid);
}
