// The timer correction dialog: its form, the mm:ss field with its 59:59
// limit, and that accepting an unchanged field keeps an hour-long value.

#include "KorvanTestMain.h"
#include "SpuTimerDialog.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

// Each test builds its own SpuTimerDialog, so no value or result carries over from one row to the
// next.
class TestTimerDialog : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void shownAndReturned_data();
    void shownAndReturned();
    void editedField_data();
    void editedField();
    void fieldStopsAtTheLimit();
    void buttonsAcceptAndReject();

private:
    // Looks the edit up by its object name, so renaming it in the form breaks every test that uses
    // the field. The result is null when no such child exists; form() checks for that, while the
    // other tests use the pointer directly.
    static QTimeEdit* field(SpuTimerDialog& dialog) { return dialog.findChild<QTimeEdit*>("timeEdit"); }
};

void TestTimerDialog::form()
{
    SpuTimerDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog.size(), QSize(246, 78));
    QVERIFY(dialog.findChild<QLayout*>("verticalLayout"));
    QTimeEdit* edit = field(dialog);
    QVERIFY(edit);
    QCOMPARE(edit->displayFormat(), QStringLiteral("mm:ss"));
    // The minutes have to be the current section at the start, so that typing begins there.
    QCOMPARE(edit->currentSection(), QDateTimeEdit::MinuteSection);
    auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
    QVERIFY(box);
    QCOMPARE(box->orientation(), Qt::Horizontal);
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    dialog.setIndex(3);
    QCOMPARE(dialog.index(), 3);
}

void TestTimerDialog::shownAndReturned_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("accepted");
    QTest::newRow("zero") << 0.0 << "00:00" << 0.0;
    QTest::newRow("seconds") << 42.0 << "00:42" << 42.0;
    QTest::newRow("fraction dropped") << 125.7 << "02:05" << 125.0;
    QTest::newRow("limit") << 3599.0 << "59:59" << 3599.0;
    // 3600 s is 60:00, and its minutes within the hour are 0, so the field reads 00:00. The
    // accepted value must still be 3600, which the shown text alone cannot give.
    QTest::newRow("an hour") << 3600.0 << "00:00" << 3600.0;
    QTest::newRow("over an hour") << 3725.0 << "02:05" << 3725.0;
    // 90061 s is 25 h 1 min 1 s; whole hours are left out, which leaves 01:01.
    QTest::newRow("over a day") << 90061.0 << "01:01" << 90061.0;
    // A negative value is shown as zero and also comes back as zero, unlike the hour-long values,
    // which survive unshown.
    QTest::newRow("negative") << -5.0 << "00:00" << 0.0;
}

// The field shows minutes and seconds only; accepting what it shows keeps
// the stored value whole.
void TestTimerDialog::shownAndReturned()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(double, accepted);
    SpuTimerDialog dialog;
    dialog.setValue(value);
    QCOMPARE(field(dialog)->text(), shown);
    QCOMPARE(dialog.value(), accepted);
    // The second read checks that value() has no side effect: asking again gives the same answer.
    QCOMPARE(dialog.value(), accepted);
}

void TestTimerDialog::editedField_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("accepted");
    QTest::newRow("shorter") << 125.0 << "01:30" << 90.0;
    QTest::newRow("longer") << 30.0 << "12:00" << 720.0;
    // 3725 s is shown as 02:05. Once the field is changed to 03:00 the hidden hour is gone: the
    // result is 180, not 3600 + 180.
    QTest::newRow("hour value corrected") << 3725.0 << "03:00" << 180.0;
    QTest::newRow("to zero") << 65.0 << "00:00" << 0.0;
}

// A changed field is the new value: minutes × 60 + seconds.
void TestTimerDialog::editedField()
{
    QFETCH(double, value);
    QFETCH(QString, typed);
    QFETCH(double, accepted);
    SpuTimerDialog dialog;
    dialog.setValue(value);
    dialog.show();
    // The keys are sent only after the window is exposed, so the edit can take the focus first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTimeEdit* edit = field(dialog);
    edit->setFocus();
    // Minutes first, then the seconds section, as an examiner types them.
    edit->setSelectedSection(QDateTimeEdit::MinuteSection);
    QTest::keyClicks(edit, typed.left(2));
    edit->setSelectedSection(QDateTimeEdit::SecondSection);
    // mid(3, 2) skips the colon: "12:00" is typed as "12" and then "00".
    QTest::keyClicks(edit, typed.mid(3, 2));
    QCOMPARE(edit->text(), typed);
    QCOMPARE(dialog.value(), accepted);
}

// Stepping the minutes up at 59:59 stays at 59:59.
void TestTimerDialog::fieldStopsAtTheLimit()
{
    SpuTimerDialog dialog;
    dialog.setValue(3599);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTimeEdit* edit = field(dialog);
    edit->setFocus();
    edit->setCurrentSection(QDateTimeEdit::MinuteSection);
    QTest::keyClick(edit, Qt::Key_Up);
    // Up steps by one and Page Up by ten; from 59 minutes neither may pass the limit or wrap to
    // 00.
    QTest::keyClick(edit, Qt::Key_PageUp);
    QCOMPARE(edit->text(), QStringLiteral("59:59"));
    edit->setCurrentSection(QDateTimeEdit::SecondSection);
    // At 59 seconds a step must neither wrap to 00 nor carry into the minutes.
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("59:59"));
    QCOMPARE(dialog.value(), 3599.0);
}

void TestTimerDialog::buttonsAcceptAndReject()
{
    for (const auto button : { QDialogButtonBox::Ok, QDialogButtonBox::Cancel }) {
        SpuTimerDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>("buttonBox")->button(button), Qt::LeftButton);
        QCOMPARE(dialog.result(), button == QDialogButtonBox::Ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // A dialog that was never answered also has the result Rejected, so for Cancel it is this
        // check that proves the click closed it.
        QVERIFY(!dialog.isVisible());
    }
}

KORVAN_TEST_MAIN(TestTimerDialog)
#include "tst_timerdialog.moc"
