/*
 * Holds the delete, modify and protocol buttons of one table row and turns each click into a
 * signal carrying m_guid. The widget is not tied to one test: SPUTableView moves it between rows
 * by calling bind(), so a click reports the GUID of the latest binding.
 */
#include "SPUTestEditCellWidget.h"

#include "SPUCirclePushButton.h"
#include "ui_SPUTestEditCellWidget.h"

SPUTestEditCellWidget::SPUTestEditCellWidget(const QString& guid, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SPUTestEditCellWidget)
    , m_guid(guid)
{
    ui->setupUi(this);
    ui->pushButtonProtocol->setBackGroundBitmap(
        SPUCirclePushButton::sprite(QStringLiteral(":/Images/Images/icn_prot.png")));
    ui->pushButtonModify->setBackGroundBitmap(
        SPUCirclePushButton::sprite(QStringLiteral(":/Images/Images/icn_info.png")));
    ui->pushButtonDelete->setBackGroundBitmap(
        SPUCirclePushButton::sprite(QStringLiteral(":/Images/Images/btn_trash.png")));
    // Hidden until bind() or showProtocolButton() asks for it.
    ui->pushButtonProtocol->hide();
    connect(ui->pushButtonDelete, &QAbstractButton::clicked, this, &SPUTestEditCellWidget::deleteButtonClicked);
    connect(ui->pushButtonModify, &QAbstractButton::clicked, this, &SPUTestEditCellWidget::modifyButtonClicked);
    connect(ui->pushButtonProtocol, &QAbstractButton::clicked, this, &SPUTestEditCellWidget::protocolButtonClicked);
}

SPUTestEditCellWidget::~SPUTestEditCellWidget()
{
    delete ui;
}

void SPUTestEditCellWidget::showProtocolButton()
{
    ui->pushButtonProtocol->show();
}

bool SPUTestEditCellWidget::isProtocolButtonShown() const
{
    // isHidden() reports the button's own flag. isVisible() would also be false while the cell
    // widget itself is hidden, as idle pooled widgets are, and bind() runs before the view shows
    // them.
    return !ui->pushButtonProtocol->isHidden();
}

// An idle widget is bound to an empty GUID and false, which keeps no trace of its former row.
void SPUTestEditCellWidget::bind(const QString& guid, bool protocolShown)
{
    m_guid = guid;
    // Rebinding happens on every scroll, so the button is touched only when its state really
    // changes.
    if (protocolShown != isProtocolButtonShown())
        ui->pushButtonProtocol->setVisible(protocolShown);
}

void SPUTestEditCellWidget::deleteButtonClicked()
{
    emit deleteTest(m_guid);
}

void SPUTestEditCellWidget::modifyButtonClicked()
{
    emit modifyTest(m_guid);
}

void SPUTestEditCellWidget::protocolButtonClicked()
{
    emit showTestProtocol(m_guid);
}
