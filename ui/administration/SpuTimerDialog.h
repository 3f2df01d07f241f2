#pragma once

#include <QDialog>

namespace Ui {
class SpuTimerDialog;
}

// Lets the examiner correct a timer's value while checking a test. The field
// shows minutes and seconds only (at most 59:59); a value of an hour or more
// is kept whole as long as the examiner leaves the field as it was shown.
class SpuTimerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SpuTimerDialog(QWidget* parent = nullptr);
    ~SpuTimerDialog() override;

    // Stores `seconds` and shows its whole seconds as mm:ss (hours dropped).
    void setValue(double seconds);
    // The field's minutes × 60 + seconds, stored and returned; the stored
    // value itself while the field still shows what setValue put there.
    double value();
    void setIndex(int index);
    int index() const;

private:
    Ui::SpuTimerDialog* ui;
    int m_index = 0;
    double m_value = 0.0;
    int m_shownSeconds = 0;
};
