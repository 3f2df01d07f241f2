#include "SPUEditTestWidget.h"

SPUEditTestWidget::SPUEditTestWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SPUEditTestWidget"));
}
