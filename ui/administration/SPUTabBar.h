#pragma once

#include <QWidget>

class QSPUTabBarButton;

// The four tabs above the test page of the subtest workspace: instructions,
// key, recorder and interim results. Clicking a tab opens it and closes the
// others; clicking the open tab closes it. Every click reports the state of
// all four tabs through their signals.
class SPUTabBar : public QWidget
{
    Q_OBJECT

public:
    explicit SPUTabBar(QWidget* parent = nullptr);
    ~SPUTabBar() override;

    // Set a tab's checked state without any signal.
    void setInstructionsChecked(bool checked);
    void setKeyChecked(bool checked);
    void setResultsChecked(bool checked);
    void setRecorderChecked(bool checked);
    // Enables or disables the key tab; a change of state also unchecks it.
    void setKeyEnabled(bool enabled);
    // The recorder tab's text, which carries the recording's length.
    void setRecorderText(QString text);

    QSPUTabBarButton* instructionsButton() const;
    QSPUTabBarButton* keyButton() const;
    QSPUTabBarButton* resultsButton() const;
    QSPUTabBarButton* recorderButton() const;

signals:
    void instructionsClicked(bool checked);
    void keyClicked(bool checked);
    void resultsClicked(bool checked);
    void recorderClicked(bool checked);

private slots:
    void onInstructionsClicked(bool checked);
    void onKeyClicked(bool checked);
    void onResultsClicked(bool checked);
    void onRecorderClicked(bool checked);

private:
    QSPUTabBarButton* m_instructions;
    QSPUTabBarButton* m_key;
    QSPUTabBarButton* m_results;
    QSPUTabBarButton* m_recorder;
};
