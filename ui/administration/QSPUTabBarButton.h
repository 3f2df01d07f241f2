#pragma once

#include <QPixmap>
#include <QPushButton>

// A tab of the workspace's tab bar: a checkable button that paints its text
// beside a small state arrow on the window colour, with purple border lines
// and, when checked, no bottom line, so the tab opens towards the pane
// below. Each arrow pixmap is a sprite of two equal frames stacked
// vertically: the upper frame is the closed arrow, the lower the open one.
class QSPUTabBarButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QPixmap stateArrow READ stateArrow WRITE setStateArrow)
    Q_PROPERTY(QPixmap stateArrowDisabled READ stateArrowDisabled WRITE setStateArrowDisabled)
    Q_PROPERTY(QPixmap stateArrowPressed READ stateArrowPressed WRITE setStateArrowPressed)
    Q_PROPERTY(bool rightSeparator READ rightSeparator WRITE setRightSeparator)

public:
    explicit QSPUTabBarButton(QWidget* parent = nullptr);
    ~QSPUTabBarButton() override;

    QPixmap stateArrow() const;
    QPixmap stateArrowDisabled() const;
    QPixmap stateArrowPressed() const;
    bool rightSeparator() const;

    void setStateArrow(QPixmap arg);

    // The frame of `sprite` to draw: the upper half, or the lower one.
    static QRect spriteFrame(const QPixmap& sprite, bool lower);

public slots:
    void setRightSeparator(bool arg);
    void setStateArrowDisabled(QPixmap arg);
    void setStateArrowPressed(QPixmap arg);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_stateArrow;
    QPixmap m_stateArrowDisabled;
    QPixmap m_stateArrowPressed;
    bool m_rightSeparator = false;
};
