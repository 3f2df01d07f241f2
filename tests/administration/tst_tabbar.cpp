// The workspace's tab bar: exclusive tabs, the order in which a click
// reports all four tabs, the key tab's enabling, and how a tab paints itself.

#include "KorvanTestMain.h"
#include "QSPUTabBarButton.h"
#include "SPUColors.h"
#include "SPUTabBar.h"

#include <QGridLayout>
#include <QPainter>

namespace {

// Records every signal of a tab bar as "name:state", in emission order.
struct SignalLog
{
    // The lambdas hold this log's address and stay connected as long as the bar lives, so the log
    // must not be moved or copied, nor the bar made to emit once the log is gone.
    explicit SignalLog(SPUTabBar* bar)
    {
        QObject::connect(bar, &SPUTabBar::instructionsClicked, bar, [this](bool on) { add("instructions", on); });
        QObject::connect(bar, &SPUTabBar::keyClicked, bar, [this](bool on) { add("key", on); });
        QObject::connect(bar, &SPUTabBar::resultsClicked, bar, [this](bool on) { add("results", on); });
        QObject::connect(bar, &SPUTabBar::recorderClicked, bar, [this](bool on) { add("recorder", on); });
    }
    // keyClicked(true) becomes "key:1" and resultsClicked(false) becomes "results:0".
    void add(const char* name, bool on)
    {
        entries << QStringLiteral("%1:%2").arg(QLatin1String(name), on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Returns the entries and empties the log, so the next click can be judged by itself.
    QStringList take()
    {
        QStringList result = entries;
        entries.clear();
        return result;
    }
    QStringList entries;
};

// Any name other than the first three gives the recorder tab, so a misspelt name would not be
// noticed here.
QSPUTabBarButton* tab(SPUTabBar& bar, const QString& name)
{
    if (name == QLatin1String("instructions"))
        return bar.instructionsButton();
    if (name == QLatin1String("key"))
        return bar.keyButton();
    if (name == QLatin1String("results"))
        return bar.resultsButton();
    return bar.recorderButton();
}

QColor pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// The arrow area of a tab as it should look: one frame of the sprite over
// the window colour (row 0 holds the top line and is left out).
QImage expectedArrow(const QString& sprite, bool lowerFrame)
{
    const QPixmap pixmap(sprite);
    // The sprite holds two frames, one above the other: 25 x 50 pixels give an image of 25 x 25.
    QImage image(pixmap.width(), pixmap.height() / 2, QImage::Format_ARGB32_Premultiplied);
    // The background is filled first so that transparent and half-transparent sprite pixels blend
    // with the same colour as in the tab.
    image.fill(SPUColors::lightPurple());
    QPainter painter(&image);
    painter.drawPixmap(QPoint(0, 0), pixmap, QSPUTabBarButton::spriteFrame(pixmap, lowerFrame));
    painter.end();
    // Cutting off row 0 leaves 25 x 24 pixels, the size that arrowOf() cuts from the tab.
    return image.copy(0, 1, image.width(), image.height() - 1);
}

QImage arrowOf(const QImage& grabbed)
{
    // Converted to the format of expectedArrow(), because images of different formats do not
    // compare as equal.
    return grabbed.copy(0, 1, 25, 24).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The darkest pixel of the text area, by lightness.
int darkestText(const QImage& grabbed)
{
    // Starts at the highest lightness, so any darker pixel replaces it.
    int darkest = 255;
    // Leaves out two rows at the top and bottom and two columns at the right, where the purple
    // lines would be taken for text. Starting at x = 30 passes the 25-pixel arrow.
    for (int y = 2; y < grabbed.height() - 2; ++y) {
        for (int x = 30; x < grabbed.width() - 2; ++x)
            darkest = qMin(darkest, grabbed.pixelColor(x, y).lightness());
    }
    return darkest;
}

} // namespace

// The tests work on the real widget: clicks are sent to the tabs, SignalLog notes what the bar
// reports, and the painting is checked on grabbed images.
class tst_TabBar : public QObject
{
    Q_OBJECT

private slots:
    void layoutAndTexts();
    void clickOrder_data();
    void clickOrder();
    void tabsAreExclusive();
    void settersEmitNothing();
    void keyEnabling();
    void painting_data();
    void painting();
    void disabledTabPainting();
};

void tst_TabBar::layoutAndTexts()
{
    SPUTabBar bar;
    QCOMPARE(bar.maximumHeight(), 50);
    auto* grid = qobject_cast<QGridLayout*>(bar.layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 0);
    QCOMPARE(grid->contentsMargins(), QMargins());
    QCOMPARE(grid->sizeConstraint(), QLayout::SetMaximumSize);
    // The order on screen, with the recorder before the results. The signals of most clicks come
    // in another order, see clickOrder_data().
    const QList<QSPUTabBarButton*> columns{ bar.instructionsButton(), bar.keyButton(), bar.recorderButton(),
        bar.resultsButton() };
    const QStringList texts{ QStringLiteral("Instrukce"), QStringLiteral("Klíč"), QStringLiteral("Diktafon"),
        QStringLiteral("Mezivýsledky") };
    for (int column = 0; column < 4; ++column) {
        QSPUTabBarButton* button = columns.at(column);
        QCOMPARE(grid->itemAtPosition(0, column)->widget(), button);
        QCOMPARE(button->text(), texts.at(column));
        QVERIFY(button->isCheckable());
        QVERIFY(button->autoDefault());
        // The last tab has no neighbour to be separated from.
        QCOMPARE(button->rightSeparator(), column != 3);
        // Two frames of 25 x 25, closed above open; expectedArrow() relies on this layout.
        QCOMPARE(button->stateArrow().size(), QSize(25, 50));
        QCOMPARE(button->stateArrowDisabled().size(), QSize(25, 50));
        QCOMPARE(button->stateArrowPressed().size(), QSize(25, 50));
        QCOMPARE(button->palette().color(QPalette::Active, QPalette::Window), SPUColors::lightPurple());
        QCOMPARE(button->palette().color(QPalette::Inactive, QPalette::Shadow), SPUColors::purple());
        QCOMPARE(button->palette().color(QPalette::Active, QPalette::ButtonText), SPUColors::purple());
        QCOMPARE(button->palette().color(QPalette::Disabled, QPalette::ButtonText), SPUColors::translucentPurple());
    }
    bar.setRecorderText(QStringLiteral("Diktafon (1:05)"));
    QCOMPARE(bar.recorderButton()->text(), QStringLiteral("Diktafon (1:05)"));
}

void tst_TabBar::clickOrder_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QStringList>("opening");
    QTest::addColumn<QStringList>("closing");
    // Builds the expected log: the names "instructions" and "key" with "key" open give
    // "instructions:0", "key:1". An empty name matches no tab, so all of them get ":0", as after
    // closing.
    const auto order = [](const QStringList& names, const QString& open) {
        QStringList result;
        for (const QString& name : names)
            result << name + (name == open ? QStringLiteral(":1") : QStringLiteral(":0"));
        return result;
    };
    const QStringList usual{ "instructions", "key", "results", "recorder" };
    // A click on the key tab reports the recorder before the results; for the other three tabs it
    // is the other way round.
    const QStringList forKey{ "instructions", "key", "recorder", "results" };
    QTest::newRow("instructions") << "instructions" << order(usual, "instructions") << order(usual, QString());
    QTest::newRow("key: recorder before results") << "key" << order(forKey, "key") << order(forKey, QString());
    QTest::newRow("results") << "results" << order(usual, "results") << order(usual, QString());
    QTest::newRow("recorder") << "recorder" << order(usual, "recorder") << order(usual, QString());
}

// Clicks the same tab twice, and the exact order of the four signals counts both times, not just
// their values.
void tst_TabBar::clickOrder()
{
    QFETCH(QString, clicked);
    QFETCH(QStringList, opening);
    QFETCH(QStringList, closing);
    SPUTabBar bar;
    bar.show();
    SignalLog log(&bar);
    QTest::mouseClick(tab(bar, clicked), Qt::LeftButton);
    QCOMPARE(log.take(), opening);
    QVERIFY(tab(bar, clicked)->isChecked());
    // Clicking the open tab closes it: every signal carries false.
    QTest::mouseClick(tab(bar, clicked), Qt::LeftButton);
    QCOMPARE(log.take(), closing);
    QVERIFY(!tab(bar, clicked)->isChecked());
}

void tst_TabBar::tabsAreExclusive()
{
    SPUTabBar bar;
    bar.show();
    SignalLog log(&bar);
    // Visits each tab and then returns to two of them, so tabs are also opened after having been
    // closed by another one.
    const QStringList names{ "instructions", "key", "recorder", "results", "key", "instructions" };
    for (const QString& name : names) {
        QTest::mouseClick(tab(bar, name), Qt::LeftButton);
        for (const char* other : { "instructions", "key", "results", "recorder" })
            QCOMPARE(tab(bar, QLatin1String(other))->isChecked(), name == QLatin1String(other));
        const QStringList emitted = log.take();
        // Four signals for each click, also from tabs whose state did not change.
        QCOMPARE(emitted.size(), 4);
        QCOMPARE(emitted.filter(QStringLiteral(":1")), QStringList{ name + QStringLiteral(":1") });
    }
}

// Setting a tab from code is silent and does not close the others: all four end up checked
// together. Exclusiveness comes from clicks alone, so code that uses the setters must clear the
// other tabs itself.
void tst_TabBar::settersEmitNothing()
{
    SPUTabBar bar;
    SignalLog log(&bar);
    bar.setInstructionsChecked(true);
    bar.setKeyChecked(true);
    bar.setResultsChecked(true);
    bar.setRecorderChecked(true);
    QVERIFY(bar.instructionsButton()->isChecked() && bar.keyButton()->isChecked());
    QVERIFY(bar.resultsButton()->isChecked() && bar.recorderButton()->isChecked());
    bar.setKeyChecked(false);
    bar.setKeyEnabled(false);
    // The log is read once at the end, so it covers every setter call above.
    QVERIFY(log.entries.isEmpty());
}

// Disabling the key tab must also close it, and enabling it again must not bring the open state
// back.
void tst_TabBar::keyEnabling()
{
    SPUTabBar bar;
    bar.show();
    QTest::mouseClick(bar.keyButton(), Qt::LeftButton);
    QVERIFY(bar.keyButton()->isChecked());

    // Enabling what is enabled changes nothing, the tab stays open.
    bar.setKeyEnabled(true);
    QVERIFY(bar.keyButton()->isChecked());

    // The tab is open at this point, which is what makes the unchecking visible.
    bar.setKeyEnabled(false);
    QVERIFY(!bar.keyButton()->isEnabled());
    QVERIFY(!bar.keyButton()->isChecked());
    bar.setKeyEnabled(true);
    QVERIFY(bar.keyButton()->isEnabled());
    QVERIFY(!bar.keyButton()->isChecked());

    // A disabled key tab takes no click.
    bar.setKeyEnabled(false);
    // Connected after the changes above, so it can hold nothing but the effects of the click that
    // follows.
    SignalLog log(&bar);
    QTest::mouseClick(bar.keyButton(), Qt::LeftButton);
    QVERIFY(log.entries.isEmpty());
}

void tst_TabBar::painting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("separator");
    QTest::newRow("instructions closed") << "instructions" << false << true;
    QTest::newRow("instructions open") << "instructions" << true << true;
    // The results tab stands last in the row, so its right edge keeps the background colour.
    QTest::newRow("results closed: no separator") << "results" << false << false;
    QTest::newRow("results open") << "results" << true << false;
}

void tst_TabBar::painting()
{
    QFETCH(QString, name);
    QFETCH(bool, checked);
    QFETCH(bool, separator);
    SPUTabBar bar;
    bar.resize(800, 50);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSPUTabBarButton* button = tab(bar, name);
    // Set directly instead of by a click, so the mouse plays no part in the first image.
    button->setChecked(checked);
    // Moves the focus to the bar, so the tab is not grabbed as the focused button.
    bar.setFocus();
    const QImage image = button->grab().toImage();
    const int w = image.width();
    const int h = image.height();
    // Makes sure that the sampled points exist and that the 25-pixel arrow fits into the image.
    QVERIFY(w > 100 && h >= 25);

    QCOMPARE(pixel(image, w / 2, 0), SPUColors::purple());
    // A closed tab has a line along its bottom edge; an open one has none there and shows the
    // background colour.
    QCOMPARE(pixel(image, w / 2, h - 1), checked ? SPUColors::lightPurple() : SPUColors::purple());
    QCOMPARE(pixel(image, w - 1, h / 2), separator ? SPUColors::purple() : SPUColors::lightPurple());
    // Below the arrow at the left edge: in a tab 50 pixels high this is row 38, where only the
    // background may show.
    QCOMPARE(pixel(image, 0, h / 2 + 13), SPUColors::lightPurple());

    // The arrow: closed (upper frame) or open (lower frame).
    QCOMPARE(arrowOf(image), expectedArrow(QStringLiteral(":/Images/Images/icn_triangle.png"), checked));
    // The other frame must not match, which proves that the two frames differ and that the
    // comparison above means something.
    QVERIFY(arrowOf(image) != expectedArrow(QStringLiteral(":/Images/Images/icn_triangle.png"), !checked));

    // The text is drawn right of the arrow in the button-text colour.
    QVERIFY(darkestText(image) <= SPUColors::purple().lightness() + 25);

    // Pressed: the pressed arrow, in the frame of the checked state.
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(button->isDown());
    // Grabbed between press and release, since the button shows its pressed look only while it is
    // held down.
    const QImage pressed = button->grab().toImage();
    // The release completes a click and toggles the tab; that does no harm because the image has
    // already been taken.
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(arrowOf(pressed), expectedArrow(QStringLiteral(":/Images/Images/icn_triangle_pressed.png"), checked));
}

void tst_TabBar::disabledTabPainting()
{
    SPUTabBar bar;
    bar.resize(800, 50);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Measured on the same tab before it is disabled, so both values come from the same text and
    // font.
    const int enabledText = darkestText(bar.keyButton()->grab().toImage());
    bar.setKeyEnabled(false);
    const QImage image = bar.keyButton()->grab().toImage();
    // The closed frame is expected, as a disabled key tab is unchecked.
    QCOMPARE(arrowOf(image), expectedArrow(QStringLiteral(":/Images/Images/icn_triangle_disabled.png"), false));
    // Translucent purple over light purple: clearly lighter than the text of
    // an enabled tab, never lighter than the blend itself.
    const QColor blend = QColor((119 + 241) / 2, (38 + 236) / 2, (163 + 245) / 2);
    const int disabledText = darkestText(image);
    // The margin of 30 makes sure that the lighter text comes from the disabled colour and not
    // from small differences in smoothing.
    QVERIFY2(disabledText > enabledText + 30, qPrintable(QStringLiteral("%1 %2").arg(disabledText).arg(enabledText)));
    // The blend works out as (180, 137, 204) with a lightness of about 170. The 3 steps allow for
    // rounding while blending; text darker than that would mean a stronger colour than the
    // translucent one.
    QVERIFY2(disabledText >= blend.lightness() - 3, qPrintable(QString::number(disabledText)));
}

KORVAN_TEST_MAIN(tst_TabBar)
#include "tst_tabbar.moc"
