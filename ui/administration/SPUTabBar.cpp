/*
 * Leaves at most one of four checkable buttons checked after a click and passes the outcome on. A
 * click first toggles the button by itself, then its slot unchecks the other three and sends four
 * signals, the clicked tab's new state and false for the rest. The setters only change the
 * buttons, so a receiver may call them from its slot without starting a new round.
 */
#include "SPUTabBar.h"

#include "QSPUTabBarButton.h"
#include "SPUColors.h"

#include <QGridLayout>

namespace {

QSPUTabBarButton* makeTab(const QString& name, QWidget* parent)
{
    auto* button = new QSPUTabBarButton(parent);
    button->setObjectName(name);
    // Being checkable, the button has already flipped when clicked arrives, so the slots get the
    // new state as their argument.
    button->setCheckable(true);
    button->setAutoDefault(true);
    button->setStateArrow(QPixmap(QStringLiteral(":/Images/Images/icn_triangle.png")));
    button->setStateArrowDisabled(QPixmap(QStringLiteral(":/Images/Images/icn_triangle_disabled.png")));
    button->setStateArrowPressed(QPixmap(QStringLiteral(":/Images/Images/icn_triangle_pressed.png")));
    return button;
}

} // namespace

SPUTabBar::SPUTabBar(QWidget* parent)
    : QWidget(parent)
    , m_instructions(makeTab(QStringLiteral("instructionsButton"), this))
    , m_key(makeTab(QStringLiteral("keyButton"), this))
    , m_results(makeTab(QStringLiteral("resultsButton"), this))
    , m_recorder(makeTab(QStringLiteral("recorderButton"), this))
{
    setObjectName(QStringLiteral("SPUTabBar"));
    setMaximumHeight(50);

    m_instructions->setText(tr("Instrukce"));
    m_key->setText(tr("Klíč"));
    m_recorder->setText(tr("Diktafon"));
    m_results->setText(tr("Mezivýsledky"));
    // The results tab stands last in the layout and gets no separator.
    m_instructions->setRightSeparator(true);
    m_key->setRightSeparator(true);
    m_recorder->setRightSeparator(true);

    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, SPUColors::lightPurple());
    pal.setColor(QPalette::All, QPalette::Shadow, SPUColors::purple());
    pal.setColor(QPalette::All, QPalette::ButtonText, SPUColors::purple());
    // Set after the line for all groups, which would otherwise overwrite the disabled colour.
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, SPUColors::translucentPurple());
    for (QSPUTabBarButton* button : { m_instructions, m_key, m_results, m_recorder })
        button->setPalette(pal);

    auto* layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMaximumSize);
    // Columns give the visible order, which puts the recorder before the results, unlike the
    // members' order.
    layout->addWidget(m_instructions, 0, 0);
    layout->addWidget(m_key, 0, 1);
    layout->addWidget(m_recorder, 0, 2);
    layout->addWidget(m_results, 0, 3);

    connect(m_instructions, &QPushButton::clicked, this, &SPUTabBar::onInstructionsClicked);
    connect(m_key, &QPushButton::clicked, this, &SPUTabBar::onKeyClicked);
    connect(m_results, &QPushButton::clicked, this, &SPUTabBar::onResultsClicked);
    connect(m_recorder, &QPushButton::clicked, this, &SPUTabBar::onRecorderClicked);
}

SPUTabBar::~SPUTabBar() = default;

void SPUTabBar::setInstructionsChecked(bool checked)
{
    // setChecked sends toggled but not clicked, and only clicked is connected here, so no tab
    // signal follows.
    m_instructions->setChecked(checked);
}

void SPUTabBar::setKeyChecked(bool checked)
{
    m_key->setChecked(checked);
}

void SPUTabBar::setResultsChecked(bool checked)
{
    m_results->setChecked(checked);
}

void SPUTabBar::setRecorderChecked(bool checked)
{
    m_recorder->setChecked(checked);
}

void SPUTabBar::setKeyEnabled(bool enabled)
{
    // Calling with the current state leaves an open key tab open.
    if (m_key->isEnabled() == enabled)
        return;
    m_key->setEnabled(enabled);
    m_key->setChecked(false);
}

void SPUTabBar::setRecorderText(QString text)
{
    m_recorder->setText(text);
}

QSPUTabBarButton* SPUTabBar::instructionsButton() const
{
    return m_instructions;
}

QSPUTabBarButton* SPUTabBar::keyButton() const
{
    return m_key;
}

QSPUTabBarButton* SPUTabBar::resultsButton() const
{
    return m_results;
}

QSPUTabBarButton* SPUTabBar::recorderButton() const
{
    return m_recorder;
}

void SPUTabBar::onInstructionsClicked(bool checked)
{
    // The others are unchecked before any signal goes out, so a receiver sees the bar in its final
    // state; the slots below keep the same order.
    m_key->setChecked(false);
    m_results->setChecked(false);
    m_recorder->setChecked(false);
    // Clicking the open tab arrives with false, and then all four signals carry false.
    emit instructionsClicked(checked);
    emit keyClicked(false);
    emit resultsClicked(false);
    emit recorderClicked(false);
}

void SPUTabBar::onKeyClicked(bool checked)
{
    m_instructions->setChecked(false);
    m_results->setChecked(false);
    m_recorder->setChecked(false);
    // The closing signals go out even for tabs that were closed already, so receivers must bear a
    // repeated false.
    emit instructionsClicked(false);
    emit keyClicked(checked);
    emit recorderClicked(false);
    emit resultsClicked(false);
}

void SPUTabBar::onResultsClicked(bool checked)
{
    m_instructions->setChecked(false);
    m_key->setChecked(false);
    m_recorder->setChecked(false);
    emit instructionsClicked(false);
    emit keyClicked(false);
    emit resultsClicked(checked);
    emit recorderClicked(false);
}

void SPUTabBar::onRecorderClicked(bool checked)
{
    m_instructions->setChecked(false);
    m_key->setChecked(false);
    m_results->setChecked(false);
    emit instructionsClicked(false);
    emit keyClicked(false);
    emit resultsClicked(false);
    emit recorderClicked(checked);
}
