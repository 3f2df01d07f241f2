/*
 * Builds a bar whose buttons, logo, caption and spacers are created once and then rearranged by
 * setConfiguration(). Each change of layout empties the horizontal layout, hides the parts and
 * adds back those that the chosen type needs. The buttons' clicked signals are forwarded only
 * while the button is part of the layout, whereas the press and release handlers that dim the text
 * stay connected throughout. Colour changes go through paletteWith(), which starts from the bar's
 * own palette.
 */
#include "SPUTopBarWidget.h"
#include "ui_SPUTopBarWidget.h"

#include "SPUClickableLabel.h"
#include "SPUColors.h"

#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {

QPushButton* createBarButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    QFont font;
    font.setPointSize(10);
    font.setBold(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton:focus {border: none;}"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    return button;
}

} // namespace

SPUTopBarWidget::SPUTopBarWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SPUTopBarWidget)
{
    ui->setupUi(this);

    QPalette barPalette = palette();
    barPalette.setBrush(QPalette::Window, SPUColors::lightPurple());
    setPalette(barPalette);
    // A child widget does not paint its own Window brush unless this is set, so the light purple
    // would not show.
    setAutoFillBackground(true);
    setFixedHeight(35);

    // The bar's palette must be set before this, because paletteWith() copies it as it is at the
    // moment of the call.
    ui->line->setPalette(paletteWith(QPalette::WindowText, SPUColors::purple()));
    ui->line->setLineWidth(1);

    m_leftButton = createBarButton(QStringLiteral("pushButtonLeft"), this);
    m_rightButton = createBarButton(QStringLiteral("pushButtonRight"), this);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("labelCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    // The caption holds names typed by examiners; it is never read as markup.
    m_caption->setTextFormat(Qt::PlainText);
    QFont captionFont;
    captionFont.setPointSize(14);
    captionFont.setBold(true);
    m_caption->setFont(captionFont);
    setCaptionTextColor(SPUColors::purple());

    m_logo = new SPUClickableLabel(this);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setPixmap(QPixmap(QStringLiteral(":/Images/Images/logo_spu_navbar.png")));
    m_logo->setScaledContents(false);
    m_logo->setMaximumSize(96, 25);
    m_logo->setFocusPolicy(Qt::StrongFocus);

    m_spacerLeft = new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spacerRight = new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Fixed);

    // These connections are made once for good; clicked is left to setConfiguration(), which
    // connects it per layout.
    for (QPushButton* button : { m_leftButton, m_rightButton }) {
        connect(button, &QPushButton::pressed, this, &SPUTopBarWidget::buttonPressed);
        connect(button, &QPushButton::released, this, &SPUTopBarWidget::buttonReleased);
    }
    connect(m_logo, &SPUClickableLabel::clicked, this, &SPUTopBarWidget::handleLogoClicked);

    // This comes last because it uses the buttons, logo, caption and both spacers, which must all
    // exist by now.
    setConfiguration(Caption);
}

SPUTopBarWidget::~SPUTopBarWidget()
{
    // The spacers belong to the bar, not to the layout, which would delete
    // the ones it holds when it goes.
    ui->horizontalLayout->removeItem(m_spacerLeft);
    ui->horizontalLayout->removeItem(m_spacerRight);
    delete m_spacerLeft;
    delete m_spacerRight;
    delete ui;
}

void SPUTopBarWidget::setCaption(QString caption)
{
    m_caption->setText(caption);
}

void SPUTopBarWidget::setLeftButtonText(QString text)
{
    m_leftButton->setText(text);
}

void SPUTopBarWidget::setRightButtonText(QString text)
{
    m_rightButton->setText(text);
}

void SPUTopBarWidget::setLeftButtonTextColor(QColor color)
{
    m_leftButton->setPalette(paletteWith(QPalette::ButtonText, color));
}

void SPUTopBarWidget::setRightButtonTextColor(QColor color)
{
    m_rightButton->setPalette(paletteWith(QPalette::ButtonText, color));
}

void SPUTopBarWidget::setCaptionTextColor(QColor color)
{
    m_caption->setPalette(paletteWith(QPalette::WindowText, color));
}

void SPUTopBarWidget::setConfiguration(ConfigurationType configType)
{
    // Unchanged is 2 and so lies inside the range 0 to 6; it needs its own test.
    if (configType < Caption || configType > LeftCaption || configType == Unchanged)
        return;

    QHBoxLayout* layout = ui->horizontalLayout;
    // Everything is taken out first, so that the adds below append in order from left to right.
    // Removing a widget from a layout does not hide it, hence the hide().
    for (QWidget* part : { static_cast<QWidget*>(m_leftButton), static_cast<QWidget*>(m_rightButton),
             static_cast<QWidget*>(m_logo), static_cast<QWidget*>(m_caption) }) {
        layout->removeWidget(part);
        part->hide();
    }
    layout->removeItem(m_spacerLeft);
    layout->removeItem(m_spacerRight);
    // Without this, choosing LeftCaption twice would connect the left button twice and emit
    // leftButtonClicked() twice per click.
    disconnect(m_leftButton, &QPushButton::clicked, this, &SPUTopBarWidget::leftButtonClicked);
    disconnect(m_rightButton, &QPushButton::clicked, this, &SPUTopBarWidget::rightButtonClicked);

    // For example, LogoCaptionRight sets hasLogo, hasRight and hasSpacers, which gives logo,
    // spacer, caption, spacer, right button.
    const bool hasLeft = configType == LeftCaptionRight || configType == LeftCaption;
    const bool hasLogo = configType == LogoCaption || configType == LogoCaptionRight;
    const bool hasRight
        = configType == LeftCaptionRight || configType == LogoCaptionRight || configType == CaptionRight;
    const bool hasSpacers = configType != Caption;

    if (hasLeft)
        layout->addWidget(m_leftButton);
    if (hasLogo)
        layout->addWidget(m_logo);
    if (hasSpacers)
        layout->addItem(m_spacerLeft);
    layout->addWidget(m_caption);
    if (hasSpacers)
        layout->addItem(m_spacerRight);
    if (hasRight)
        layout->addWidget(m_rightButton);

    m_caption->show();
    if (hasLeft) {
        m_leftButton->show();
        connect(m_leftButton, &QPushButton::clicked, this, &SPUTopBarWidget::leftButtonClicked);
    }
    if (hasLogo)
        m_logo->show();
    if (hasRight) {
        m_rightButton->show();
        connect(m_rightButton, &QPushButton::clicked, this, &SPUTopBarWidget::rightButtonClicked);
    }

    // Only these two layouts hold two parts that take the focus, so only they need a tab order.
    if (configType == LeftCaptionRight)
        setTabOrder(m_leftButton, m_rightButton);
    else if (configType == LogoCaptionRight)
        setTabOrder(m_logo, m_rightButton);
}

void SPUTopBarWidget::setConfiguration()
{
    setConfiguration(Caption);
}

// Keeps the button's text colour and shows it at alpha 150 of 255 until the release. The button is
// found through sender(), so a call that does not come from a button's signal does nothing. Both
// buttons share the one stored colour.
void SPUTopBarWidget::buttonPressed()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    m_pressedButtonColor = button->palette().color(QPalette::ButtonText);
    QColor dimmed = m_pressedButtonColor;
    dimmed.setAlpha(150);
    button->setPalette(paletteWith(QPalette::ButtonText, dimmed));
}

void SPUTopBarWidget::buttonReleased()
{
    // The stored colour is invalid until the first press, and then there is nothing to restore. Qt
    // emits released before clicked, so a colour set by a click handler is not overwritten here.
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button || !m_pressedButtonColor.isValid())
        return;
    button->setPalette(paletteWith(QPalette::ButtonText, m_pressedButtonColor));
}

void SPUTopBarWidget::handleLogoClicked()
{
    // Sends the logo's bottom left corner in screen coordinates. QRect::bottom() is top + height -
    // 1, so a logo 25 pixels high gives the local point (0, 24).
    const QRect logoRect = m_logo->rect();
    emit logoClicked(m_logo->mapToGlobal(QPoint(logoRect.left(), logoRect.bottom())));
}

void SPUTopBarWidget::setLineColorWidth(QColor color, int width)
{
    ui->line->setPalette(paletteWith(QPalette::WindowText, color));
    ui->line->setLineWidth(width);
}

// Returns a full copy of the bar's current palette with one role replaced in all colour groups.
// Callers set it as a whole, so an earlier palette of the part is replaced, not merged.
QPalette SPUTopBarWidget::paletteWith(QPalette::ColorRole role, const QColor& color) const
{
    QPalette copy = palette();
    copy.setBrush(role, color);
    return copy;
}
