#include "SPUOverViewWidget.h"

SPUOverViewWidget::SPUOverViewWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SPUOverViewWidget"));
}

void SPUOverViewWidget::logout()
{
}

void SPUOverViewWidget::testListChanged()
{
}

void SPUOverViewWidget::modifyTest(const QString& guid)
{
    Q_UNUSED(guid)
}
