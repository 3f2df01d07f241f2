/*
 * Checks a top bar widget through its named child widgets: which parts a configuration lays out
 * and shows, which signals they send, and how colours, focus and the line behave. Each test gets a
 * new bar placed between two line edits in a shown, active window, so focus can enter and leave
 * it. Helpers collect the parts by object name, turn the layout into a list of words and count
 * coloured rows in a grabbed image. Several tests run a sequence of configurations on the same
 * bar, because the result must not depend on what was set before.
 */
#include "KorvanTestMain.h"
#include "SPUClickableLabel.h"
#include "SPUColors.h"
#include "SPUTopBarWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// Borrowed pointers to the children of one bar. They are valid as long as that bar lives, and a
// part that was not found stays null.
struct BarParts
{
    QPushButton* left = nullptr;
    QPushButton* right = nullptr;
    QLabel* caption = nullptr;
    SPUClickableLabel* logo = nullptr;
    QHBoxLayout* layout = nullptr;
    QFrame* line = nullptr;

    // Checked in init(), so the tests can use the parts without testing each pointer again.
    bool complete() const { return left && right && caption && logo && layout && line; }
};

// The search goes by type and object name through all descendants, so a part that is hidden or
// currently outside the horizontal layout is found too, provided it is still a child of the bar.
BarParts partsOf(SPUTopBarWidget& bar)
{
    BarParts parts;
    parts.left = bar.findChild<QPushButton*>(QStringLiteral("pushButtonLeft"));
    parts.right = bar.findChild<QPushButton*>(QStringLiteral("pushButtonRight"));
    parts.caption = bar.findChild<QLabel*>(QStringLiteral("labelCaption"));
    parts.logo = bar.findChild<SPUClickableLabel*>(QStringLiteral("logo"));
    parts.layout = bar.findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout"));
    parts.line = bar.findChild<QFrame*>(QStringLiteral("line"));
    return parts;
}

// The bar's horizontal layout as a list of part names, left to right.
QStringList layoutOrder(const BarParts& parts)
{
    // Spacers are tested first because their widget() is null and would equal a part that was not
    // found. An item that is neither a spacer nor a known part gives "?", which makes the
    // comparison with the expected list fail.
    QStringList order;
    for (int i = 0; i < parts.layout->count(); ++i) {
        QLayoutItem* item = parts.layout->itemAt(i);
        if (item->spacerItem())
            order << QStringLiteral("spacer");
        else if (item->widget() == parts.left)
            order << QStringLiteral("left");
        else if (item->widget() == parts.right)
            order << QStringLiteral("right");
        else if (item->widget() == parts.caption)
            order << QStringLiteral("caption");
        else if (item->widget() == parts.logo)
            order << QStringLiteral("logo");
        else
            order << QStringLiteral("?");
    }
    return order;
}

// Rows of the image that hold at least one pixel of the colour.
int rowsWithColor(const QImage& image, const QColor& color)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == color.rgb()) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// The colour is taken by value, so the caller's copy keeps its own alpha.
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

// Qt Test calls init() and cleanup() around every data row, so no row sees the configuration or
// colours another one left.
class TestTopBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parts();
    void configurations_data();
    void configurations();
    void outsideConnectionsRemoved();
    void tabOrder_data();
    void tabOrder();
    void textColors();
    void pressFeedback_data();
    void pressFeedback();
    void line();
    void logoPosition();
    void captionShowsMarkupAsText_data();
    void captionShowsMarkupAsText();

private:
    // Owns the layout, both line edits and the bar through Qt's parent relation.
    QWidget* m_window = nullptr;
    QLineEdit* m_before = nullptr;
    QLineEdit* m_after = nullptr;
    SPUTopBarWidget* m_bar = nullptr;
};

void TestTopBar::init()
{
    // The bar between two other focusable widgets, as in the main window.
    m_window = new QWidget;
    // The creation order before, bar, after also sets the initial tab order that tabOrder() relies
    // on when it leaves the bar.
    auto* layout = new QVBoxLayout(m_window);
    m_before = new QLineEdit(m_window);
    layout->addWidget(m_before);
    m_bar = new SPUTopBarWidget(m_window);
    layout->addWidget(m_bar);
    m_after = new QLineEdit(m_window);
    layout->addWidget(m_after);
    m_window->resize(1024, 120);
    // A position away from the screen's origin keeps local and global coordinates apart, which
    // logoPosition() needs to tell them from each other.
    m_window->move(140, 90);
    m_window->show();
    m_window->activateWindow();
    // Keyboard focus is given only in an active window, so the focus checks would time out without
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QVERIFY(partsOf(*m_bar).complete());
}

void TestTopBar::cleanup()
{
    // Deletes the bar and the line edits too. Their pointers are stale from here until the next
    // init() sets them.
    delete m_window;
    m_window = nullptr;
}

void TestTopBar::parts()
{
    const BarParts p = partsOf(*m_bar);

    QCOMPARE(m_bar->minimumHeight(), 35);
    QCOMPARE(m_bar->maximumHeight(), 35);
    QCOMPARE(m_bar->height(), 35);
    QVERIFY(m_bar->autoFillBackground());
    QCOMPARE(m_bar->palette().color(QPalette::Window), SPUColors::lightPurple());
    // An empty corner of the bar shows the background.
    QCOMPARE(m_bar->grab().toImage().pixelColor(2, 2).rgb(), SPUColors::lightPurple().rgb());

    QCOMPARE(p.layout->contentsMargins().left(), 6);
    QCOMPARE(p.layout->contentsMargins().right(), 6);
    // The outer column holds the row of parts and, under it, the line. With no spacing and no
    // margins the line reaches both ends of the bar and nothing separates it from the row.
    auto* outer = qobject_cast<QVBoxLayout*>(m_bar->layout());
    QVERIFY(outer);
    QCOMPARE(outer->spacing(), 0);
    QCOMPARE(outer->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(outer->count(), 2);
    QCOMPARE(outer->itemAt(0)->layout(), p.layout);
    QCOMPARE(outer->itemAt(1)->widget(), p.line);

    for (QPushButton* button : { p.left, p.right }) {
        QVERIFY(button->isFlat());
        QCOMPARE(button->font().pointSize(), 10);
        QVERIFY(button->font().bold());
        QCOMPARE(button->font().family(), QFont().family());
        // The style sheet is compared as a whole string, so any change to it has to be made here
        // as well.
        QCOMPARE(button->styleSheet(), QStringLiteral("QPushButton:focus {border: none;}"));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
        QVERIFY(button->autoDefault());
    }

    QCOMPARE(p.caption->alignment(), Qt::AlignCenter);
    QCOMPARE(p.caption->font().pointSize(), 14);
    QVERIFY(p.caption->font().bold());
    QCOMPARE(p.caption->palette().color(QPalette::WindowText), SPUColors::purple());

    // The pixmap has the same size as the label's maximum and scaling is off, so the logo is drawn
    // pixel for pixel.
    QCOMPARE(p.logo->pixmap(Qt::ReturnByValue).size(), QSize(96, 25));
    QVERIFY(!p.logo->hasScaledContents());
    QCOMPARE(p.logo->maximumSize(), QSize(96, 25));
    QCOMPARE(p.logo->focusPolicy(), Qt::StrongFocus);

    m_bar->setCaption(QStringLiteral("Přihlášení"));
    m_bar->setLeftButtonText(QStringLiteral("Přerušit"));
    m_bar->setRightButtonText(QStringLiteral("Ukončit"));
    QCOMPARE(p.caption->text(), QStringLiteral("Přihlášení"));
    QCOMPARE(p.left->text(), QStringLiteral("Přerušit"));
    QCOMPARE(p.right->text(), QStringLiteral("Ukončit"));
}

void TestTopBar::captionShowsMarkupAsText_data()
{
    // Each name holds something Qt would take for rich text if the label detected the format by
    // itself: a heading, bold text with an entity, an image.
    QTest::addColumn<QString>("name");
    QTest::newRow("heading") << QStringLiteral("<h1>Eva</h1> - Přehled testů");
    QTest::newRow("bold and entity") << QStringLiteral("<b>Jan</b> &amp; Petr - Administrace");
    QTest::newRow("image") << QStringLiteral("<img src=\"x.png\">Ota - Kontrola");
}

void TestTopBar::captionShowsMarkupAsText()
{
    // A proband's name is shown as typed, never read as markup: the caption
    // is one line of the caption font, whatever the name holds.
    QFETCH(QString, name);
    const BarParts p = partsOf(*m_bar);
    QVERIFY(p.complete());
    m_bar->setCaption(QStringLiteral("Eva - Přehled testů"));
    // The height of a plain caption is the reference. A heading read as markup would use a larger
    // font and make the hint taller.
    const int plainHeight = p.caption->sizeHint().height();
    m_bar->setCaption(name);
    QCOMPARE(p.caption->text(), name);
    QCOMPARE(p.caption->textFormat(), Qt::PlainText);
    QCOMPARE(p.caption->sizeHint().height(), plainHeight);
    // The hint must have room for the source text with its tags. Rendered markup would drop the
    // tags and come out narrower.
    QVERIFY(p.caption->sizeHint().width() >= QFontMetrics(p.caption->font()).horizontalAdvance(name));
}

void TestTopBar::configurations_data()
{
    // The values are applied in order to one bar, and the expected list describes the layout after
    // the last of them. For example, { 3, 7 } must still give left, spacer, caption, spacer,
    // right, because 7 changes nothing.
    QTest::addColumn<QList<int>>("sequence");
    QTest::addColumn<QStringList>("expected");

    // The caption alone has no spacers around it, unlike in the other configurations.
    const QStringList caption{ "caption" };
    const QStringList logoCaption{ "logo", "spacer", "caption", "spacer" };
    const QStringList leftCaptionRight{ "left", "spacer", "caption", "spacer", "right" };
    const QStringList logoCaptionRight{ "logo", "spacer", "caption", "spacer", "right" };
    const QStringList captionRight{ "spacer", "caption", "spacer", "right" };
    const QStringList leftCaption{ "left", "spacer", "caption", "spacer" };

    QTest::newRow("new bar") << QList<int>{} << caption;
    QTest::newRow("0 Caption") << QList<int>{ 0 } << caption;
    QTest::newRow("1 LogoCaption") << QList<int>{ 1 } << logoCaption;
    QTest::newRow("3 LeftCaptionRight") << QList<int>{ 3 } << leftCaptionRight;
    QTest::newRow("4 LogoCaptionRight") << QList<int>{ 4 } << logoCaptionRight;
    QTest::newRow("5 CaptionRight") << QList<int>{ 5 } << captionRight;
    QTest::newRow("6 LeftCaption") << QList<int>{ 6 } << leftCaption;

    // Values without a layout of their own, which are 2, 7 and numbers out of range, must leave
    // the previous arrangement as it is.
    QTest::newRow("2 keeps 4") << QList<int>{ 4, 2 } << logoCaptionRight;
    QTest::newRow("2 keeps 3") << QList<int>{ 3, 2, 2 } << leftCaptionRight;
    QTest::newRow("7 keeps 3") << QList<int>{ 3, 7 } << leftCaptionRight;
    QTest::newRow("7 keeps 6") << QList<int>{ 6, 7 } << leftCaption;
    QTest::newRow("large value keeps 5") << QList<int>{ 5, 1000 } << captionRight;
    QTest::newRow("negative value keeps 1") << QList<int>{ 1, -1 } << logoCaption;

    // Repeated and mixed values show that spacers and parts do not pile up: after 3, 3, 3 there
    // are still two spacers and three parts.
    QTest::newRow("3 three times") << QList<int>{ 3, 3, 3 } << leftCaptionRight;
    QTest::newRow("4 after 3") << QList<int>{ 3, 4 } << logoCaptionRight;
    QTest::newRow("0 after 3") << QList<int>{ 3, 0 } << caption;
    QTest::newRow("pages back and forth") << QList<int>{ 1, 4, 3, 3, 4, 6, 1, 4, 3 } << leftCaptionRight;
    QTest::newRow("all, then 6") << QList<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 5, 3, 6 } << leftCaption;
    QTest::newRow("about and back") << QList<int>{ 1, 6, 1 } << logoCaption;
}

void TestTopBar::configurations()
{
    QFETCH(QList<int>, sequence);
    QFETCH(QStringList, expected);

    // Taken before the sequence runs, so the bar has to rearrange these same widgets and not
    // replace them with new ones.
    const BarParts p = partsOf(*m_bar);
    for (int value : sequence)
        m_bar->setConfiguration(static_cast<SPUTopBarWidget::ConfigurationType>(value));

    QCOMPARE(layoutOrder(p), expected);

    // Exactly the parts in the layout are shown.
    const QList<QPair<QString, QWidget*>> widgets{ { QStringLiteral("left"), p.left },
        { QStringLiteral("right"), p.right }, { QStringLiteral("caption"), p.caption },
        { QStringLiteral("logo"), p.logo } };
    // isVisible() also needs every ancestor to be shown, which holds because init() shows the
    // window.
    for (const auto& widget : widgets)
        QVERIFY2(widget.second->isVisible() == expected.contains(widget.first), qPrintable(widget.first));

    // Each button present emits its signal exactly once per click; a button
    // not present emits nothing.
    QSignalSpy leftSpy(m_bar, &SPUTopBarWidget::leftButtonClicked);
    QSignalSpy rightSpy(m_bar, &SPUTopBarWidget::rightButtonClicked);
    // click() works on a hidden button as well, so hiding a part is not enough to keep the bar's
    // signal silent. The counts also show that a button is not connected twice after a repeated
    // configuration.
    p.left->click();
    QCOMPARE(leftSpy.count(), expected.contains(QStringLiteral("left")) ? 1 : 0);
    QCOMPARE(rightSpy.count(), 0);
    p.right->click();
    QCOMPARE(rightSpy.count(), expected.contains(QStringLiteral("right")) ? 1 : 0);
    QCOMPARE(leftSpy.count(), expected.contains(QStringLiteral("left")) ? 1 : 0);

    // A real mouse click on a shown button counts once as well.
    if (expected.contains(QStringLiteral("right"))) {
        // The expected 2 is the click() above plus this one.
        QTest::mouseClick(p.right, Qt::LeftButton, Qt::NoModifier, p.right->rect().center());
        QCOMPARE(rightSpy.count(), 2);
    }
}

void TestTopBar::outsideConnectionsRemoved()
{
    // The main window drops every connection of the bar's signals on each
    // page change and connects anew; the bar's own wiring must survive that.
    const BarParts p = partsOf(*m_bar);
    m_bar->setConfiguration(SPUTopBarWidget::LogoCaptionRight);
    // Without arguments this cuts everything connected to the bar's own signals. Connections from
    // the child widgets to the bar have the children as senders and stay. The spies are created
    // afterwards because they would be cut too.
    m_bar->disconnect();

    QSignalSpy rightSpy(m_bar, &SPUTopBarWidget::rightButtonClicked);
    QSignalSpy logoSpy(m_bar, &SPUTopBarWidget::logoClicked);
    p.right->click();
    QTest::mouseClick(p.logo, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(rightSpy.count(), 1);
    QCOMPARE(logoSpy.count(), 1);

    // The press feedback is still wired.
    m_bar->setRightButtonTextColor(SPUColors::purple());
    QTest::mousePress(p.right, Qt::LeftButton, Qt::NoModifier, p.right->rect().center());
    // The pressed state shows as the same text colour with alpha 150, and the release brings back
    // the full colour.
    QCOMPARE(p.right->palette().color(QPalette::ButtonText).alpha(), 150);
    QTest::mouseRelease(p.right, Qt::LeftButton, Qt::NoModifier, p.right->rect().center());
    QCOMPARE(p.right->palette().color(QPalette::ButtonText), SPUColors::purple());
}

void TestTopBar::tabOrder_data()
{
    // The sequence ends in the configuration under test. The rows with earlier values check that
    // the tab order is set again when the parts change, as in 3, 6, 4, where the logo replaces the
    // left button.
    QTest::addColumn<QList<int>>("sequence");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("3: left to right") << QList<int>{ 3 } << QStringLiteral("pushButtonLeft")
                                      << QStringLiteral("pushButtonRight");
    QTest::newRow("4: logo to right") << QList<int>{ 4 } << QStringLiteral("logo") << QStringLiteral("pushButtonRight");
    QTest::newRow("3 after 4: left to right")
        << QList<int>{ 4, 3 } << QStringLiteral("pushButtonLeft") << QStringLiteral("pushButtonRight");
    QTest::newRow("4 after 3: logo to right")
        << QList<int>{ 3, 6, 4 } << QStringLiteral("logo") << QStringLiteral("pushButtonRight");
}

void TestTopBar::tabOrder()
{
    QFETCH(QList<int>, sequence);
    QFETCH(QString, from);
    QFETCH(QString, to);

    for (int value : sequence)
        m_bar->setConfiguration(static_cast<SPUTopBarWidget::ConfigurationType>(value));
    auto* first = m_bar->findChild<QWidget*>(from);
    auto* second = m_bar->findChild<QWidget*>(to);
    QVERIFY(first && second);

    // Focus is set directly on the first part, so the test does not depend on how focus enters the
    // bar.
    first->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    QTRY_VERIFY(second->hasFocus());
    // And on out of the bar.
    QTest::keyClick(second, Qt::Key_Tab);
    // Reaching the line edit below shows that no hidden part of the bar takes a tab stop after the
    // second one.
    QTRY_VERIFY(m_after->hasFocus());
}

void TestTopBar::textColors()
{
    const BarParts p = partsOf(*m_bar);
    m_bar->setLeftButtonTextColor(SPUColors::red());
    m_bar->setRightButtonTextColor(SPUColors::green());
    m_bar->setCaptionTextColor(SPUColors::yellow());

    // A palette keeps separate colours per group, so a colour set for the active group alone would
    // change when the window loses focus or the button is disabled.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        QCOMPARE(p.left->palette().color(group, QPalette::ButtonText), SPUColors::red());
        QCOMPARE(p.right->palette().color(group, QPalette::ButtonText), SPUColors::green());
        QCOMPARE(p.caption->palette().color(group, QPalette::WindowText), SPUColors::yellow());
        // The rest is the bar's palette.
        QCOMPARE(p.left->palette().color(group, QPalette::Window), SPUColors::lightPurple());
        QCOMPARE(p.caption->palette().color(group, QPalette::Window), SPUColors::lightPurple());
    }

    // The colour reaches the screen.
    m_bar->setConfiguration(SPUTopBarWidget::LeftCaptionRight);
    m_bar->setLeftButtonText(QStringLiteral("Přerušit"));
    m_bar->setRightButtonText(QStringLiteral("Ukončit"));
    m_bar->setCaption(QStringLiteral("Eva Malá - Administrace"));
    // Lets the pending layout and show events run, so the grabbed parts have their final size and
    // text.
    QApplication::processEvents();
    QVERIFY(rowsWithColor(p.left->grab().toImage(), SPUColors::red()) > 0);
    QVERIFY(rowsWithColor(p.right->grab().toImage(), SPUColors::green()) > 0);
    QVERIFY(rowsWithColor(p.caption->grab().toImage(), SPUColors::yellow()) > 0);
}

void TestTopBar::pressFeedback_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QColor>("color");

    QTest::newRow("left red") << QStringLiteral("pushButtonLeft") << SPUColors::red();
    QTest::newRow("right green") << QStringLiteral("pushButtonRight") << SPUColors::green();
    QTest::newRow("right purple") << QStringLiteral("pushButtonRight") << SPUColors::purple();
    // An invalid colour means that no setter is called, so this row tests the colour the button
    // has from the start.
    QTest::newRow("left, default colour") << QStringLiteral("pushButtonLeft") << QColor();
}

void TestTopBar::pressFeedback()
{
    QFETCH(QString, button);
    QFETCH(QColor, color);

    m_bar->setConfiguration(SPUTopBarWidget::LeftCaptionRight);
    auto* target = m_bar->findChild<QPushButton*>(button);
    QVERIFY(target);
    if (color.isValid())
        m_bar->setLeftButtonTextColor(color), m_bar->setRightButtonTextColor(color);
    const QColor before = target->palette().color(QPalette::ButtonText);
    // The starting colour must be opaque, or the dimmed colour could not be told from the normal
    // one and the restored value would prove little.
    QCOMPARE(before.alpha(), 255);

    // The second round catches a release that does not fully restore the colour, or a press that
    // saves the dimmed colour as the normal one.
    for (int round = 0; round < 2; ++round) {
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        QCOMPARE(target->palette().color(QPalette::ButtonText), withAlpha(before, 150));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        QCOMPARE(target->palette().color(QPalette::ButtonText), before);
    }

    // Held with the keyboard: the same.
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    // A push button goes down on the space key's press and up on its release, so both halves can
    // be checked separately.
    QTest::keyPress(target, Qt::Key_Space);
    QCOMPARE(target->palette().color(QPalette::ButtonText), withAlpha(before, 150));
    QTest::keyRelease(target, Qt::Key_Space);
    QCOMPARE(target->palette().color(QPalette::ButtonText), before);
}

void TestTopBar::line()
{
    const BarParts p = partsOf(*m_bar);
    QCOMPARE(p.line->frameShape(), QFrame::HLine);
    QCOMPARE(p.line->frameShadow(), QFrame::Plain);
    QVERIFY(p.line->autoFillBackground());
    QCOMPARE(p.line->lineWidth(), 1);
    QCOMPARE(p.line->palette().color(QPalette::WindowText), SPUColors::purple());
    // A line width of 1 must paint exactly one row, whatever the height of the frame around it.
    QCOMPARE(rowsWithColor(p.line->grab().toImage(), SPUColors::purple()), 1);

    m_bar->setLineColorWidth(SPUColors::red(), 3);
    QCOMPARE(p.line->lineWidth(), 3);
    QCOMPARE(p.line->palette().color(QPalette::WindowText), SPUColors::red());
    // Only the line's own colour changes; its background stays that of the bar.
    QCOMPARE(p.line->palette().color(QPalette::Window), SPUColors::lightPurple());
    const QImage thick = p.line->grab().toImage();
    QCOMPARE(rowsWithColor(thick, SPUColors::red()), 3);
    // No row of the old colour may remain after the change.
    QCOMPARE(rowsWithColor(thick, SPUColors::purple()), 0);
    // The thicker line takes its space inside the bar, which keeps its fixed height of 35.
    QCOMPARE(m_bar->height(), 35);

    // Going back to the thin line shows that the width can shrink as well as grow.
    m_bar->setLineColorWidth(SPUColors::purple(), 1);
    const QImage thin = p.line->grab().toImage();
    QCOMPARE(rowsWithColor(thin, SPUColors::purple()), 1);
    QCOMPARE(rowsWithColor(thin, SPUColors::red()), 0);
}

void TestTopBar::logoPosition()
{
    const BarParts p = partsOf(*m_bar);
    m_bar->setConfiguration(SPUTopBarWidget::LogoCaption);
    QApplication::processEvents();
    QCOMPARE(p.logo->size(), QSize(96, 25));

    QSignalSpy spy(m_bar, &SPUTopBarWidget::logoClicked);
    // The click lands at (40, 10), away from the corner, so a signal that passed on the click
    // position would fail the comparison below.
    QTest::mouseClick(p.logo, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QCOMPARE(spy.count(), 1);

    // The global position of the logo's bottom-left corner, whatever the
    // window's position on the screen and wherever the logo was clicked.
    const QPoint expected = m_window->mapToGlobal(p.logo->mapTo(m_window, QPoint(0, 24)));
    // The first index picks the emission, the second its argument.
    QCOMPARE(spy.at(0).at(0).toPoint(), expected);
    const QPoint inBar = m_bar->mapFromGlobal(expected);
    QCOMPARE(inBar.x(), p.logo->x());
    // The 6 is the left margin of the horizontal layout, as the logo is its first item.
    QCOMPARE(inBar.x(), 6);
    // QRect::bottom() is top + height - 1, so it gives the same row as the 24 above.
    QCOMPARE(inBar.y(), p.logo->geometry().bottom());

    // The keyboard opens the menu at the same place.
    p.logo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(p.logo->hasFocus());
    QTest::keyClick(p.logo, Qt::Key_Return);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toPoint(), expected);

    // After the window moves, the position follows.
    m_window->move(m_window->pos() + QPoint(50, 30));
    // A window system may move the window later than the call, so the positions are polled until
    // they agree.
    QTRY_COMPARE(m_bar->mapToGlobal(QPoint(0, 0)), m_window->mapToGlobal(m_bar->pos()));
    // The right mouse button opens it too. The expected point is worked out anew here, because the
    // one above belongs to the old window position.
    QTest::mouseClick(p.logo, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).toPoint(), p.logo->mapToGlobal(QPoint(0, 24)));
}

KORVAN_TEST_MAIN(TestTopBar)
#include "tst_topbar.moc"
