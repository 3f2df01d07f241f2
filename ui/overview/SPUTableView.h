#pragma once

#include <QString>
#include <QTableView>
#include <QVector>

#include <functional>

class QTimer;
class SPUTestEditCellWidget;

// The overview's table of tests. Holding a mouse button down on a row for
// five seconds asks to reopen the row's test, Enter or Return opens it like
// a double-click, and Delete asks to delete it.
//
// A row's test GUID is item data of the row's first column (guidRole). The
// buttons of the last column are real SPUTestEditCellWidgets, but only for
// the rows in view and a few beyond: the view keeps a small pool of them and
// binds them to the rows shown after every scroll, resize, sort, filter and
// refill. Thousands of sibling widgets in one viewport make every layout and
// repaint of the table cost the square of the rows; the pool keeps that
// cost to the height of the window.
class SPUTableView : public QTableView
{
    Q_OBJECT

public:
    // The column whose cells show the SPUTestEditCellWidget of their row.
    static constexpr int cellWidgetColumn = 4;
    // The column whose item carries the row's test in the roles below.
    static constexpr int guidColumn = 0;
    // Item data roles of the guidColumn item: the test's GUID, and whether the
    // row's protocol button is shown.
    static constexpr int guidRole = Qt::UserRole + 1;
    static constexpr int protocolShownRole = Qt::UserRole + 2;
    // How long a press must be held to ask for reopening a test.
    static constexpr int longPressInterval = 5000;
    // Rows above and below the visible ones that keep a bound cell widget.
    static constexpr int cellWidgetMargin = 2;

    explicit SPUTableView(QWidget* parent = nullptr);

    // The cell widget bound to `row` of `view`; none when the row is out of
    // view or carries no GUID.
    static SPUTestEditCellWidget* cellWidgetOfRow(const QAbstractItemView* view, int row);
    // The GUID of the test shown in `row`, in view or not; empty when the row
    // carries none.
    static QString guidOfRow(const QAbstractItemView* view, int row);

    // Called once for every cell widget the view creates, to connect its
    // signals; the view owns the widgets.
    void setCellWidgetSetup(std::function<void(SPUTestEditCellWidget*)> setup);
    // Answers whether the protocol button of a row shows; without it the
    // row's protocolShownRole does.
    void setProtocolLookup(std::function<bool(int row)> lookup);
    // How many cell widgets the view holds, bound or idle.
    int cellWidgetPoolSize() const { return m_cellPool.size(); }

    // The long-press timer (single-shot use; interval 5000 ms unless changed).
    QTimer* pressTimer() const { return m_pressTimer; }

    void setModel(QAbstractItemModel* model) override;

signals:
    void reopenTestOfGuid(QString guid);
    void deleteTestOfGuid(QString guid);

public slots:
    void timeElapsed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void scheduleCellWidgets();
    void bindCellWidgets();
    SPUTestEditCellWidget* boundCellWidget(int row);
    // Where the rows stand in the viewport, as far as the bindings depend on it.
    QVector<int> bindingPlace() const;

    QString m_pressedGuid;
    QTimer* m_pressTimer = nullptr;
    std::function<void(SPUTestEditCellWidget*)> m_cellSetup;
    std::function<bool(int row)> m_protocolLookup;
    QVector<SPUTestEditCellWidget*> m_cellPool;
    // The row each pooled widget is bound to, by pool position; -1 when idle.
    QVector<int> m_boundRows;
    int m_firstBoundRow = 0;
    QVector<int> m_boundPlace;
    bool m_bindPending = false;
};
