#pragma once

#include <QDateEdit>

// A date editor that reports the Enter key: after the editor's own key
// handling, Return and Enter emit returnPressed(), so that a dialog can take
// Enter in a date field as confirmation.
class SPUDateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit SPUDateEdit(QWidget* parent = nullptr);

signals:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
