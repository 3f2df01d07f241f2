/*
 * Keeps four things in step: the checked button, the title line, the visible page of the stack and
 * the subtest selected in the current test. Clicks on numbered buttons and calls from the menu
 * page's script bridge both arrive in showSubtest(), which asks about a recording before the
 * workspace loads the subtest. The menu button takes the opposite way, closing the subtest with
 * loadSubtest(-1). The selected index is kept in the test rather than here, so handlers read it
 * afresh. Button colours follow the subtests' status, taken again on show and on the workspace's
 * signal.
 */
#include "SPUEditTestWidget.h"

#include "SPUApplication.h"
#include "SPUCirclePushButton.h"
#include "SPUJavaScriptOperations.h"
#include "SPUSubTest.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTestPartsWidget.h"
#include "SPUWebPage.h"
#include "SPUWebView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

namespace {

// The values match the order in which the constructor adds the two pages to the stack; change both
// together.
enum StackPage { MenuPage = 0, WorkspacePage = 1 };

// Any status other than Partial or Complete gives purple, which is also how the constructor paints
// the row before a test's states are known.
QPixmap questBitmap(int status)
{
    switch (status) {
    case SPUSubTest::Partial:
        return QPixmap(QStringLiteral(":/Images/Images/quest_yellow.png"));
    case SPUSubTest::Complete:
        return QPixmap(QStringLiteral(":/Images/Images/quest_green.png"));
    default:
        return QPixmap(QStringLiteral(":/Images/Images/quest_purple.png"));
    }
}

QPixmap speakerBitmap(int status)
{
    switch (status) {
    case SPUSubTest::Partial:
        return QPixmap(QStringLiteral(":/Images/Images/sound_yellow.png"));
    case SPUSubTest::Complete:
        return QPixmap(QStringLiteral(":/Images/Images/sound_green.png"));
    default:
        return QPixmap(QStringLiteral(":/Images/Images/sound_purple.png"));
    }
}

} // namespace

SPUEditTestWidget::SPUEditTestWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SPUEditTestWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addStretch();
    m_menuButton = new SPUCirclePushButton(this);
    m_menuButton->setObjectName(QStringLiteral("0"));
    m_menuButton->setBackGroundBitmap(QPixmap(QStringLiteral(":/Images/Images/quest_purple_menu.png")));
    m_menuButton->setCheckable(false);
    m_menuButton->setToolTip(tr("Přehled subtestů"));
    buttons->addWidget(m_menuButton);
    connect(m_menuButton, &QPushButton::clicked, this, &SPUEditTestWidget::questListButtonClicked);

    QFont buttonFont(QApplication::font().family());
    buttonFont.setPointSize(10);
    buttonFont.setBold(true);
    QPalette buttonPalette;
    buttonPalette.setColor(QPalette::All, QPalette::ButtonText, Qt::white);
    // The count comes from a static function, so the row can be built without an open test.
    // setSubTestButtonsState() compares it with the test's own list before pairing the two by
    // position.
    const int count = SPUTest::subTestCount();
    m_buttons.reserve(count);
    for (int number = 1; number <= count; ++number) {
        auto* button = new SPUCirclePushButton(this);
        // The object name carries the subtest number: questButtonClicked() and checkButtons()
        // convert it back with toInt(), so it must stay a plain decimal. Numbers start at 1 while
        // positions in m_buttons start at 0.
        button->setObjectName(QString::number(number));
        button->setText(QStringLiteral("%1.").arg(number));
        button->setCheckable(true);
        button->setPalette(buttonPalette);
        button->setFont(buttonFont);
        button->setBackGroundBitmap(questBitmap(SPUSubTest::Empty));
        button->setLeftLine(true);
        // The last button gets no line to its right: with three subtests, buttons 1 and 2 have one
        // and button 3 does not.
        button->setRightLine(number < count);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, &SPUEditTestWidget::questButtonClicked);
        m_buttons.append(button);
    }
    m_menuButton->setRightLine(true);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QFont titleFont(QApplication::font().family());
    titleFont.setBold(true);
    titleFont.setPixelSize(20);
    m_titleLabel->setFont(titleFont);
    layout->addWidget(m_titleLabel);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_menuView = new QWebView(m_stack);
    m_menuView->setObjectName(QStringLiteral("menuView"));
    SPUWebPage::attachTo(m_menuView);
    m_menuView->setContextMenuPolicy(Qt::NoContextMenu);
    m_stack->addWidget(m_menuView);
    m_testParts = new SPUTestPartsWidget(m_stack);
    m_stack->addWidget(m_testParts);
    m_stack->setCurrentIndex(MenuPage);
    layout->addWidget(m_stack, 1);

    connect(m_menuView, &QWebView::titleChanged, this, &SPUEditTestWidget::changeTitle);
    // A frame's script objects are lost whenever a new page loads, so the bridge has to be added
    // again on this signal, not once here.
    connect(m_menuView->page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
        &SPUEditTestWidget::onJavaScriptWindowObjectCleared);
    connect(m_testParts->testView(), &QWebView::titleChanged, this, &SPUEditTestWidget::changeTitle);
    connect(m_testParts, &SPUTestPartsWidget::subtestStateChanged, this, &SPUEditTestWidget::setSubTestButtonsState);
}

SPUEditTestWidget::~SPUEditTestWidget()
{
    // Leaving the screen reads the open page into its record while every
    // part of the screen still exists; the base destructor must not reach
    // this half-destroyed screen through the workspace's signals.
    hide();
    disconnect(m_testParts, nullptr, this, nullptr);
    // The buttons belong to this screen; the workspace goes with the stack.
    qDeleteAll(m_buttons);
    // A deleted child widget removes itself from its parent, so the base destructor does not
    // delete the buttons again; clearing drops the dangling pointers.
    m_buttons.clear();
}

SPUTestPartsWidget* SPUEditTestWidget::testPartsWidget() const
{
    return m_testParts;
}

QWebView* SPUEditTestWidget::menuView() const
{
    return m_menuView;
}

QStackedWidget* SPUEditTestWidget::stackedWidget() const
{
    return m_stack;
}

QLabel* SPUEditTestWidget::titleLabel() const
{
    return m_titleLabel;
}

SPUCirclePushButton* SPUEditTestWidget::menuButton() const
{
    return m_menuButton;
}

QVector<SPUCirclePushButton*> SPUEditTestWidget::subtestButtons() const
{
    return m_buttons;
}

// Checks the button numbered `current` and unchecks the others; -1 matches none. A click toggles a
// checkable button by itself, so this is also called after a refused or failed change to put the
// row back.
void SPUEditTestWidget::checkButtons(int current)
{
    for (SPUCirclePushButton* button : qAsConst(m_buttons)) {
        button->setCheckedState(button->objectName().toInt() == current);
        button->setEnabled(true);
    }
}

void SPUEditTestWidget::showSubtest(int subtestId)
{
    SPUTest* test = spuApp->testManager()->currentTest();
    // Only a subtest of the battery opens; anything else leaves the screen,
    // the selection and the data as they are.
    if (!test || !test->subTest(subtestId))
        return;
    // From here on `current` is the number to be checked at the end. With 3 open and 5 requested
    // it becomes 5 if the load succeeds and stays 3 if it fails. On the menu page it is -1, so
    // reopening the subtest just left loads it again.
    int current = test->selectedQuestionIndex();
    if (subtestId != current) {
        // Asked before the screen changes, so that "Pokračovat" leaves the
        // examiner exactly where they were (also on the menu page).
        if (!m_testParts->askAboutRecording()) {
            checkButtons(current);
            return;
        }
        changeWidget(WorkspacePage);
        if (m_testParts->loadSubtest(subtestId)) {
            current = subtestId;
            // The new page brings its own title when it has loaded.
            m_titleLabel->setText(QStringLiteral(" "));
        } else if (current == -1) {
            // Nothing was open before, so the workspace has no subtest to show. With another
            // subtest selected, the workspace stays in front.
            changeWidget(MenuPage);
        }
    } else {
        changeWidget(WorkspacePage);
    }
    checkButtons(current);
}

// Without a sender, as in a direct call, nothing happens.
void SPUEditTestWidget::questButtonClicked()
{
    if (const QObject* button = sender())
        showSubtest(button->objectName().toInt());
}

void SPUEditTestWidget::questListButtonClicked()
{
    // The subtest must be closed first: a false result means it stays open, and title, page and
    // selection must then remain untouched.
    if (!m_testParts->loadSubtest(-1)) {
        // The examiner stays in the subtest, which stays checked.
        if (const SPUTest* test = spuApp->testManager()->currentTest())
            checkButtons(test->selectedQuestionIndex());
        return;
    }
    setSubTestButtonsState();
    // changeTitle() ignores an empty text, so without this blank the subtest's title would remain
    // above a menu page that has none.
    m_titleLabel->setText(QStringLiteral(" "));
    // The menu page stays loaded and sends no new title: its own comes back.
    changeTitle(m_menuView->title());
    checkButtons(-1);
    // showEvent() reads this index; -1 makes the screen reopen at the menu.
    if (SPUTest* test = spuApp->testManager()->currentTest())
        test->setSelectedQuestionIndex(-1);
    changeWidget(MenuPage);
}

// Pairs subtests and buttons by position, so a test whose list differs in length from the row
// leaves the buttons as they are.
void SPUEditTestWidget::setSubTestButtonsState()
{
    const SPUTest* test = spuApp->testManager()->currentTest();
    if (!test)
        return;
    const QList<SPUSubTest*> subtests = test->subTests();
    if (subtests.size() != m_buttons.size())
        return;
    for (int i = 0; i < subtests.size(); ++i) {
        const SPUSubTest* subtest = subtests.at(i);
        SPUCirclePushButton* button = m_buttons.at(i);
        button->setBackGroundBitmap(questBitmap(subtest->status()));
        if (subtest->hasSound())
            button->setSpeakerBitmap(speakerBitmap(subtest->status()));
        button->update();
    }
}

void SPUEditTestWidget::changeTitle(QString title)
{
    if (!title.isEmpty())
        m_titleLabel->setText(title);
}

void SPUEditTestWidget::changeWidget(int index)
{
    m_stack->setCurrentIndex(index);
}

// Runs for each page loaded into the menu view. addToFrame() releases the previous bridge, and its
// connection goes with it, so one click does not open a subtest several times.
void SPUEditTestWidget::onJavaScriptWindowObjectCleared()
{
    SPUJavaScriptOperations* bridge = SPUJavaScriptOperations::addToFrame(m_menuView->page()->mainFrame(), m_menuView);
    if (!bridge)
        return;
    connect(bridge, qOverload<int>(&SPUJavaScriptOperations::showSubtest), this, &SPUEditTestWidget::showSubtest);
}

void SPUEditTestWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored; the menu page is not reloaded for them.
    if (event->spontaneous())
        return;
    SPUTest* test = spuApp->testManager()->currentTest();
    m_menuView->load(test ? QUrl::fromLocalFile(test->menuPagePath()) : QUrl());
    setSubTestButtonsState();
    const int selected = test ? test->selectedQuestionIndex() : -1;
    if (selected != -1) {
        checkButtons(selected);
        // The workspace is only brought forward here; its page is not loaded again.
        changeWidget(WorkspacePage);
    } else {
        changeWidget(MenuPage);
        checkButtons(-1);
    }
}

void SPUEditTestWidget::saveSubtestData()
{
    m_testParts->saveSubtestData();
}

bool SPUEditTestWidget::askAboutTimers()
{
    return m_testParts->askAboutTimers();
}

// False means the examiner stays where they are, as showSubtest() treats the same answer.
bool SPUEditTestWidget::askAboutRecording()
{
    return m_testParts->askAboutRecording();
}

void SPUEditTestWidget::stopTimers()
{
    m_testParts->stopTimers();
}

void SPUEditTestWidget::stopRecording()
{
    m_testParts->stopRecording();
}
