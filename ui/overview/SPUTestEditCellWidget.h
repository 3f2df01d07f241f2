#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class SPUTestEditCellWidget;
}

// The widget in the last column of an overview row: the buttons protocol,
// modify and delete of one test. It carries the test's GUID, the only link
// between a row and its test. The protocol button stays hidden until
// showProtocolButton().
class SPUTestEditCellWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPUTestEditCellWidget(const QString& guid, QWidget* parent = nullptr);
    ~SPUTestEditCellWidget() override;

    QString guid() const { return m_guid; }
    void showProtocolButton();

signals:
    void deleteTest(QString guid);
    void modifyTest(QString guid);
    void showTestProtocol(QString guid);

private slots:
    void deleteButtonClicked();
    void modifyButtonClicked();
    void protocolButtonClicked();

private:
    Ui::SPUTestEditCellWidget* ui;
    const QString m_guid;
};
