/*
 * Turns upload reports into updates of two bars. setProgress() records the newest report as
 * pending and either calls showPending() at once or leaves it to a single-shot timer. Both routes
 * end in showPending(), which restarts the clock that the next report is measured against.
 */
#include "SPUMultiProgressDialog.h"
#include "ui_SPUMultiProgressDialog.h"

SPUMultiProgressDialog::SPUMultiProgressDialog(int numTests, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::SPUMultiProgressDialog)
    , m_numTests(numTests)
{
    ui->setupUi(this);
    ui->labelOverall->setText(tr("Celkový přenos, počet testů: %1").arg(numTests));
    ui->progressBarOverall->setRange(0, numTests);
    ui->progressBarOverall->setValue(0);
    ui->progressBarSingle->setRange(0, 100);
    ui->progressBarSingle->setValue(0);
    m_updateTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, [this] { showPending(); });
}

SPUMultiProgressDialog::~SPUMultiProgressDialog()
{
    delete ui;
}

void SPUMultiProgressDialog::setProgress(int position, qint64 bytesSent, qint64 bytesTotal)
{
    // The 0-based position becomes a count from 1, so even the first test differs from the initial
    // m_shownPosition of 0 and shows at once.
    const int n = position + 1;
    if (n != m_pendingPosition) {
        m_pendingPosition = n;
        // -1 means no percentage is waiting, so one left from the previous test cannot reach the
        // new test's bar.
        m_pendingPercent = -1;
    }
    // A total of 0 gives no share of anything: the bar keeps what it shows.
    const double percent = bytesTotal != 0 ? double(bytesSent) / double(bytesTotal) * 100.0 : -1.0;
    if (percent >= 0.0 && percent <= 100.0)
        m_pendingPercent = int(percent);
    const bool newTest = m_pendingPosition != m_shownPosition;
    if (newTest || !m_sinceUpdate.isValid() || m_sinceUpdate.elapsed() >= updateInterval) {
        showPending();
        return;
    }
    // A report 30 ms after the last update waits the remaining 70 ms; later ones only replace the
    // pending values.
    if (!m_updateTimer.isActive())
        m_updateTimer.start(int(updateInterval - m_sinceUpdate.elapsed()));
}

void SPUMultiProgressDialog::showPending()
{
    m_updateTimer.stop();
    m_sinceUpdate.start();
    const int n = m_pendingPosition;
    if (n != m_shownPosition) {
        m_shownPosition = n;
        ui->progressBarSingle->setValue(0);
    }
    if (m_pendingPercent >= 0)
        ui->progressBarSingle->setValue(m_pendingPercent);
    m_pendingPercent = -1;
    ui->progressBarOverall->setValue(n);
    ui->labelSingle->setText(tr("Přenos testu %1...").arg(n));
}
