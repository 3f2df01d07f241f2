#pragma once

#include <QString>
#include <QTableView>

class QTimer;
class SPUTestEditCellWidget;

// The overview's table of tests. Holding a mouse button down on a row for
// five seconds asks to reopen the row's test, Enter or Return opens it like
// a double-click, and Delete asks to delete it. A row's test is known only
// through the cell widget in its last column.
class SPUTableView : public QTableView
{
    Q_OBJECT

public:
    // The column that holds every row's SPUTestEditCellWidget.
    static constexpr int cellWidgetColumn = 4;
    // How long a press must be held to ask for reopening a test.
    static constexpr int longPressInterval = 5000;

    explicit SPUTableView(QWidget* parent = nullptr);

    // The cell widget of `row` in `view`, or none when the row has none.
    static SPUTestEditCellWidget* cellWidgetOfRow(const QAbstractItemView* view, int row);
    // The GUID of the test shown in `row`; empty when the row has no cell widget.
    static QString guidOfRow(const QAbstractItemView* view, int row);

    // The long-press timer (single-shot use; interval 5000 ms unless changed).
    QTimer* pressTimer() const { return m_pressTimer; }

signals:
    void reopenTestOfGuid(QString guid);
    void deleteTestOfGuid(QString guid);

public slots:
    void timeElapsed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_pressedGuid;
    QTimer* m_pressTimer = nullptr;
};
