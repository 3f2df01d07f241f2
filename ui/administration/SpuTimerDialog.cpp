#include "SpuTimerDialog.h"

#include "ui_SpuTimerDialog.h"

#include <QTime>

#include <cmath>

namespace {

int secondsOfField(const QTime& time)
{
    return time.minute() * 60 + time.second();
}

} // namespace

SpuTimerDialog::SpuTimerDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::SpuTimerDialog)
{
    ui->setupUi(this);
}

SpuTimerDialog::~SpuTimerDialog()
{
    delete ui;
}

void SpuTimerDialog::setValue(double seconds)
{
    m_value = seconds;
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(std::floor(seconds)) : 0;
    // The field has no hours: only the minutes and seconds within the hour.
    const QTime shown = QTime(0, 0).addSecs(static_cast<int>(whole % 3600));
    ui->timeEdit->setTime(shown);
    m_shownSeconds = secondsOfField(shown);
}

double SpuTimerDialog::value()
{
    const int field = secondsOfField(ui->timeEdit->time());
    // Accepting the field unchanged must not cut an hour-long value down to
    // its minutes and seconds.
    if (field != m_shownSeconds)
        m_value = field;
    else
        m_value = std::isfinite(m_value) && m_value > 0 ? std::floor(m_value) : 0.0;
    return m_value;
}

void SpuTimerDialog::setIndex(int index)
{
    m_index = index;
}

int SpuTimerDialog::index() const
{
    return m_index;
}
