#pragma once

#include <QWidget>

// The screen on which an administration runs.
class SPUEditTestWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPUEditTestWidget(QWidget* parent = nullptr);

    // Stores the open subtest's page data in its record.
    void saveSubtestData();

public slots:
    // Forwarded to the subtest workspace: questions about a running timer or
    // recording before the administration is left, and stopping them.
    bool askAboutTimers();
    bool askAboutRecording();
    void stopTimers();
    void stopRecording();
};
