#pragma once

#include <QVector>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QWebView;
class SPUCirclePushButton;
class SPUTestPartsWidget;

// The screen on which an administration runs: a row of circle buttons (the
// menu and one per subtest, coloured by the subtest's state), a title line,
// and below them either the test's menu page or the subtest workspace. The
// subtest last open is kept in the test, so the screen reopens at it.
class SPUEditTestWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPUEditTestWidget(QWidget* parent = nullptr);
    ~SPUEditTestWidget() override;

    // Stores the open subtest's page data in its record.
    void saveSubtestData();

    SPUTestPartsWidget* testPartsWidget() const;
    QWebView* menuView() const;
    QStackedWidget* stackedWidget() const;
    QLabel* titleLabel() const;
    SPUCirclePushButton* menuButton() const;
    QVector<SPUCirclePushButton*> subtestButtons() const;

public slots:
    void showSubtest(int subtestId);
    void questButtonClicked();
    void questListButtonClicked();
    void setSubTestButtonsState();
    void changeTitle(QString title);
    void changeWidget(int index);
    void onJavaScriptWindowObjectCleared();

    // Forwarded to the subtest workspace: questions about a running timer or
    // recording before the administration is left, and stopping them.
    bool askAboutTimers();
    bool askAboutRecording();
    void stopTimers();
    void stopRecording();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void checkButtons(int current);

    SPUCirclePushButton* m_menuButton = nullptr;
    QVector<SPUCirclePushButton*> m_buttons;
    QLabel* m_titleLabel = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWebView* m_menuView = nullptr;
    SPUTestPartsWidget* m_testParts = nullptr;
};
