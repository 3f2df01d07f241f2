#pragma once

#include <QDateTimeEdit>

// A date and time editor that reports the Enter key: after the editor's own
// key handling, Return and Enter emit returnPressed(), so that a dialog can
// take Enter in a date field as confirmation.
class SPUDateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit SPUDateTimeEdit(QWidget* parent = nullptr);

signals:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
