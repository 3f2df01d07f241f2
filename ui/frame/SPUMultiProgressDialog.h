#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

namespace Ui {
class SPUMultiProgressDialog;
}

// Progress of a batch upload: one bar for the batch (which test of how many
// is being sent) and one for the transfer of the current test. Reports that
// come faster than about ten a second are gathered and shown together, so a
// fast transfer neither floods the screen with repaints nor holds up the
// program; a new test in the batch and the last report always show.
class SPUMultiProgressDialog : public QDialog
{
    Q_OBJECT

public:
    SPUMultiProgressDialog(int numTests, QWidget* parent = nullptr);
    ~SPUMultiProgressDialog() override;

    // `position` is the 0-based place of the test in the batch.
    void setProgress(int position, qint64 bytesSent, qint64 bytesTotal);

    // The shortest time between two updates of the bars, in milliseconds.
    static constexpr int updateInterval = 100;

private:
    void showPending();

    Ui::SPUMultiProgressDialog* ui;
    int m_numTests = 0;
    int m_shownPosition = 0;
    int m_pendingPosition = 0;
    int m_pendingPercent = -1;
    QElapsedTimer m_sinceUpdate;
    QTimer m_updateTimer;
};
