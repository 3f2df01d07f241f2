#include "SPUTableView.h"

#include "SPUTestEditCellWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

SPUTableView::SPUTableView(QWidget* parent)
    : QTableView(parent)
    , m_pressTimer(new QTimer(this))
{
    m_pressTimer->setObjectName(QStringLiteral("pressTimer"));
    m_pressTimer->setInterval(longPressInterval);
    connect(m_pressTimer, &QTimer::timeout, this, &SPUTableView::timeElapsed);
}

SPUTestEditCellWidget* SPUTableView::cellWidgetOfRow(const QAbstractItemView* view, int row)
{
    if (!view || !view->model() || row < 0)
        return nullptr;
    const QModelIndex index = view->model()->index(row, cellWidgetColumn);
    if (!index.isValid())
        return nullptr;
    return qobject_cast<SPUTestEditCellWidget*>(view->indexWidget(index));
}

QString SPUTableView::guidOfRow(const QAbstractItemView* view, int row)
{
    const SPUTestEditCellWidget* widget = cellWidgetOfRow(view, row);
    return widget ? widget->guid() : QString();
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
