#pragma once

#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMessageBox;
class QResizeEvent;
class QShowEvent;
class SPUCirclePushButton;
class SPUTestTableModel;

namespace Ui {
class SPUOverViewWidget;
}

// The list of the examiner's tests: a search field, five status circles (a
// "+" for a new test and one per status with its count, which filters the
// table), the table of tests and, while it is empty, a hint. Rows are opened
// by double-click or Enter, reopened by a long press, deleted with Delete.
// Clicking the circle of closed, unsent tests offers to send them.
class SPUOverViewWidget : public QWidget
{
    Q_OBJECT

public:
    // The value of statusFilter() while no status circle is chosen.
    static constexpr int noStatusFilter = -1;

    explicit SPUOverViewWidget(QWidget* parent = nullptr);
    ~SPUOverViewWidget() override;

    SPUTestTableModel* model() const;
    int statusFilter() const;
    QMessageBox* sendMessageBox() const;

signals:
    void showTestProtocol(QString guid);

public slots:
    void showCreateTestDlg(double value);
    void selectOngoing(double value);
    void selectToCheck(double value);
    void selectFinished(double value);
    void selectArchived(double value);
    void search(QString keyword);
    void logout();
    void testListChanged();
    void tableDoubleClicked(QModelIndex index);
    void tableModelChanged();
    void modifyTest(QString guid);
    void testCreated();
    void sortByColumnSlot(int index);
    void testStatusChanged(QString guid, int status);
    void reopenTestOfGuid(QString guid);
    void deleteTestOfGuid(QString guid);
    void resizeEvent(QResizeEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectStatus(SPUCirclePushButton* own, int status);
    void updateCounts();
    void askAboutSending();
    QList<SPUCirclePushButton*> statusCircles() const;
    // Gives the columns the width of the part of the table the rows show in,
    // keeping their proportions.
    void fitColumns();

    Ui::SPUOverViewWidget* ui;
    SPUCirclePushButton* circleNew = nullptr;
    SPUCirclePushButton* circleOngoing = nullptr;
    SPUCirclePushButton* circleToCheck = nullptr;
    SPUCirclePushButton* circleFinished = nullptr;
    SPUCirclePushButton* circleArchived = nullptr;
    SPUTestTableModel* m_model = nullptr;
    int m_statusFilter = noStatusFilter;
    // The width the columns were last fitted to.
    int m_fittedWidth = -1;
    QPointer<QMessageBox> m_sendMessageBox;
};
