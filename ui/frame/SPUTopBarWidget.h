#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

class QPushButton;
class QLabel;
class QSpacerItem;
class SPUClickableLabel;

namespace Ui {
class SPUTopBarWidget;
}

// The bar across the top of the main window: an optional logo that opens the
// application menu, a caption and up to two text buttons whose meaning the
// main window sets per page. A coloured line runs under the bar.
class SPUTopBarWidget : public QWidget
{
    Q_OBJECT

public:
    // Which parts the bar shows, from left to right. The value 2 is not a
    // layout: setting it (or any value outside the table) changes nothing.
    enum ConfigurationType : int {
        Caption = 0, // caption
        LogoCaption = 1, // logo, spacer, caption, spacer
        Unchanged = 2, // no layout: the bar stays as it is
        LeftCaptionRight = 3, // left button, spacer, caption, spacer, right button
        LogoCaptionRight = 4, // logo, spacer, caption, spacer, right button
        CaptionRight = 5, // spacer, caption, spacer, right button
        LeftCaption = 6 // left button, spacer, caption, spacer
    };
    Q_ENUM(ConfigurationType)

    explicit SPUTopBarWidget(QWidget* parent = nullptr);
    ~SPUTopBarWidget() override;

signals:
    void leftButtonClicked();
    void rightButtonClicked();
    void logoClicked(QPoint pos);

public slots:
    void setCaption(QString caption);
    void setLeftButtonText(QString text);
    void setRightButtonText(QString text);
    void setLeftButtonTextColor(QColor color);
    void setRightButtonTextColor(QColor color);
    void setCaptionTextColor(QColor color);
    void setConfiguration(ConfigurationType configType);
    void setConfiguration();
    void buttonPressed();
    void buttonReleased();
    void handleLogoClicked();
    void setLineColorWidth(QColor color, int width);

private:
    QPalette paletteWith(QPalette::ColorRole role, const QColor& color) const;

    Ui::SPUTopBarWidget* ui;
    QPushButton* m_leftButton;
    QPushButton* m_rightButton;
    QLabel* m_caption;
    SPUClickableLabel* m_logo;
    QSpacerItem* m_spacerLeft;
    QSpacerItem* m_spacerRight;
    QColor m_pressedButtonColor;
};
