#include "SPUTableView.h"

#include "SPUTestEditCellWidget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

SPUTableView::SPUTableView(QWidget* parent)
    : QTableView(parent)
    , m_pressTimer(new QTimer(this))
{
    m_pressTimer->setObjectName(QStringLiteral("pressTimer"));
    m_pressTimer->setInterval(longPressInterval);
    connect(m_pressTimer, &QTimer::timeout, this, &SPUTableView::timeElapsed);
    for (QHeaderView* header : { horizontalHeader(), verticalHeader() }) {
        connect(header, &QHeaderView::sectionResized, this, &SPUTableView::scheduleCellWidgets);
        connect(header, &QHeaderView::sectionMoved, this, &SPUTableView::scheduleCellWidgets);
    }
}

void SPUTableView::setModel(QAbstractItemModel* newModel)
{
    if (QAbstractItemModel* old = model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(newModel);
    if (newModel) {
        connect(newModel, &QAbstractItemModel::rowsInserted, this, &SPUTableView::scheduleCellWidgets);
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &SPUTableView::scheduleCellWidgets);
        connect(newModel, &QAbstractItemModel::rowsMoved, this, &SPUTableView::scheduleCellWidgets);
        connect(newModel, &QAbstractItemModel::modelReset, this, &SPUTableView::scheduleCellWidgets);
        connect(newModel, &QAbstractItemModel::layoutChanged, this, &SPUTableView::scheduleCellWidgets);
        connect(newModel, &QAbstractItemModel::dataChanged, this, &SPUTableView::scheduleCellWidgets);
    }
    scheduleCellWidgets();
}

void SPUTableView::setCellWidgetSetup(std::function<void(SPUTestEditCellWidget*)> setup)
{
    m_cellSetup = std::move(setup);
    for (SPUTestEditCellWidget* cell : qAsConst(m_cellPool)) {
        if (m_cellSetup)
            m_cellSetup(cell);
    }
}

void SPUTableView::setProtocolLookup(std::function<bool(int row)> lookup)
{
    m_protocolLookup = std::move(lookup);
    scheduleCellWidgets();
}

SPUTestEditCellWidget* SPUTableView::cellWidgetOfRow(const QAbstractItemView* view, int row)
{
    auto* table = qobject_cast<SPUTableView*>(const_cast<QAbstractItemView*>(view));
    if (!table || row < 0)
        return nullptr;
    return table->boundCellWidget(row);
}

QString SPUTableView::guidOfRow(const QAbstractItemView* view, int row)
{
    if (!view || !view->model() || row < 0)
        return QString();
    const QModelIndex index = view->model()->index(row, guidColumn);
    return index.isValid() ? index.data(guidRole).toString() : QString();
}

SPUTestEditCellWidget* SPUTableView::boundCellWidget(int row)
{
    // Bindings that wait for the event loop are made now, so that a caller
    // never sees a widget bound to a row that has moved.
    if (m_bindPending)
        bindCellWidgets();
    for (int i = 0; i < m_boundRows.size(); ++i) {
        if (m_boundRows.at(i) == row)
            return m_cellPool.at(i);
    }
    return nullptr;
}

void SPUTableView::scheduleCellWidgets()
{
    // Model changes come in bursts (a refill inserts thousands of rows one by
    // one); the widgets are bound once, when the burst is over.
    if (m_bindPending)
        return;
    m_bindPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_bindPending)
                bindCellWidgets();
        },
        Qt::QueuedConnection);
}

void SPUTableView::bindCellWidgets()
{
    m_bindPending = false;
    m_boundPlace = bindingPlace();
    const QAbstractItemModel* itemModel = model();
    int first = 0;
    int last = -1;
    // A viewport without height (not laid out yet, or the table of no rows)
    // shows no row; the resize that follows binds the widgets.
    const int height = viewport()->height();
    if (itemModel && height > 0 && itemModel->rowCount() > 0 && itemModel->columnCount() > cellWidgetColumn
        && !isColumnHidden(cellWidgetColumn)) {
        const int rows = itemModel->rowCount();
        first = rowAt(0);
        if (first < 0)
            first = 0;
        // Below the last row there is none: the rows end inside the viewport.
        last = rowAt(height - 1);
        if (last < 0)
            last = rows - 1;
        first = std::max(0, first - cellWidgetMargin);
        last = std::min(rows - 1, last + cellWidgetMargin);
    }

    int used = 0;
    for (int row = first; row <= last; ++row) {
        const QModelIndex guidIndex = itemModel->index(row, guidColumn);
        const QString guid = guidIndex.data(guidRole).toString();
        if (guid.isEmpty() || isRowHidden(row))
            continue;
        if (used == m_cellPool.size()) {
            auto* cell = new SPUTestEditCellWidget(QString(), viewport());
            if (m_cellSetup)
                m_cellSetup(cell);
            m_cellPool.append(cell);
            m_boundRows.append(-1);
        }
        SPUTestEditCellWidget* cell = m_cellPool.at(used);
        cell->bind(guid, m_protocolLookup ? m_protocolLookup(row) : guidIndex.data(protocolShownRole).toBool());
        cell->setGeometry(visualRect(itemModel->index(row, cellWidgetColumn)));
        cell->show();
        m_boundRows[used] = row;
        ++used;
    }
    for (int i = used; i < m_cellPool.size(); ++i) {
        m_cellPool.at(i)->hide();
        m_cellPool.at(i)->bind(QString(), false);
        m_boundRows[i] = -1;
    }
}

void SPUTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Scrolling moves the widgets with the rows; the rows that came into view
    // get theirs before the next paint.
    bindCellWidgets();
}

void SPUTableView::updateGeometries()
{
    QTableView::updateGeometries();
    // Showing and moving the cell widgets brings the view here again; only a
    // change of what is in view needs new bindings.
    if (bindingPlace() != m_boundPlace)
        scheduleCellWidgets();
}

QVector<int> SPUTableView::bindingPlace() const
{
    const QAbstractItemModel* itemModel = model();
    return { viewport()->width(), viewport()->height(), verticalOffset(), horizontalOffset(),
        itemModel ? itemModel->rowCount() : 0, columnViewportPosition(cellWidgetColumn),
        columnWidth(cellWidgetColumn) };
}

void SPUTableView::mousePressEvent(QMouseEvent* event)
{
    // The base handling moves the current index to the pressed row first; a
    // press below the last row leaves it where it was.
    QTableView::mousePressEvent(event);
    m_pressedGuid.clear();
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        m_pressedGuid = guidOfRow(this, current.row());
        m_pressTimer->start();
    }
}

void SPUTableView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressTimer->stop();
    QTableView::mouseReleaseEvent(event);
    m_pressedGuid.clear();
}

void SPUTableView::timeElapsed()
{
    m_pressTimer->stop();
    if (!m_pressedGuid.isEmpty())
        emit reopenTestOfGuid(m_pressedGuid);
}

void SPUTableView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit doubleClicked(currentIndex());
        event->accept();
        break;
    case Qt::Key_Delete: {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            const QString guid = guidOfRow(this, current.row());
            if (!guid.isEmpty())
                emit deleteTestOfGuid(guid);
        }
        event->accept();
        break;
    }
    default:
        QTableView::keyPressEvent(event);
        break;
    }
}
