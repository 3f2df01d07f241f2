#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

// A push button painted entirely from sprites. The background sprite holds
// two looks stacked vertically: the upper half is the normal look, the lower
// half the pressed or checked one. Thin grey bars may join neighbouring
// buttons into a line; a centred text, a two-state overlay sprite and a small
// speaker image in the top-right corner are optional.
//
// Besides clicked() the button reports a normalized value in 0 ... 1: for a
// checkable button 1 while checked and 0 otherwise, for a non-checkable one 1
// while the left mouse button is held on it and 0 after the release.
class SPUCirclePushButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QPixmap backGroundBitmap READ backGroundBitmap WRITE setBackGroundBitmap)
    Q_PROPERTY(QPixmap speakerBitmap READ speakerBitmap WRITE setSpeakerBitmap)
    Q_PROPERTY(QPixmap overlayBitmap READ overlayBitmap WRITE setOverlayBitmap)
    Q_PROPERTY(double normalizedValue READ normalizedValue WRITE setNormalizedValue)
    Q_PROPERTY(double defaultNormalizedValue READ defaultNormalizedValue WRITE setDefaultNormalizedValue)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool triState READ triState WRITE setTriState)
    Q_PROPERTY(bool autoOverlayActivation READ autoOverlayActivation WRITE setAutoOverlayActivation)
    Q_PROPERTY(bool disableValueChange READ disableValueChange WRITE setDisableValueChange)

public:
    explicit SPUCirclePushButton(QWidget* parent = nullptr);

    // The sprite at `path` (a resource or a file), read from disk once per
    // run and shared by every button that shows it.
    static QPixmap sprite(const QString& path);
    // A disabled button is painted at this opacity, so it looks disabled.
    static constexpr double disabledOpacity = 0.4;

    QPixmap backGroundBitmap() const { return m_backGroundBitmap; }
    QPixmap speakerBitmap() const { return m_speakerBitmap; }
    QPixmap overlayBitmap() const { return m_overlayBitmap; }
    double normalizedValue() const { return m_normalizedValue; }
    double defaultNormalizedValue() const { return m_defaultNormalizedValue; }
    QColor color() const { return m_color; }
    bool triState() const { return m_triState; }
    bool autoOverlayActivation() const { return m_autoOverlayActivation; }
    bool disableValueChange() const { return m_disableValueChange; }

    // Takes the sprite and fixes the button's size to one half of it.
    void setBackGroundBitmap(const QPixmap& bitmap);
    void setSpeakerBitmap(const QPixmap& bitmap);
    void setOverlayBitmap(const QPixmap& bitmap);
    void setColor(const QColor& color);
    // True makes the button non-checkable.
    void setTriState(bool triState);
    void setAutoOverlayActivation(bool autoOverlayActivation);
    void setLeftLine(bool leftLine);
    void setRightLine(bool rightLine);

    // Sets the checked state; the value of a checkable button follows it
    // (1 or 0) and normalizedValueChanged() is emitted when it changed.
    void setCheckedState(bool checked);

    QSize sizeHint() const override;

signals:
    void normalizedValueChanged(double value);

public slots:
    // The value is clamped to 0 ... 1. On a checkable button any value but 0
    // checks it; the signal is emitted only when the resulting 0 or 1
    // differs from the value given. A non-checkable button only stores it.
    void setNormalizedValue(double value);
    void setDefaultNormalizedValue(double value);
    void setActive(bool active);
    void setDisableValueChange(bool disableValueChange);

protected slots:
    void checkValue();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void changeValue(double value);

    bool m_active = false;
    QPixmap m_backGroundBitmap;
    QPixmap m_overlayBitmap;
    QPixmap m_speakerBitmap;
    double m_normalizedValue = 0.0;
    double m_defaultNormalizedValue = 0.0;
    QColor m_color = QColor(Qt::green);
    bool m_triState = false;
    bool m_leftLine = false;
    bool m_rightLine = false;
    bool m_autoOverlayActivation = false;
    bool m_disableValueChange = false;
};
