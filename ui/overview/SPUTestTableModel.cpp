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
#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>
#include <numeric>

#include <optional>

namespace {

// Proband names sort as Czech readers expect ("Šimon" before "Zdeněk",
// "ch" after "h"): the program's language is Czech, whatever the system's
// locale is.
const QCollator& nameCollator()
{
    static const QCollator collator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    return collator;
}

// The name cell. Comparing by a collation key made once per item keeps a
// sort of thousands of rows fast.
class NameItem : public QStandardItem
{
public:
    explicit NameItem(const QString& name)
        : QStandardItem(name)
    {
    }

    NameItem(const NameItem& other)
        : QStandardItem(other)
        , m_key(other.m_key)
    {
    }

    QStandardItem* clone() const override { return new NameItem(*this); }

    void setData(const QVariant& value, int role) override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            m_key.reset();
        QStandardItem::setData(value, role);
    }

    bool operator<(const QStandardItem& other) const override
    {
        const auto* otherName = dynamic_cast<const NameItem*>(&other);
        if (!otherName)
            return nameCollator().compare(text(), other.text()) < 0;
        return key().compare(otherName->key()) < 0;
    }

    // The name's collation key; it lives as long as the item and its name.
    const QCollatorSortKey& key() const
    {
        if (!m_key)
            m_key = sortKeyOf(text());
        return *m_key;
    }

private:
    // Keys are kept between refills: a search keystroke shows the same
    // names again.
    static QCollatorSortKey sortKeyOf(const QString& name)
    {
        static QHash<QString, QCollatorSortKey> keys;
        auto found = keys.constFind(name);
        if (found != keys.constEnd())
            return *found;
        if (keys.size() > maximumCachedKeys)
            keys.clear();
        return *keys.insert(name, nameCollator().sortKey(name));
    }
    static constexpr int maximumCachedKeys = 100000;

    mutable std::optional<QCollatorSortKey> m_key;
};

} // namespace

SPUTestTableModel::SPUTestTableModel(QObject* parent)
    : QStandardItemModel(0, columnCountOfTable, parent)
{
    const QString titles[] = { tr("Jméno probanda"), tr("Datum administrace"), tr("Varianta"), tr("Stav testu") };
    QFont font(QApplication::font().family(), 10);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    for (int column = NameColumn; column < CellWidgetColumn; ++column) {
        auto* item = new QStandardItem(titles[column]);
        item->setEditable(false);
        item->setForeground(QBrush(SPUColors::purple(), Qt::SolidPattern));
        item->setFont(font);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setHorizontalHeaderItem(column, item);
    }
    auto* last = new QStandardItem(QString());
    last->setEditable(false);
    setHorizontalHeaderItem(CellWidgetColumn, last);
    for (int status = SPUTest::New; status <= SPUTest::Archived; ++status)
        m_statusIcons[status] = statusIcon(status);
    m_variantTexts[0] = tr("Základní");
    m_variantTexts[1] = tr("Opakovaná");
    connect(this, &QAbstractItemModel::dataChanged, this, &SPUTestTableModel::forgetOrder);
    connect(this, &QAbstractItemModel::rowsInserted, this, &SPUTestTableModel::forgetOrder);
    connect(this, &QAbstractItemModel::rowsMoved, this, &SPUTestTableModel::forgetOrder);
    connect(this, &QAbstractItemModel::layoutChanged, this, &SPUTestTableModel::forgetOrder);
    connect(this, &QAbstractItemModel::modelReset, this, &SPUTestTableModel::forgetOrder);
    if (auto* table = qobject_cast<SPUTableView*>(parent)) {
        table->setCellWidgetSetup([this](SPUTestEditCellWidget* cell) { setUpCellWidget(cell); });
        table->setProtocolLookup([this](int row) { return protocolShownOfRow(row); });
    }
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

QStandardItem* SPUTestTableModel::nameItem(const SPUTest* test) const
{
    auto* item = new NameItem(test->name());
    item->setData(test->guid(), SPUTableView::guidRole);
    // Whether the protocol exists is asked of the disk only for the rows the
    // examiner sees (protocolShownOfRow).
    return item;
}

bool SPUTestTableModel::protocolShownOfRow(int row)
{
    QStandardItem* name = item(row, NameColumn);
    if (!name)
        return false;
    const QVariant known = name->data(SPUTableView::protocolShownRole);
    if (known.isValid())
        return known.toBool();
    const SPUTest* test = spuApp->testManager()->testOfGuid(name->data(SPUTableView::guidRole).toString());
    const bool shown = test && test->hasProtocol();
    // Remembered without telling the view: it is binding this row right now.
    const QSignalBlocker quiet(this);
    name->setData(shown, SPUTableView::protocolShownRole);
    return shown;
}

QStandardItem* SPUTestTableModel::dateItem(const SPUTest* test)
{
    auto* item = new QStandardItem();
    // A date-time value, so that the column sorts chronologically.
    item->setData(test->dateCreated(), Qt::DisplayRole);
    return item;
}

QStandardItem* SPUTestTableModel::variantItem(const SPUTest* test) const
{
    if (test->variant() == 0 || test->variant() == 1)
        return new QStandardItem(m_variantTexts[test->variant()]);
    return nullptr;
}

QStandardItem* SPUTestTableModel::statusItem(const SPUTest* test) const
{
    const int status = test->status();
    const bool known = status >= SPUTest::New && status <= SPUTest::Archived;
    return new QStandardItem(known ? m_statusIcons[status] : statusIcon(status), statusText(status));
}

void SPUTestTableModel::appendItems(const SPUTest* test)
{
    const int row = rowCount();
    appendRow(QList<QStandardItem*>{ nameItem(test), dateItem(test) });
    if (QStandardItem* variant = variantItem(test))
        setItem(row, VariantColumn, variant);
    setItem(row, StatusColumn, statusItem(test));
}

void SPUTestTableModel::setUpCellWidget(SPUTestEditCellWidget* cell)
{
    connect(cell, &SPUTestEditCellWidget::deleteTest, this, &SPUTestTableModel::removeTest);
    connect(cell, &SPUTestEditCellWidget::modifyTest, this, qOverload<QString>(&SPUTestTableModel::modifyTest));
    connect(cell, &SPUTestEditCellWidget::showTestProtocol, this, &SPUTestTableModel::showTestProtocol);
}

void SPUTestTableModel::addtest(SPUTest* test)
{
    if (!test)
        return;
    appendItems(test);
}

namespace {

using Row = SPUTestTableModel::Row;
using Rows = SPUTestTableModel::Rows;

// Where each row goes when the rows are put in order by the items of one
// column, as the view's header asks: stable, so rows of equal value keep
// their order, and rows without an item in the column go last in either
// order. Empty when the rows already are in that order.
//
// Each row's value is taken out of its item once, so that the thousands of
// comparisons of a refill compare plain values. They order as the items
// themselves do: names by their collation keys, dates by their moment, the
// other columns by their text.
QVector<int> sortedOrder(const Rows& rows, int column, Qt::SortOrder order)
{
    struct Entry
    {
        int row = 0;
        bool hasItem = false;
        const QCollatorSortKey* key = nullptr;
        qint64 time = 0;
        QString text;
    };
    enum class Kind { Name, Date, Text };
    Kind kind = Kind::Text;
    if (column == SPUTestTableModel::NameColumn)
        kind = Kind::Name;
    else if (column == SPUTestTableModel::DateColumn)
        kind = Kind::Date;
    QVector<Entry> entries(rows.size());
    // Keys of name cells that are not name items; reserved, so that the
    // entries can point into it.
    std::vector<QCollatorSortKey> otherKeys;
    if (kind == Kind::Name)
        otherKeys.reserve(size_t(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        Entry& entry = entries[row];
        entry.row = row;
        const QStandardItem* item = column >= 0 && column < int(Row().size()) ? rows.at(row)[column] : nullptr;
        entry.hasItem = item != nullptr;
        if (!item)
            continue;
        switch (kind) {
        case Kind::Name:
            if (const auto* name = dynamic_cast<const NameItem*>(item)) {
                entry.key = &name->key();
            } else {
                otherKeys.push_back(nameCollator().sortKey(item->text()));
                entry.key = &otherKeys.back();
            }
            break;
        case Kind::Date:
            entry.time = item->data(Qt::DisplayRole).toDateTime().toMSecsSinceEpoch();
            break;
        case Kind::Text:
            entry.text = item->text();
            break;
        }
    }
    const bool ascending = order == Qt::AscendingOrder;
    auto less = [&](const Entry& left, const Entry& right) {
        if (!left.hasItem || !right.hasItem)
            return left.hasItem && !right.hasItem;
        const Entry& a = ascending ? left : right;
        const Entry& b = ascending ? right : left;
        switch (kind) {
        case Kind::Name:
            return a.key->compare(*b.key) < 0;
        case Kind::Date:
            return a.time < b.time;
        case Kind::Text:
            break;
        }
        return a.text < b.text;
    };
    if (std::is_sorted(entries.cbegin(), entries.cend(), less))
        return {};
    std::stable_sort(entries.begin(), entries.end(), less);
    QVector<int> sorted(entries.size());
    for (int position = 0; position < entries.size(); ++position)
        sorted[position] = entries.at(position).row;
    return sorted;
}

} // namespace

void SPUTestTableModel::replaceRows(const Rows& rows)
{
    // The rows are replaced as one reset: told row by row, the view and its
    // headers would rework their state for every row.
    beginResetModel();
    {
        const QSignalBlocker quiet(this);
        removeRows(0, rowCount());
        setRowCount(rows.size());
        for (int row = 0; row < rows.size(); ++row) {
            for (int column = 0; column < int(rows.at(row).size()); ++column) {
                if (QStandardItem* cell = rows.at(row)[column])
                    setItem(row, column, cell);
            }
        }
    }
    endResetModel();
}

void SPUTestTableModel::rememberOrder(int column, Qt::SortOrder order)
{
    m_orderColumn = column;
    m_order = order;
}

void SPUTestTableModel::forgetOrder()
{
    m_orderColumn = -1;
}

void SPUTestTableModel::addtests(QList<SPUTest*> tests)
{
    Rows rows;
    rows.reserve(tests.size());
    for (const SPUTest* test : qAsConst(tests)) {
        if (test)
            rows.append({ nameItem(test), dateItem(test), variantItem(test), statusItem(test) });
    }
    // Built in the order the header shows, the rows need no sorting once
    // they are in the model, where moving thousands of items is slow.
    QTableView* table = view();
    const bool sorting = table && table->isSortingEnabled();
    const int column = table ? table->horizontalHeader()->sortIndicatorSection() : -1;
    const Qt::SortOrder order = table ? table->horizontalHeader()->sortIndicatorOrder() : Qt::AscendingOrder;
    if (sorting) {
        const QVector<int> sortedRows = sortedOrder(rows, column, order);
        if (!sortedRows.isEmpty()) {
            Rows sorted;
            sorted.reserve(rows.size());
            for (const int row : sortedRows)
                sorted.append(rows.at(row));
            rows.swap(sorted);
        }
    }
    replaceRows(rows);
    // The view sorts again when sorting is switched on after a refill; the
    // rows built in the header's order need nothing then.
    if (sorting)
        rememberOrder(column, order);
    if (!tests.isEmpty() && view())
        view()->selectRow(0);
    emit testModelChanged();
}

void SPUTestTableModel::sort(int column, Qt::SortOrder order)
{
    // The rows are put in order by building them anew. The standard model's
    // own sort moves the items in place, after which every later removal of
    // an item searches for it through all rows: a refill after a sort would
    // cost the square of the rows.
    const int rowTotal = rowCount();
    if (rowTotal < 2 || column < 0 || column >= columnCount())
        return;
    if (m_orderColumn == column && m_order == order)
        return;
    Rows rows(rowTotal);
    for (int row = 0; row < rowTotal; ++row) {
        for (int c = 0; c < int(rows[row].size()); ++c)
            rows[row][c] = item(row, c);
    }
    // Rows already in order (a refill built them so) stay as they are.
    const QVector<int> sortedRows = sortedOrder(rows, column, order);
    if (sortedRows.isEmpty()) {
        rememberOrder(column, order);
        return;
    }

    QTableView* table = view();
    const QModelIndex current = table ? table->currentIndex() : QModelIndex();
    const QString currentGuid = current.isValid() ? SPUTableView::guidOfRow(table, current.row()) : QString();
    const int currentColumn = current.column();
    const int verticalScroll = table ? table->verticalScrollBar()->value() : 0;
    Rows sorted;
    sorted.reserve(rowTotal);
    for (const int row : sortedRows) {
        Row cells = rows.at(row);
        for (QStandardItem*& cell : cells)
            cell = cell ? cell->clone() : nullptr;
        sorted.append(cells);
    }
    replaceRows(sorted);
    rememberOrder(column, order);

    if (table && !currentGuid.isEmpty()) {
        for (int row = 0; row < rowTotal; ++row) {
            if (SPUTableView::guidOfRow(table, row) == currentGuid) {
                table->setCurrentIndex(index(row, std::max(0, currentColumn)));
                table->selectRow(row);
                break;
            }
        }
    }
    if (table)
        table->verticalScrollBar()->setValue(verticalScroll);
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
        QStandardItem* name = item(row, NameColumn);
        if (!name || name->data(SPUTableView::guidRole).toString() != guid)
            continue;
        // A protocol button once shown stays until the next refill.
        const bool protocolShown = name->data(SPUTableView::protocolShownRole).toBool() || test->hasProtocol();
        QStandardItem* newName = nameItem(test);
        newName->setData(protocolShown, SPUTableView::protocolShownRole);
        setItem(row, NameColumn, newName);
        setItem(row, DateColumn, dateItem(test));
        if (QStandardItem* variant = variantItem(test))
            setItem(row, VariantColumn, variant);
        setItem(row, StatusColumn, statusItem(test));
    }
}

QString SPUTestTableModel::testDescription(const QString& guid) const
{
    const SPUTest* test = spuApp->testManager()->testOfGuid(guid);
    if (!test)
        return QString();
    return test->name() + QStringLiteral(" (") + test->dateCreated().toString(QStringLiteral("d. M. yyyy, h.mm"))
        + QLatin1Char(')');
}

void SPUTestTableModel::removeTest(QString guid)
{
    // The question names the test, and "Ne" is the default: Return alone
    // never deletes a test for good.
    const QString description = testDescription(guid);
    const QString question = description.isEmpty() ? tr("Smazat test?") : tr("Smazat test %1?").arg(description);
    QMessageBox box(QMessageBox::Question, QString(), question, QMessageBox::Yes | QMessageBox::No,
        QApplication::activeWindow(), SPUMessageBox::windowFlags);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        spuApp->testManager()->removeTestOfGuid(guid);
}
