/*
 * Drives a clickable label with simulated key and mouse events inside a small window that records
 * what its children pass on. The window and two focusable labels are built anew before each row
 * and deleted after it, so the counts start at zero. Keys must stop at the label, with Enter,
 * Return and Space giving one click, while a mouse press clicks and still reaches the window. The
 * last test compares pictures of the label with and without focus to find the focus frame.
 */
#include "KorvanTestMain.h"
#include "SPUClickableLabel.h"

#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A window that records the keys and mouse presses that reach it from its
// children.
class Host : public QWidget
{
public:
    QList<int> keys;
    int mousePresses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // An event that a child ignores is offered to its parent by Qt, so an entry here means
        // that the label let the key through.
        keys.append(event->key());
        QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        ++mousePresses;
        QWidget::mousePressEvent(event);
    }
};

} // namespace

class TestClickableLabel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void mouseButtons_data();
    void mouseButtons();
    void focusFrame();

private:
    // Owns the layout and both labels as their parent, so deleting it in cleanup is enough; the
    // other two pointers are valid only between init and cleanup.
    Host* m_host = nullptr;
    SPUClickableLabel* m_label = nullptr;
    QLabel* m_other = nullptr;
};

void TestClickableLabel::init()
{
    m_host = new Host;
    auto* layout = new QVBoxLayout(m_host);
    m_label = new SPUClickableLabel(m_host);
    m_label->setText(QStringLiteral("Korvan"));
    m_label->setFocusPolicy(Qt::StrongFocus);
    m_label->setMinimumSize(120, 40);
    layout->addWidget(m_label);
    // Something else to take the focus away from the label.
    m_other = new QLabel(QStringLiteral("jiný"), m_host);
    m_other->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_other);
    m_host->show();
    m_host->activateWindow();
    // A widget gets keyboard focus only in an active window, and the tests wait on hasFocus.
    QVERIFY(QTest::qWaitForWindowActive(m_host));
}

void TestClickableLabel::cleanup()
{
    delete m_host;
    m_host = nullptr;
}

void TestClickableLabel::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicks");

    QTest::newRow("Enter (keypad)") << int(Qt::Key_Enter) << 1;
    QTest::newRow("Return") << int(Qt::Key_Return) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << 1;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
    QTest::newRow("letter") << int(Qt::Key_A) << 0;
    QTest::newRow("digit") << int(Qt::Key_5) << 0;
    QTest::newRow("arrow") << int(Qt::Key_Down) << 0;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0;
}

void TestClickableLabel::keys()
{
    QFETCH(int, key);
    QFETCH(int, clicks);

    m_label->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_label->hasFocus());
    QSignalSpy spy(m_label, &SPUClickableLabel::clicked);

    QTest::keyClick(m_label, Qt::Key(key));
    QCOMPARE(spy.count(), clicks);
    // Every key ends at the label, none travels on to the window.
    QVERIFY2(m_host->keys.isEmpty(), "a key press went past the label");
    QVERIFY(m_label->hasFocus());
}

void TestClickableLabel::mouseButtons_data()
{
    QTest::addColumn<int>("button");

    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestClickableLabel::mouseButtons()
{
    QFETCH(int, button);

    QSignalSpy spy(m_label, &SPUClickableLabel::clicked);
    // The press alone already has to emit clicked, with any of the three buttons.
    QTest::mousePress(m_label, Qt::MouseButton(button), Qt::NoModifier, m_label->rect().center());
    QCOMPARE(spy.count(), 1);
    // The release is not a second click.
    QTest::mouseRelease(m_label, Qt::MouseButton(button), Qt::NoModifier, m_label->rect().center());
    QCOMPARE(spy.count(), 1);
    // The press is not consumed: the window sees it as well.
    QCOMPARE(m_host->mousePresses, 1);
}

void TestClickableLabel::focusFrame()
{
    // Reach the label by keyboard, the way a user does; some styles draw the
    // focus frame only after keyboard navigation.
    m_other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_other->hasFocus());
    QTest::keyClick(m_host, Qt::Key_Tab);
    if (!m_label->hasFocus())
        QTest::keyClick(m_host, Qt::Key_Tab);
    QTRY_VERIFY(m_label->hasFocus());
    const QImage focused = m_label->grab().toImage();

    m_other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!m_label->hasFocus());
    const QImage unfocused = m_label->grab().toImage();

    // The loop below reads both images with the size of the focused one, so the sizes must agree
    // first.
    QCOMPARE(focused.size(), unfocused.size());
    QVERIFY2(focused != unfocused, "the focused label looks like the unfocused one");

    // The frame goes round the whole label.
    QRect changed;
    // Joins the differing pixels into one bounding rectangle; it tells how far the change reaches,
    // not that the line is unbroken.
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) != unfocused.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    const QRect whole(QPoint(0, 0), focused.size());
    // Allows the frame to sit up to two pixels inside the edge. In a 120 by 40 label, a change at
    // 2,2 of 116 by 36 grows to 0,0 of 120 by 40 and passes; one at 3,3 of 114 by 34 does not.
    QVERIFY2(changed.adjusted(-2, -2, 2, 2).contains(whole),
        qPrintable(QStringLiteral("frame drawn at %1,%2 %3x%4")
                       .arg(changed.x())
                       .arg(changed.y())
                       .arg(changed.width())
                       .arg(changed.height())));
}

KORVAN_TEST_MAIN(TestClickableLabel)
#include "tst_clickablelabel.moc"
