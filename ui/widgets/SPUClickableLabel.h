#pragma once

#include <QLabel>

// A label that behaves like a button: a mouse press (any button) or Enter,
// Return or Space while it has the focus emits clicked(). Other keys are
// swallowed. While focused it draws the style's focus frame.
class SPUClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit SPUClickableLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
