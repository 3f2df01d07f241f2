#include "SPUEditTestWidget.h"

SPUEditTestWidget::SPUEditTestWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SPUEditTestWidget"));
}

// Until the subtest workspace is in place there is no page, timer or
// recording to ask about.
void SPUEditTestWidget::saveSubtestData()
{
}

bool SPUEditTestWidget::askAboutTimers()
{
    return true;
}

bool SPUEditTestWidget::askAboutRecording()
{
    return true;
}

void SPUEditTestWidget::stopTimers()
{
}

void SPUEditTestWidget::stopRecording()
{
}
