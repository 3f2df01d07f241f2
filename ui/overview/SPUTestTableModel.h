#pragma once

#include <QIcon>
#include <QList>
#include <QStandardItemModel>
#include <QString>
#include <QVector>

#include <array>

class QTableView;
class SPUTest;
class SPUTestEditCellWidget;

// The rows of the overview's table: one per test, five columns (proband,
// administration date, variant, status with its dot, and the row's cell
// widget with the protocol, modify and delete buttons). The model owns no
// test data; every row is built from the test record. The test's GUID and
// whether its protocol button shows are item data of the name column
// (SPUTableView::guidRole, SPUTableView::protocolShownRole); the view binds
// its cell widgets to the rows in view by them. Its parent is the table view.
// Names sort by the Czech collation.
class SPUTestTableModel : public QStandardItemModel
{
    Q_OBJECT

public:
    enum Column { NameColumn = 0, DateColumn = 1, VariantColumn = 2, StatusColumn = 3, CellWidgetColumn = 4 };
    static constexpr int columnCountOfTable = 5;
    // The items of one row by column (none for the cell-widget column, and
    // none where a row has no variant).
    using Row = std::array<QStandardItem*, CellWidgetColumn>;
    using Rows = QVector<Row>;

    explicit SPUTestTableModel(QObject* parent);

    // The dot and the text of a status, as the status column shows them.
    static QIcon statusIcon(int status);
    static QString statusText(int status);

    // Orders the rows by `column`, keeping the current row; stable, so rows
    // of equal value keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void testModelChanged();
    void showTestProtocol(QString guid);

public slots:
    void addtest(SPUTest* test);
    void addtests(QList<SPUTest*> tests);
    void modifyTest(QString guid, bool noDialog);
    void modifyTest(QString guid);
    void removeTest(QString guid);

private:
    QTableView* view() const;
    void appendItems(const SPUTest* test);
    // Replaces all rows by these.
    void replaceRows(const Rows& rows);
    void setUpCellWidget(SPUTestEditCellWidget* cell);
    QString testDescription(const QString& guid) const;
    QStandardItem* nameItem(const SPUTest* test) const;
    static QStandardItem* dateItem(const SPUTest* test);
    QStandardItem* variantItem(const SPUTest* test) const;
    QStandardItem* statusItem(const SPUTest* test) const;
    // Whether the protocol button of `row` shows; found out once per row,
    // when the row first comes into view.
    bool protocolShownOfRow(int row);

    // The order the rows were last put in (-1: none known); any change of
    // an item or a row inserted forgets it.
    void rememberOrder(int column, Qt::SortOrder order);
    void forgetOrder();
    int m_orderColumn = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;

    // Made once: a refill of thousands of rows shares them.
    QIcon m_statusIcons[5];
    QString m_variantTexts[2];
};
