/*
 * Tests SPUCirclePushButton from the outside: a test configures a button, drives it through calls
 * or simulated mouse events, then compares its getters, recorded signals or painted pixels with
 * expected values. Functions ending in _data fill tables, and the test of the matching name runs
 * once per row, fetching its cells by column name. Painting tests draw sprites in known flat
 * colours, grab the widget into an image through render() and sample single pixels, so the colour
 * found tells which layer is on top. Each test builds its own buttons. What they share is the
 * application font set, which initTestCase() must fill before the text tests measure glyphs.
 */
#include "KorvanTestMain.h"
#include "SPUCirclePushButton.h"
#include "SPUStartup.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include <memory>

namespace {

// Pixels are compared for exact equality, so these colours have to stay opaque and distinct from
// one another. Two equal ones would let a test pass with the wrong sprite half or layer showing.
const QColor barGrey(192, 192, 192);
const QColor upperColor(200, 30, 30);
const QColor lowerColor(30, 30, 200);
const QColor overlayUpperColor(20, 160, 20);
const QColor overlayLowerColor(230, 200, 0);
const QColor speakerColor(255, 0, 255);
const QColor windowColor(Qt::white);

// A sprite whose two halves are filled with one colour each.
QPixmap twoHalvesSprite(int width, int height, const QColor& upper, const QColor& lower)
{
    // A new QPixmap has undefined content, so the two fills must cover it completely.
    QPixmap sprite(width, height);
    QPainter painter(&sprite);
    painter.fillRect(0, 0, width, height / 2, upper);
    // The lower half takes the spare row of an odd height: 51 rows split into 25 above and 26
    // below, leaving no row unpainted.
    painter.fillRect(0, height / 2, width, height - height / 2, lower);
    return sprite;
}

// A transparent sprite with a circle of diameter `diameter` centred in each half.
QPixmap circleSprite(int width, int height, int diameter, const QColor& upper, const QColor& lower)
{
    QPixmap sprite(width, height);
    // Clears the undefined content of the new pixmap and gives it an alpha channel, so that
    // whatever lies beneath shows around the circles.
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    // The default pen would add a black outline around the circle and change the pixels at its
    // edge.
    painter.setPen(Qt::NoPen);
    const int half = height / 2;
    // For a 130 x 260 sprite and diameter 100, half is 130 and the circle starts at (15, 15), so
    // it spans columns 15 to 114. The tests that sample beside the circle rely on these margins of
    // 15 pixels.
    const QRect circle((width - diameter) / 2, (half - diameter) / 2, diameter, diameter);
    painter.setBrush(upper);
    painter.drawEllipse(circle);
    painter.setBrush(lower);
    painter.drawEllipse(circle.translated(0, half));
    return sprite;
}

// An overlay sprite: transparent but for a 20 x 20 square in the top-left
// corner of each half.
QPixmap overlaySprite(int width, int height)
{
    QPixmap sprite(width, height);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    // Covers columns and rows 0 to 19, so (19, 19) is the last overlay pixel on the diagonal and
    // (20, 20) the first transparent one.
    painter.fillRect(0, 0, 20, 20, overlayUpperColor);
    painter.fillRect(0, height / 2, 20, 20, overlayLowerColor);
    return sprite;
}

// Paints the widget with its children into an image; grab() works for widgets that were never
// shown, which is why several tests skip show(). RGB32 has no alpha, so sampled pixels come back
// opaque and can equal the colour constants.
QImage render(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// The bounding rectangle of the pixels brighter than the threshold.
QRect inkedRect(const QImage& image, int threshold = 128)
{
    // Starts as a null rectangle, and uniting a null rectangle with a pixel gives just that pixel.
    // If no pixel reaches the threshold the result stays null, which callers must check before
    // using its edges.
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Counting from mid-grey up drops the faint antialiased rim of white glyphs on black,
            // so the rectangle follows the solid part of the text.
            if (qGray(image.pixel(x, y)) >= threshold)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// A widget under the button that records the mouse presses reaching it.
class PressRecorder : public QWidget
{
public:
    // Qt hands a mouse press that a child widget ignores on to its parent, so a count above zero
    // means the button let a press through.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

} // namespace

// Qt Test runs the private slots in declaration order and treats initTestCase and the _data
// functions specially rather than as tests. As a Q_OBJECT class defined in a .cpp file, it needs
// its moc output included after the definition, at the end of the file.
class TestCirclePushButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void defaults();
    void setNormalizedValue_data();
    void setNormalizedValue();
    void setCheckedState();
    void mouse_data();
    void mouse();
    void triState();
    void size_data();
    void size();

    void bars_data();
    void bars();
    void spriteHalves_data();
    void spriteHalves();
    void speaker_data();
    void speaker();
    void textCentred_data();
    void textCentred();
    void longTextStaysInsideTheCircle_data();
    void longTextStaysInsideTheCircle();
    void replacesStylePainting();
    void circlesInARowFormOneLine();

private:
    std::unique_ptr<SPUCirclePushButton> makeButton(const QPixmap& sprite, bool checkable) const;
};

// Runs once before the other slots; if it fails, Qt Test runs none of them. The check matters
// because Qt silently substitutes another family when a requested font is absent, and the text
// tests would then measure and draw with that one.
void TestCirclePushButton::initTestCase()
{
    SPUStartup::registerFonts();
    QVERIFY(QFontDatabase().families().contains(QStringLiteral("Open Sans")));
}

// Builds a parentless button, owned by the returned pointer, with a palette the pixel checks can
// rely on. A null sprite is not set at all; such a button gets no size from a sprite, so the
// caller has to resize it before rendering.
std::unique_ptr<SPUCirclePushButton> TestCirclePushButton::makeButton(const QPixmap& sprite, bool checkable) const
{
    auto button = std::make_unique<SPUCirclePushButton>();
    QPalette palette = button->palette();
    palette.setColor(QPalette::Window, windowColor);
    // White glyphs on the all-black sprites of the text tests are what inkedRect() can pick out by
    // brightness.
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
    button->setCheckable(checkable);
    if (!sprite.isNull())
        button->setBackGroundBitmap(sprite);
    return button;
}

// Pins the state of a newly built button and its property interface. The button has no parent
// here, and a plain QPushButton outside a dialog reports autoDefault() as false, so the expected
// true differs from Qt's own default.
void TestCirclePushButton::defaults()
{
    SPUCirclePushButton button;
    QCOMPARE(button.normalizedValue(), 0.0);
    QCOMPARE(button.defaultNormalizedValue(), 0.0);
    QCOMPARE(button.color(), QColor(Qt::green));
    QVERIFY(!button.triState());
    QVERIFY(!button.autoOverlayActivation());
    QVERIFY(!button.disableValueChange());
    QVERIFY(button.backGroundBitmap().isNull());
    QVERIFY(!button.isCheckable());
    QVERIFY(button.autoDefault());
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);

    // The declared properties, in their order, all readable and writable.
    const QStringList expected{ "backGroundBitmap", "speakerBitmap", "overlayBitmap", "normalizedValue",
        "defaultNormalizedValue", "color", "triState", "autoOverlayActivation", "disableValueChange" };
    // propertyOffset() is the index of the first property the class declares itself, so the
    // inherited Qt properties are left out of the list.
    const QMetaObject* meta = button.metaObject();
    QStringList declared;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        QVERIFY(property.isReadable() && property.isWritable());
        declared << QString::fromLatin1(property.name());
    }
    // Compares names and order together: adding, renaming or moving a property fails here until
    // the expected list is changed too.
    QCOMPARE(declared, expected);

    // The value-only fields are stored and returned, nothing else.
    button.setProperty("defaultNormalizedValue", 0.25);
    button.setProperty("color", QColor(Qt::red));
    QCOMPARE(button.defaultNormalizedValue(), 0.25);
    QCOMPARE(button.color(), QColor(Qt::red));
}

void TestCirclePushButton::setNormalizedValue_data()
{
    // Cells are streamed in the order of these columns, and Qt Test insists on the exact type. A
    // value for a double column must therefore be written 1.0, not 1.
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expectedValue");
    QTest::addColumn<bool>("expectedChecked");
    QTest::addColumn<QList<double>>("expectedSignals");

    // On a checkable button the value ends as 0 or 1: anything above 0 checks it, the rest
    // unchecks it. The signal is expected just for a fraction that had to be raised to 1, as with
    // 0.5 or 0.3. Inputs of 2, 1, 0 and -1 stay silent, even where the checked state changes.
    QTest::newRow("checkable, unchecked, 0.5 checks it and emits 1")
        << true << 0.0 << 0.5 << 1.0 << true << QList<double>{ 1.0 };
    QTest::newRow("checkable, unchecked, 2 checks it silently") << true << 0.0 << 2.0 << 1.0 << true << QList<double>{};
    QTest::newRow("checkable, unchecked, 1 checks it silently") << true << 0.0 << 1.0 << 1.0 << true << QList<double>{};
    QTest::newRow("checkable, unchecked, 0 does nothing") << true << 0.0 << 0.0 << 0.0 << false << QList<double>{};
    QTest::newRow("checkable, unchecked, -1 does nothing") << true << 0.0 << -1.0 << 0.0 << false << QList<double>{};
    QTest::newRow("checkable, checked, 0 unchecks it silently")
        << true << 1.0 << 0.0 << 0.0 << false << QList<double>{};
    QTest::newRow("checkable, checked, 0.3 stays checked and emits 1")
        << true << 1.0 << 0.3 << 1.0 << true << QList<double>{ 1.0 };
    // Without a checked state the value is kept as a fraction and clamped to the range 0 to 1, so
    // 1.5 becomes 1 and -1 becomes 0. No signal is expected, even when clamping altered the input.
    QTest::newRow("non-checkable, 0.7 is stored") << false << 0.0 << 0.7 << 0.7 << false << QList<double>{};
    QTest::newRow("non-checkable, 0.7 then -1 stores 0") << false << 0.7 << -1.0 << 0.0 << false << QList<double>{};
    QTest::newRow("non-checkable, 1.5 stores 1") << false << 0.0 << 1.5 << 1.0 << false << QList<double>{};
}

// Brings the button to the start value, applies the new one and compares value, checked state and
// signals. The start must be a value the button stores unchanged, since it is read back before the
// real step; 0.5 on a checkable button would fail there.
void TestCirclePushButton::setNormalizedValue()
{
    QFETCH(bool, checkable);
    QFETCH(double, start);
    QFETCH(double, value);
    QFETCH(double, expectedValue);
    QFETCH(bool, expectedChecked);
    QFETCH(QList<double>, expectedSignals);

    SPUCirclePushButton button;
    button.setCheckable(checkable);
    button.setNormalizedValue(start);
    QCOMPARE(button.normalizedValue(), start);

    // Attached after the start value is set, so signals from the preparation do not count.
    QSignalSpy spy(&button, &SPUCirclePushButton::normalizedValueChanged);
    // Goes through the property by name, which covers the declared write accessor as well as the
    // setter behind it.
    button.setProperty("normalizedValue", value);
    QCOMPARE(button.normalizedValue(), expectedValue);
    QCOMPARE(button.isChecked(), expectedChecked);
    // Flattened to plain numbers so that one comparison covers the count, the order and the values
    // of the signals.
    QList<double> emitted;
    for (const QList<QVariant>& arguments : spy)
        emitted << arguments.at(0).toDouble();
    QCOMPARE(emitted, expectedSignals);
}

// Walks one checkable button through a sequence of changes, with the spy counting across all of
// them, so each step depends on those before it. A signal is expected when the value changes and
// none on a repeated call.
void TestCirclePushButton::setCheckedState()
{
    SPUCirclePushButton checkable;
    checkable.setCheckable(true);
    QSignalSpy spy(&checkable, &SPUCirclePushButton::normalizedValueChanged);

    checkable.setCheckedState(true);
    QVERIFY(checkable.isChecked());
    QCOMPARE(checkable.normalizedValue(), 1.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), 1.0);

    checkable.setCheckedState(true);
    QCOMPARE(spy.count(), 1);

    checkable.setCheckedState(false);
    QVERIFY(!checkable.isChecked());
    QCOMPARE(checkable.normalizedValue(), 0.0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toDouble(), 0.0);

    // A change of the base class's checked state is picked up by the next call.
    checkable.setChecked(true);
    // The base class setter moves the checked state alone, so here isChecked() is true while the
    // value is still 0. The next setCheckedState(true) must nevertheless set the value and emit,
    // which a shortcut comparing only with isChecked() would miss.
    QCOMPARE(checkable.normalizedValue(), 0.0);
    checkable.setCheckedState(true);
    QCOMPARE(checkable.normalizedValue(), 1.0);
    QCOMPARE(spy.count(), 3);

    // A non-checkable button cannot be checked and its value does not follow.
    SPUCirclePushButton plain;
    plain.setNormalizedValue(0.4);
    QSignalSpy plainSpy(&plain, &SPUCirclePushButton::normalizedValueChanged);
    plain.setCheckedState(true);
    QVERIFY(!plain.isChecked());
    QCOMPARE(plain.normalizedValue(), 0.4);
    QCOMPARE(plainSpy.count(), 0);
}

// Covers checkable and momentary buttons, the three mouse buttons and disabled value changes. The
// mouse button travels as an int, which needs no metatype of its own, and is cast back in mouse().
void TestCirclePushButton::mouse_data()
{
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("disableValueChange");
    QTest::addColumn<int>("mouseButtonValue");
    QTest::addColumn<int>("clicks"); // 0: a press without release
    QTest::addColumn<QList<double>>("expectedSignals");
    QTest::addColumn<int>("expectedClicked");
    QTest::addColumn<int>("expectedPressed");
    QTest::addColumn<double>("expectedValue");
    QTest::addColumn<bool>("expectedChecked");

    // A checkable button changes its value on release: a full click emits the new state, while the
    // press-only row below expects pressed() but no value signal.
    QTest::newRow("checkable, one click")
        << true << false << int(Qt::LeftButton) << 1 << QList<double>{ 1.0 } << 1 << 1 << 1.0 << true;
    QTest::newRow("checkable, two clicks")
        << true << false << int(Qt::LeftButton) << 2 << QList<double>{ 1.0, 0.0 } << 2 << 2 << 0.0 << false;
    QTest::newRow("checkable, left press only")
        << true << false << int(Qt::LeftButton) << 0 << QList<double>{} << 0 << 1 << 0.0 << false;
    QTest::newRow("checkable, right click")
        << true << false << int(Qt::RightButton) << 1 << QList<double>{} << 0 << 0 << 0.0 << false;
    QTest::newRow("non-checkable, right press")
        << false << false << int(Qt::RightButton) << 0 << QList<double>{} << 0 << 0 << 0.0 << false;
    QTest::newRow("non-checkable, middle press")
        << false << false << int(Qt::MiddleButton) << 0 << QList<double>{} << 0 << 0 << 0.0 << false;
    // A non-checkable button is momentary: the press emits 1 and the release emits 0, so this row
    // stops at 1 and the full click in the next one returns to 0.
    QTest::newRow("non-checkable, left press")
        << false << false << int(Qt::LeftButton) << 0 << QList<double>{ 1.0 } << 0 << 1 << 1.0 << false;
    QTest::newRow("non-checkable, left click")
        << false << false << int(Qt::LeftButton) << 1 << QList<double>{ 1.0, 0.0 } << 1 << 1 << 0.0 << false;
    // With value changes disabled, the press emits the unchanged value once and the release adds
    // nothing. Neither pressed() nor clicked() is expected, so the base class handling must not
    // run.
    QTest::newRow("checkable, value change disabled, click")
        << true << true << int(Qt::LeftButton) << 1 << QList<double>{ 0.0 } << 0 << 0 << 0.0 << false;
    QTest::newRow("non-checkable, value change disabled, press")
        << false << true << int(Qt::LeftButton) << 0 << QList<double>{ 0.0 } << 0 << 0 << 0.0 << false;
}

void TestCirclePushButton::mouse()
{
    QFETCH(bool, checkable);
    QFETCH(bool, disableValueChange);
    QFETCH(int, mouseButtonValue);
    const auto mouseButton = Qt::MouseButton(mouseButtonValue);
    QFETCH(int, clicks);
    QFETCH(QList<double>, expectedSignals);
    QFETCH(int, expectedClicked);
    QFETCH(int, expectedPressed);
    QFETCH(double, expectedValue);
    QFETCH(bool, expectedChecked);

    PressRecorder parent;
    parent.resize(200, 200);
    // Owned by its parent, which is a local variable, so it is deleted when the test returns,
    // including an early return from a failed check.
    auto* button = new SPUCirclePushButton(&parent);
    button->setBackGroundBitmap(twoHalvesSprite(45, 90, upperColor, lowerColor));
    button->setCheckable(checkable);
    button->setDisableValueChange(disableValueChange);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // The spies are attached after the setup calls, so what they record comes from the mouse
    // events alone.
    QSignalSpy valueSpy(button, &SPUCirclePushButton::normalizedValueChanged);
    QSignalSpy clickedSpy(button, &QAbstractButton::clicked);
    QSignalSpy pressedSpy(button, &QAbstractButton::pressed);
    // Zero clicks means a single press with no release; the loop below then does not run.
    if (clicks == 0)
        QTest::mousePress(button, mouseButton);
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(button, mouseButton);

    QList<double> emitted;
    for (const QList<QVariant>& arguments : valueSpy)
        emitted << arguments.at(0).toDouble();
    QCOMPARE(emitted, expectedSignals);
    QCOMPARE(clickedSpy.count(), expectedClicked);
    QCOMPARE(pressedSpy.count(), expectedPressed);
    QCOMPARE(button->normalizedValue(), expectedValue);
    QCOMPARE(button->isChecked(), expectedChecked);
    // No press reaches the widget underneath, whichever mouse button it was.
    QCOMPARE(parent.presses, 0);
}

// Switching tri-state on takes away checkability, and switching it off does not give it back: a
// caller who wants a checkable button again has to call setCheckable() afterwards. Setting false
// on a button that was never tri-state leaves it checkable.
void TestCirclePushButton::triState()
{
    SPUCirclePushButton button;
    button.setCheckable(true);
    button.setTriState(false);
    QVERIFY(button.isCheckable());
    button.setTriState(true);
    QVERIFY(button.triState());
    QVERIFY(!button.isCheckable());
    button.setTriState(false);
    QVERIFY(!button.isCheckable());
}

// The button is as wide as the sprite and half as high, with integer division: 51 rows give 25.
// One bar or two widen the hint, but not the size, to one and a half times the width: 130 gives
// 195, and 45 gives 67 after truncation.
void TestCirclePushButton::size_data()
{
    QTest::addColumn<QSize>("sprite");
    QTest::addColumn<bool>("leftLine");
    QTest::addColumn<bool>("rightLine");
    QTest::addColumn<QSize>("expectedSize");
    QTest::addColumn<QSize>("expectedHint");

    QTest::newRow("status circle, no bar") << QSize(130, 260) << false << false << QSize(130, 130) << QSize(130, 130);
    QTest::newRow("status circle, left bar") << QSize(130, 260) << true << false << QSize(130, 130) << QSize(195, 130);
    QTest::newRow("status circle, right bar") << QSize(130, 260) << false << true << QSize(130, 130) << QSize(195, 130);
    QTest::newRow("status circle, both bars") << QSize(130, 260) << true << true << QSize(130, 130) << QSize(195, 130);
    QTest::newRow("subtest button") << QSize(45, 90) << false << false << QSize(45, 45) << QSize(45, 45);
    QTest::newRow("subtest button, bar, truncated") << QSize(45, 90) << true << false << QSize(45, 45) << QSize(67, 45);
    QTest::newRow("cell icon") << QSize(25, 50) << false << false << QSize(25, 25) << QSize(25, 25);
    QTest::newRow("odd height") << QSize(25, 51) << false << false << QSize(25, 25) << QSize(25, 25);
}

void TestCirclePushButton::size()
{
    QFETCH(QSize, sprite);
    QFETCH(bool, leftLine);
    QFETCH(bool, rightLine);
    QFETCH(QSize, expectedSize);
    QFETCH(QSize, expectedHint);

    QWidget parent;
    auto* button = new SPUCirclePushButton(&parent);
    // A size matching none of the sprites and an offset position, so the checks show that setting
    // the sprite resizes the button without moving it.
    button->setGeometry(7, 9, 300, 300);
    button->setLeftLine(leftLine);
    button->setRightLine(rightLine);
    button->setBackGroundBitmap(twoHalvesSprite(sprite.width(), sprite.height(), upperColor, lowerColor));
    QCOMPARE(button->size(), expectedSize);
    QCOMPARE(button->pos(), QPoint(7, 9));
    // Equal minimum and maximum make the size fixed, and that is what holds the button at its size
    // in the layout below, despite the wider hint.
    QCOMPARE(button->minimumSize(), expectedSize);
    QCOMPARE(button->maximumSize(), expectedSize);
    QCOMPARE(button->sizeHint(), expectedHint);

    // The fixed size wins over the hint inside a layout.
    auto* layout = new QHBoxLayout(&parent);
    layout->addWidget(button);
    parent.resize(600, 400);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(button->size(), expectedSize);
}

// The four combinations of the two flags, to show that each bar is switched independently of the
// other.
void TestCirclePushButton::bars_data()
{
    QTest::addColumn<bool>("leftLine");
    QTest::addColumn<bool>("rightLine");

    QTest::newRow("both bars") << true << true;
    QTest::newRow("left bar") << true << false;
    QTest::newRow("right bar") << false << true;
    QTest::newRow("no bar") << false << false;
}

void TestCirclePushButton::bars()
{
    QFETCH(bool, leftLine);
    QFETCH(bool, rightLine);

    // The circle leaves 15 transparent columns on either side, where the bars stay visible. The
    // button is checkable and unchecked, so the upper half of the sprite is the one drawn.
    auto button = makeButton(circleSprite(130, 260, 100, upperColor, lowerColor), true);
    button->setLeftLine(leftLine);
    button->setRightLine(rightLine);
    const QImage image = render(button.get());
    QCOMPARE(image.size(), QSize(130, 130));

    // Outside the circle (x 15 ... 114): the bar from row 60 to row 69,
    // nothing above or below.
    for (int x : { 0, 2, 12, 117, 127, 129 }) {
        // The button is 130 wide, so columns below 65 belong to the left bar and the others to the
        // right one. With only the left bar on, column 12 must be grey and column 117 must show
        // the window colour.
        const bool barHere = x < 65 ? leftLine : rightLine;
        for (int y : { 60, 65, 69 })
            QCOMPARE(pixel(image, x, y), barHere ? barGrey : windowColor);
        QCOMPARE(pixel(image, x, 59), windowColor);
        QCOMPARE(pixel(image, x, 70), windowColor);
    }
    // The circle covers the bars in the middle.
    QCOMPARE(pixel(image, 65, 65), upperColor);
    QCOMPARE(pixel(image, 20, 65), upperColor);
    QCOMPARE(pixel(image, 110, 65), upperColor);
}

// On a checkable button the background half follows the checked state and the overlay is not
// drawn. On a non-checkable one the lower background half shows while the mouse is held, and the
// overlay half follows the active state. With automatic activation each press toggles that state:
// it is on while held, still on after one click and off again after two.
void TestCirclePushButton::spriteHalves_data()
{
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("autoOverlay");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QColor>("expectedBackground");
    QTest::addColumn<QColor>("expectedCorner"); // where the overlay square lies

    QTest::newRow("checkable, unchecked") << true << false << "idle" << upperColor << upperColor;
    QTest::newRow("checkable, checked") << true << false << "check" << lowerColor << lowerColor;
    QTest::newRow("checkable, held down unchecked") << true << false << "hold" << upperColor << upperColor;
    QTest::newRow("checkable, clicked") << true << false << "click" << lowerColor << lowerColor;
    QTest::newRow("checkable, active ignores overlay") << true << false << "activate" << upperColor << upperColor;
    QTest::newRow("non-checkable, idle") << false << false << "idle" << upperColor << overlayUpperColor;
    QTest::newRow("non-checkable, held down") << false << false << "hold" << lowerColor << overlayUpperColor;
    QTest::newRow("non-checkable, clicked") << false << false << "click" << upperColor << overlayUpperColor;
    QTest::newRow("non-checkable, checked state ignored")
        << false << false << "check" << upperColor << overlayUpperColor;
    QTest::newRow("non-checkable, active") << false << false << "activate" << upperColor << overlayLowerColor;
    QTest::newRow("non-checkable, auto overlay, held down")
        << false << true << "hold" << lowerColor << overlayLowerColor;
    QTest::newRow("non-checkable, auto overlay, clicked")
        << false << true << "click" << upperColor << overlayLowerColor;
    QTest::newRow("non-checkable, auto overlay, clicked twice")
        << false << true << "click twice" << upperColor << overlayUpperColor;
}

// Performs the named action and samples the picture it leaves. A name without a branch does
// nothing, which is how the "idle" rows work; a misspelt action would therefore run as idle.
void TestCirclePushButton::spriteHalves()
{
    QFETCH(bool, checkable);
    QFETCH(bool, autoOverlay);
    QFETCH(QString, action);
    QFETCH(QColor, expectedBackground);
    QFETCH(QColor, expectedCorner);

    // The sprite is opaque up to its corners, so the sampled pixels show it wherever the overlay
    // is transparent.
    auto button = makeButton(twoHalvesSprite(130, 260, upperColor, lowerColor), checkable);
    button->setOverlayBitmap(overlaySprite(130, 260));
    button->setAutoOverlayActivation(autoOverlay);
    button->show();
    QVERIFY(QTest::qWaitForWindowExposed(button.get()));

    if (action == QLatin1String("check"))
        button->setCheckedState(true);
    else if (action == QLatin1String("hold"))
        QTest::mousePress(button.get(), Qt::LeftButton);
    else if (action == QLatin1String("click"))
        QTest::mouseClick(button.get(), Qt::LeftButton);
    else if (action == QLatin1String("click twice")) {
        QTest::mouseClick(button.get(), Qt::LeftButton);
        QTest::mouseClick(button.get(), Qt::LeftButton);
    } else if (action == QLatin1String("activate"))
        button->setActive(true);

    const QImage image = render(button.get());
    // The samples sit on both sides of the overlay's edge: (10, 10) and (19, 19) inside the
    // square, (20, 20) just outside it. The pixel (129, 129) is the last one of the button and
    // checks that the sprite fills it.
    QCOMPARE(pixel(image, 65, 65), expectedBackground);
    QCOMPARE(pixel(image, 129, 129), expectedBackground);
    QCOMPARE(pixel(image, 10, 10), expectedCorner);
    QCOMPARE(pixel(image, 19, 19), expectedCorner);
    QCOMPARE(pixel(image, 20, 20), expectedBackground);
    // The picture had to be taken with the mouse button still down; this ends the press before the
    // button is destroyed.
    if (action == QLatin1String("hold"))
        QTest::mouseRelease(button.get(), Qt::LeftButton);
}

// The speaker must appear with and without a background sprite, as its position depends on the
// size of the button.
void TestCirclePushButton::speaker_data()
{
    QTest::addColumn<bool>("withBackground");

    QTest::newRow("subtest button") << true;
    QTest::newRow("without background") << false;
}

void TestCirclePushButton::speaker()
{
    QFETCH(bool, withBackground);

    auto button = makeButton(withBackground ? twoHalvesSprite(45, 90, upperColor, lowerColor) : QPixmap(), true);
    // With no sprite to set the size, the button is given the size a 45 x 90 sprite would produce,
    // so the same coordinates serve both rows.
    if (!withBackground)
        button->resize(45, 45);
    QPixmap speaker(19, 19);
    speaker.fill(speakerColor);
    button->setSpeakerBitmap(speaker);

    const QImage image = render(button.get());
    QCOMPARE(image.size(), QSize(45, 45));
    const QColor beside = withBackground ? upperColor : windowColor;
    // The 19 x 19 speaker sits in the top-right corner: 45 - 19 = 26, so it covers columns 26 to
    // 44 and rows 0 to 18. The first four samples are its corners, the last three lie just outside
    // its left and lower edges.
    QCOMPARE(pixel(image, 26, 0), speakerColor);
    QCOMPARE(pixel(image, 44, 0), speakerColor);
    QCOMPARE(pixel(image, 26, 18), speakerColor);
    QCOMPARE(pixel(image, 44, 18), speakerColor);
    QCOMPARE(pixel(image, 25, 0), beside);
    QCOMPARE(pixel(image, 44, 19), beside);
    QCOMPARE(pixel(image, 25, 19), beside);
}

// Uses texts without descenders, because the test also expects the ink itself to be centred
// vertically. The widths vary from one digit to three, at two font and sprite sizes.
void TestCirclePushButton::textCentred_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QSize>("sprite");

    QTest::newRow("status count 12") << "12" << 35 << QSize(130, 260);
    QTest::newRow("status count 47") << "47" << 35 << QSize(130, 260);
    QTest::newRow("status count 10") << "10" << 35 << QSize(130, 260);
    QTest::newRow("status count 0") << "0" << 35 << QSize(130, 260);
    QTest::newRow("status count 250") << "250" << 35 << QSize(130, 260);
    QTest::newRow("subtest 15.") << "15." << 10 << QSize(45, 90);
    QTest::newRow("subtest 8.") << "8." << 10 << QSize(45, 90);
}

void TestCirclePushButton::textCentred()
{
    QFETCH(QString, text);
    QFETCH(int, pointSize);
    QFETCH(QSize, sprite);

    // Both halves are black, so the white text is the only bright content and the half being shown
    // makes no difference.
    auto button = makeButton(twoHalvesSprite(sprite.width(), sprite.height(), Qt::black, Qt::black), true);
    const QFont font(QStringLiteral("Open Sans"), pointSize, QFont::Bold);
    button->setFont(font);
    button->setText(text);
    const QImage image = render(button.get());
    const QRect ink = inkedRect(image);
    QVERIFY(!ink.isEmpty());

    // The baseline origin: the advance width centred horizontally, the
    // height of the inked glyphs centred vertically.
    const QFontMetrics metrics(font);
    const int w = sprite.width();
    const int h = sprite.height() / 2;
    // The tight rectangle is relative to the baseline origin, so its top is negative for digits.
    // Moving it to the origin gives image coordinates: with a tight height of 26 on a 130-pixel
    // button the baseline is 64 + 13 = 77, and glyphs standing on it fill rows 51 to 76.
    const QRect tight = metrics.tightBoundingRect(text);
    const QPoint origin((w - 1) / 2 - metrics.horizontalAdvance(text) / 2, (h - 1) / 2 + tight.height() / 2);
    const QRect expectedInk = tight.translated(origin);
    // One pixel of tolerance on each edge absorbs antialiasing and the rounding of the integer
    // divisions.
    QVERIFY2(qAbs(ink.left() - expectedInk.left()) <= 1,
        qPrintable(QStringLiteral("left %1, expected %2").arg(ink.left()).arg(expectedInk.left())));
    QVERIFY2(qAbs(ink.right() - expectedInk.right()) <= 1,
        qPrintable(QStringLiteral("right %1, expected %2").arg(ink.right()).arg(expectedInk.right())));
    QVERIFY2(qAbs(ink.top() - expectedInk.top()) <= 1,
        qPrintable(QStringLiteral("top %1, expected %2").arg(ink.top()).arg(expectedInk.top())));
    QVERIFY2(qAbs(ink.bottom() - expectedInk.bottom()) <= 1,
        qPrintable(QStringLiteral("bottom %1, expected %2").arg(ink.bottom()).arg(expectedInk.bottom())));

    // So the inked pixels of digits and full stops, which have no
    // descenders, lie in the middle of the button both ways.
    const QPointF inkMiddle((ink.left() + ink.right()) / 2.0, (ink.top() + ink.bottom()) / 2.0);
    // Integer division as in the origin above: 130 gives 64 rather than 64.5. The allowance of one
    // pixel below takes in that half pixel.
    const QPointF middle((w - 1) / 2, (h - 1) / 2);
    QVERIFY2(qAbs(inkMiddle.x() - middle.x()) <= 1.0 && qAbs(inkMiddle.y() - middle.y()) <= 1.0,
        qPrintable(QStringLiteral("ink middle %1, %2 in a button of %3 x %4")
                       .arg(inkMiddle.x())
                       .arg(inkMiddle.y())
                       .arg(w)
                       .arg(h)));
}

// A pixel size of 0 means that the font keeps its point size. Both units are covered because a
// QFont holds one or the other, and shrinking has to work for either.
void TestCirclePushButton::longTextStaysInsideTheCircle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("thousands, point size") << "2500" << 0;
    QTest::newRow("ten thousand, point size") << "10000" << 0;
    QTest::newRow("thousands, pixel size") << "2500" << 60;
}

// Text too wide for the circle must be drawn smaller, without altering the font set on the button.
void TestCirclePushButton::longTextStaysInsideTheCircle()
{
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    // As the overview's status circles: 35 points, bold, a sprite 130 wide.
    auto button = makeButton(twoHalvesSprite(130, 260, Qt::black, Qt::black), true);
    QFont font(QStringLiteral("Open Sans"), 35, QFont::Bold);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    button->setFont(font);
    button->setText(text);
    // Guards the premise: seven tenths of 130 is 91, so the text must be wider than that at its
    // full size. If it already fitted, the test would pass without any shrinking.
    QVERIFY(QFontMetrics(font).horizontalAdvance(text) > 91);
    const QImage image = render(button.get());
    const QRect ink = inkedRect(image);
    QVERIFY(!ink.isEmpty());
    // Within seven tenths of the circle, and still in its middle.
    QVERIFY2(ink.width() <= 92, qPrintable(QStringLiteral("ink %1 wide").arg(ink.width())));
    // Columns 0 to 129 have their middle at 64.5. The wider tolerance of 3 leaves room for the
    // side bearings of the glyphs, since the ink need not be centred within its advance width.
    QVERIFY2(qAbs((ink.left() + ink.right()) / 2.0 - 64.5) <= 3.0,
        qPrintable(QStringLiteral("ink from %1 to %2").arg(ink.left()).arg(ink.right())));
    // The button's own font stays as set.
    QCOMPARE(button->font().pointSize(), font.pointSize());
    // The unit not in use reads -1 in a QFont, so comparing both sizes also shows that the font
    // has not switched from points to pixels or back.
    QCOMPARE(button->font().pixelSize(), font.pixelSize());
}

// Renders the same button first without and then with a sprite, to show that the picture comes
// from the class's own painting. QFAIL returns at once, so a failure reports the first wrong pixel
// in row order.
void TestCirclePushButton::replacesStylePainting()
{
    // Without sprites nothing but the window background is painted: no
    // bevel, frame or text of the style.
    auto button = makeButton(QPixmap(), false);
    button->resize(60, 30);
    button->setText(QStringLiteral("OK"));
    const QImage image = render(button.get());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (pixel(image, x, y) != windowColor)
                QFAIL(qPrintable(QStringLiteral("painted pixel at %1, %2").arg(x).arg(y)));
        }
    }

    // With a transparent sprite the corners stay background too.
    button->setBackGroundBitmap(circleSprite(130, 260, 100, upperColor, lowerColor));
    // Setting the sprite has also resized the button from 60 x 30 to 130 x 130, so (129, 129) is
    // now its last corner.
    const QImage circle = render(button.get());
    QCOMPARE(pixel(circle, 0, 0), windowColor);
    QCOMPARE(pixel(circle, 129, 129), windowColor);
    QCOMPARE(pixel(circle, 65, 65), upperColor);
}

void TestCirclePushButton::circlesInARowFormOneLine()
{
    // Five status circles side by side with no spacing, as on the overview:
    // the bars of neighbours join into one line through the centres.
    QWidget row;
    // The circles get no palette of their own. Their transparent areas are therefore expected to
    // show the white set on the row.
    QPalette palette = row.palette();
    palette.setColor(QPalette::Window, windowColor);
    row.setPalette(palette);
    auto* layout = new QHBoxLayout(&row);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    const QList<QColor> colours{ QColor(119, 38, 163), QColor(168, 34, 27), QColor(237, 188, 38), QColor(58, 135, 10),
        QColor(28, 72, 219) };
    QList<SPUCirclePushButton*> circles;
    for (int i = 0; i < colours.size(); ++i) {
        auto* circle = new SPUCirclePushButton(&row);
        circle->setCheckable(true);
        // The darker lower half makes the checked circle distinguishable from the unchecked ones.
        circle->setBackGroundBitmap(circleSprite(130, 260, 100, colours.at(i), colours.at(i).darker()));
        // The first circle gets no left bar and the last no right bar, so the line has no loose
        // ends outside the row.
        circle->setLeftLine(i > 0);
        circle->setRightLine(i < colours.size() - 1);
        layout->addWidget(circle);
        circles << circle;
    }
    // Checks one circle in the middle, which also shows that the line passes through it unchanged.
    circles.at(2)->setCheckedState(true);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // The layout must go by the fixed size, not the wider hint: five times 130 is 650, whereas
    // hints of 195 would give 975.
    QCOMPARE(row.size(), QSize(650, 130));
    for (int i = 0; i < circles.size(); ++i) {
        QCOMPARE(circles.at(i)->size(), QSize(130, 130));
        QCOMPARE(circles.at(i)->x(), i * 130);
    }

    const QImage image = render(&row);
    // The line runs from the centre of the first circle to the centre of the
    // last one, through every joint, and not beyond.
    for (int x = 65; x < 4 * 130 + 65; ++x) {
        // Column 120 has remainder 120 and lies in the gap after the first circle, so it is
        // tested; column 150 has remainder 20 and is skipped as part of the second circle. Each
        // joint is thus checked from 15 columns before it to 15 columns after.
        const bool onCircle = (x % 130) >= 15 && (x % 130) < 115;
        if (onCircle)
            continue;
        QCOMPARE(pixel(image, x, 60), barGrey);
        QCOMPARE(pixel(image, x, 69), barGrey);
        QCOMPARE(pixel(image, x, 59), windowColor);
        QCOMPARE(pixel(image, x, 70), windowColor);
    }
    // Column 5 is the outer margin of the first circle and column 645 that of the last, where no
    // bar is switched on.
    QCOMPARE(pixel(image, 5, 65), windowColor);
    QCOMPARE(pixel(image, 645, 65), windowColor);
    // The checked circle shows the lower half of its sprite.
    QCOMPARE(pixel(image, 2 * 130 + 65, 65), QColor(colours.at(2).darker().rgb()));
    QCOMPARE(pixel(image, 1 * 130 + 65, 65), colours.at(1));
}

KORVAN_TEST_MAIN(TestCirclePushButton)
#include "tst_circlepushbutton.moc"
