#include "SPUTestEditCellWidget.h"

#include "ui_SPUTestEditCellWidget.h"

SPUTestEditCellWidget::SPUTestEditCellWidget(const QString& guid, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SPUTestEditCellWidget)
    , m_guid(guid)
{
    ui->setupUi(this);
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
