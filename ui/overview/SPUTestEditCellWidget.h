#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class SPUTestEditCellWidget;
}

// The buttons protocol, modify and delete in the last column of an overview
// row. The table view keeps a few of these for the rows in view and binds
// each to the test of the row it stands on; every signal carries the GUID of
// that test. The protocol button stays hidden until showProtocolButton(), or
// as bind() says.
class SPUTestEditCellWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPUTestEditCellWidget(const QString& guid, QWidget* parent = nullptr);
    ~SPUTestEditCellWidget() override;

    QString guid() const { return m_guid; }
    void showProtocolButton();
    bool isProtocolButtonShown() const;
    // Puts the widget on the row of another test.
    void bind(const QString& guid, bool protocolShown);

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
    QString m_guid;
};
