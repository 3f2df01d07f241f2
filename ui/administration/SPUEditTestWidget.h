#pragma once

#include <QWidget>

// The screen on which an administration runs.
class SPUEditTestWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPUEditTestWidget(QWidget* parent = nullptr);
};
