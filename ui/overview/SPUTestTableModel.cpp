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
#include <QTableView>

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

private:
    const QCollatorSortKey& key() const
    {
        if (!m_key)
            m_key = nameCollator().sortKey(text());
        return *m_key;
    }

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
    if (auto* table = qobject_cast<SPUTableView*>(parent))
        table->setCellWidgetSetup([this](SPUTestEditCellWidget* cell) { setUpCellWidget(cell); });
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
    auto* item = new NameItem(test->name());
    item->setData(test->guid(), SPUTableView::guidRole);
    item->setData(test->hasProtocol(), SPUTableView::protocolShownRole);
    return item;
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

void SPUTestTableModel::addtests(QList<SPUTest*> tests)
{
    removeRows(0, rowCount());
    for (const SPUTest* test : qAsConst(tests)) {
        if (test)
            appendItems(test);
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
        QStandardItem* name = item(row, NameColumn);
        if (!name || name->data(SPUTableView::guidRole).toString() != guid)
            continue;
        // A protocol button once shown stays until the next refill.
        const bool protocolShown = name->data(SPUTableView::protocolShownRole).toBool();
        QStandardItem* newName = nameItem(test);
        if (protocolShown)
            newName->setData(true, SPUTableView::protocolShownRole);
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
