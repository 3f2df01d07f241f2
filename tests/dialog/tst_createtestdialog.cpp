/*
 * Drives the dialog that creates or edits a test record with simulated keys and mouse presses,
 * then checks its widgets, the records in the test manager and the JSON files in the tests folder.
 * Form opens the dialog, in create mode without a record or in modify mode with one from
 * addStoredTest(), and collects its child widgets. Tests built on Form check complete() first,
 * call showActive() before anything that needs focus or visibility, and compare the outcome in
 * memory and through onDisk(). The examiner, the player and the test manager are shared, so
 * cleanup() resets the latter two between tests.
 */
#include "KorvanTestMain.h"
#include "ModalAnswerer.h"
#include "SPUApplication.h"
#include "SPUColors.h"
#include "SPUCreateTestDlg.h"
#include "SPUDateEdit.h"
#include "SPUDateTimeEdit.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUUtilities.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextEdit>

#include <memory>

namespace {

// Dates carry a real offset from UTC in these tests (one hour east in winter).
const bool timeZoneSet = qputenv("TZ", "Europe/Prague");

// Local time, so it must be defined after the TZ variable is set; within one source file such
// constants are initialised from top to bottom. 5 March lies before the change to summer time,
// which makes 9:30 here equal to 8:30 UTC.
const QDateTime administration(QDate(2024, 3, 5), QTime(9, 30));

// The dialog and its parts, found by their object names.
struct Form
{
    // Owns the dialog and, through Qt's parent relation, the widgets below. The raw pointers own
    // nothing and are dangling once the dialog is gone.
    std::unique_ptr<SPUCreateTestDlg> dialog;
    QLineEdit* name = nullptr;
    SPUDateEdit* birthDate = nullptr;
    QLineEdit* emptyBirthDate = nullptr;
    QRadioButton* male = nullptr;
    QRadioButton* female = nullptr;
    QRadioButton* spuYes = nullptr;
    QRadioButton* spuNo = nullptr;
    QRadioButton* spuUnknown = nullptr;
    QRadioButton* basic = nullptr;
    QRadioButton* repeated = nullptr;
    QRadioButton* trialNo = nullptr;
    QRadioButton* trialYes = nullptr;
    SPUDateTimeEdit* administration = nullptr;
    QTextEdit* note = nullptr;
    QPushButton* play = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* create = nullptr;
    QPushButton* clearBirthDate = nullptr;
    QButtonGroup* sexGroup = nullptr;
    QButtonGroup* spuGroup = nullptr;
    QButtonGroup* variantGroup = nullptr;
    QButtonGroup* trialGroup = nullptr;
    QHBoxLayout* buttonRow = nullptr;

    // A null test opens the dialog in create mode, a stored one in modify mode. findChild() gives
    // null for a name that does not exist, so the pointers may be used only after complete() has
    // returned true.
    explicit Form(SPUTest* test = nullptr)
        : dialog(new SPUCreateTestDlg(nullptr, test))
    {
        QDialog* d = dialog.get();
        name = d->findChild<QLineEdit*>(QStringLiteral("lineEditName"));
        birthDate = d->findChild<SPUDateEdit*>(QStringLiteral("dateEditDateOfBirth"));
        emptyBirthDate = d->findChild<QLineEdit*>(QStringLiteral("emptyDateOfBirth"));
        male = d->findChild<QRadioButton*>(QStringLiteral("radioButtonSex1"));
        female = d->findChild<QRadioButton*>(QStringLiteral("radioButtonSex2"));
        spuYes = d->findChild<QRadioButton*>(QStringLiteral("radioButtonSPU1"));
        spuNo = d->findChild<QRadioButton*>(QStringLiteral("radioButtonSPU2"));
        spuUnknown = d->findChild<QRadioButton*>(QStringLiteral("radioButtonSPU3"));
        basic = d->findChild<QRadioButton*>(QStringLiteral("radioButtonVariant1"));
        repeated = d->findChild<QRadioButton*>(QStringLiteral("radioButtonVariant2"));
        trialNo = d->findChild<QRadioButton*>(QStringLiteral("radioButtonTrialNo"));
        trialYes = d->findChild<QRadioButton*>(QStringLiteral("radioButtonTrialYes"));
        // Inside Form this name means the editor and hides the file's date constant of the same
        // name. In the test methods the plain name is the constant and form.administration the
        // editor.
        this->administration = d->findChild<SPUDateTimeEdit*>(QStringLiteral("dateTimeEditAdministration"));
        note = d->findChild<QTextEdit*>(QStringLiteral("textEditNote"));
        play = d->findChild<QPushButton*>(QStringLiteral("pushButtonPlaySound"));
        cancel = d->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"));
        create = d->findChild<QPushButton*>(QStringLiteral("pushButtonCreate"));
        clearBirthDate = d->findChild<QPushButton*>(QStringLiteral("pushButtonClearDateOfBirth"));
        sexGroup = d->findChild<QButtonGroup*>(QStringLiteral("buttonGroupSex"));
        spuGroup = d->findChild<QButtonGroup*>(QStringLiteral("buttonGroupSPU"));
        variantGroup = d->findChild<QButtonGroup*>(QStringLiteral("buttonGroupVariant"));
        trialGroup = d->findChild<QButtonGroup*>(QStringLiteral("buttonGroupTrial"));
        buttonRow = d->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout_5"));
    }

    // Turns a renamed or missing widget into one failed check at the start of a test instead of a
    // crash on a null pointer later. A widget added to Form has to be added here too.
    bool complete() const
    {
        return name && birthDate && emptyBirthDate && male && female && spuYes && spuNo && spuUnknown && basic
            && repeated && trialNo && trialYes && administration && note && play && cancel && create && clearBirthDate
            && sexGroup && spuGroup && variantGroup && trialGroup && buttonRow;
    }

    // Shown and active, so that focus changes reach the dialog.
    bool showActive()
    {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            return false;
        dialog->activateWindow();
        return QTest::qWaitForWindowActive(dialog.get());
    }

    // Sends both halves of a click. The dialog's own buttons act on the press, so the release can
    // arrive when the dialog is already hidden; tests that look at the state in between send the
    // two events themselves.
    void press(QAbstractButton* button)
    {
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
    }
};

// Types `text` into `widget` key by key, like QTest::keyClicks, but also
// letters outside ASCII.
void typeText(QWidget* widget, const QString& text)
{
    // Goes through the string one UTF-16 unit at a time, which is enough for the Czech letters
    // used here. A line break is not typed this way; the tests press Return for it.
    for (const QChar c : text) {
        // Qt's key codes for letters are those of the capitals, while the text of the event keeps
        // the case. For "ř" (U+0159) the key is U+0158 and the inserted text is still "ř".
        const int key = c.isLetterOrNumber() ? c.toUpper().unicode() : c.unicode();
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), QString(c), Qt::NoModifier);
    }
}

// The mark has to be present in all three colour groups, or it would vanish when the window loses
// focus or the editor is disabled.
bool isRed(const QWidget* widget)
{
    // One group in another colour is enough to answer false.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        if (widget->palette().color(group, QPalette::Text) != SPUColors::red())
            return false;
    }
    return true;
}

// Stricter than the opposite of isRed(): Qt sets WA_SetPalette when a widget gets a palette of its
// own, so an editor painted back to black by hand still fails. The dialog has to drop its palette
// altogether, which lets the editor follow the application's colours again.
bool hasDefaultPalette(const QWidget* widget)
{
    return !widget->testAttribute(Qt::WA_SetPalette) && widget->palette().color(QPalette::Text) != SPUColors::red();
}

// Each record has a folder of its own, named by its guid, with the data in test.json.
QString testFile(const QString& guid)
{
    return spuApp->testsPath() + QLatin1Char('/') + guid + QStringLiteral("/test.json");
}

// Reads the file anew on each call, so it shows what was really written and not what the record
// holds in memory. A file that cannot be opened or parsed gives an empty object, whose lookups
// yield 0, false or an empty string instead of an error.
QJsonObject onDisk(const QString& guid)
{
    QFile file(testFile(guid));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

SPUTestManager* store()
{
    return spuApp->testManager();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, initTestCase() once before the
// others and cleanup() after each test function and each data row. A slot ending in _data is not a
// test; it fills the table for the slot of the same name, which reads its row with QFETCH by
// column name and exact type.
class TestCreateTestDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void dateEditorsReportEnterAfterTheirOwnHandling_data();
    void dateEditorsReportEnterAfterTheirOwnHandling();

    void createModeDefaults();
    void tabOrderFollowsTheRows();
    void nameEnablesCreate();
    void birthYearWindow_data();
    void birthYearWindow();
    void focusingEmptyBirthDateRevealsEditor_data();
    void focusingEmptyBirthDateRevealsEditor();
    void enterAcceptsOnlyWhenEnabled_data();
    void enterAcceptsOnlyWhenEnabled();
    void acceptCreatesTest_data();
    void acceptCreatesTest();
    void rejectWritesNothing_data();
    void rejectWritesNothing();
    void modalRunFromOverview();
    void finishRunsOnce();

    void modifyModeFillsForm_data();
    void modifyModeFillsForm();
    void modifySavesChanges_data();
    void modifySavesChanges();
    void closedTestIsReadOnly_data();
    void closedTestIsReadOnly();
    void clearingTheBirthDate_data();
    void clearingTheBirthDate();
    void storedBirthDateOutsideTheWindowIsRed();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();

    void soundButtonFollowsPlayer();
    void cancelStopsSound();

private:
    SPUTest* addStoredTest(int status, const QDate& birthDate);

    // Set once in initTestCase(); stored records are built with it, and acceptCreatesTest()
    // expects it as the examiner of a new record.
    SPUProbator* m_examiner = nullptr;
};

// Checks what the other tests lean on. If one of these checks fails, Qt Test skips the test
// functions, so a missing precondition shows up once and not as many unrelated failures.
void TestCreateTestDialog::initTestCase()
{
    QVERIFY(timeZoneSet);
    // 3600 seconds are the one hour between UTC and Prague in winter. Where the system does not
    // know the zone the offset would differ, and the comparisons with "+01:00" further down would
    // fail without a clear cause.
    QCOMPARE(withUtcOffset(administration).offsetFromUtc(), 3600);
    m_examiner = SPUProbator::signIn(QStringLiteral("Eva Zkoušející"), QStringLiteral("heslo"));
    QVERIFY(m_examiner);
    // Has to happen before a dialog accepts, since the new record is expected to carry this
    // examiner.
    spuApp->setProbator(m_examiner);
    // The sound tests play this file from the folder of the test program, so it must be deployed
    // there.
    QVERIFY(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/soundcheck.mp3")));
}

// Runs after failed tests as well, so a sound left playing or a record left behind does not reach
// the next one. Many tests compare the number of records with 0 or 1 and depend on starting from
// an empty store.
void TestCreateTestDialog::cleanup()
{
    spuApp->mediaPlayer()->stop();
    store()->clearTests();
    // Removes the tests folder itself along with the records in it, so the next record that is
    // written needs the folder created again.
    QDir(spuApp->testsPath()).removeRecursively();
}

// Gives modify mode something to open: a filled record that is already in the test manager and on
// disk when this returns. The caller chooses the status, which decides whether the dialog allows
// editing (1 and 2) or not (3 and 4). The returned pointer is the object the manager lists, so
// tests can read the saved values straight from it.
SPUTest* TestCreateTestDialog::addStoredTest(int status, const QDate& birthDate)
{
    auto* test = new SPUTest(m_examiner, nullptr);
    test->setName(QStringLiteral("Šimon Malý"));
    // Holds tags, an ampersand and a line break on purpose: the dialog must show and save the note
    // as plain text, and any treatment as HTML would change it.
    test->setNote(QStringLiteral("<b>Pozor</b>, ráno unavený.\nDruhý řádek & spol."));
    test->setSpu(1);
    // Female, so that modifySavesChanges() makes a real change when it presses the button for
    // male.
    test->setSex(1);
    test->setVariant(1);
    test->setTrial(true);
    test->setStatus(status);
    // Stored with a fixed offset, the form in which a record made by the dialog keeps its time
    // too.
    test->setDateCreated(withUtcOffset(administration));
    // An invalid date leaves the setter uncalled, which is how a record without a birth date is
    // made. The setter gets the date as Qt::TextDate text, whereas the JSON file is expected to
    // hold it in ISO form.
    if (birthDate.isValid())
        test->setBirthDate(birthDate.toString(Qt::TextDate));
    store()->addTest(test);
    return test;
}

void TestCreateTestDialog::dateEditorsReportEnterAfterTheirOwnHandling_data()
{
    // Chooses which of the two editor classes the row builds; both must behave alike.
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("reported");
    QTest::newRow("date, Return") << false << int(Qt::Key_Return) << true;
    QTest::newRow("date, keypad Enter") << false << int(Qt::Key_Enter) << true;
    QTest::newRow("date, Tab") << false << int(Qt::Key_Tab) << false;
    QTest::newRow("date and time, Return") << true << int(Qt::Key_Return) << true;
    QTest::newRow("date and time, keypad Enter") << true << int(Qt::Key_Enter) << true;
    QTest::newRow("date and time, Escape") << true << int(Qt::Key_Escape) << false;
}

// Proves the order inside the key handling by reading the date from within the signal. If
// returnPressed came before the editor had taken over the typed text, the slot would see 2010 and
// not 2003, and a dialog accepting on that signal would save the old date.
void TestCreateTestDialog::dateEditorsReportEnterAfterTheirOwnHandling()
{
    QFETCH(bool, withTime);
    QFETCH(int, key);
    QFETCH(bool, reported);

    std::unique_ptr<QDateTimeEdit> editor;
    if (withTime)
        editor.reset(new SPUDateTimeEdit());
    else
        editor.reset(new SPUDateEdit());
    // With the year as the only section, selecting all and typing four digits replaces the whole
    // text.
    editor->setDisplayFormat(QStringLiteral("yyyy"));
    editor->setDate(QDate(2010, 6, 15));
    // Without keyboard tracking the typed year becomes the value only when the
    // editor's own key handling interprets the text, as it does on Enter.
    editor->setKeyboardTracking(false);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));

    int yearWhenReported = 0;
    int reports = 0;
    // Runs while keyClick() is still sending the key, as the connection is direct; both counters
    // are therefore up to date on the next line after it.
    auto record = [&] {
        ++reports;
        yearWhenReported = editor->date().year();
    };
    // QDateTimeEdit has no returnPressed signal, so the pointer is cast back to the class that was
    // created above. The cast must follow the same withTime choice.
    if (withTime)
        connect(static_cast<SPUDateTimeEdit*>(editor.get()), &SPUDateTimeEdit::returnPressed, editor.get(), record);
    else
        connect(static_cast<SPUDateEdit*>(editor.get()), &SPUDateEdit::returnPressed, editor.get(), record);

    editor->selectAll();
    QTest::keyClicks(editor.get(), QStringLiteral("2003"));
    // The text already reads 2003 but the value is still 2010, so a later 2003 can come only from
    // the key press.
    QCOMPARE(editor->date().year(), 2010);
    QTest::keyClick(editor.get(), Qt::Key(key));
    // Exactly one report for either Enter key: a second one would make a listening dialog act
    // twice. Tab and Escape must give none.
    QCOMPARE(reports, reported ? 1 : 0);
    if (reported)
        QCOMPARE(yearWhenReported, 2003);
}

// Checks a fresh dialog in two parts: properties that hold before it is shown, then visibility and
// focus, which mean something only once the window is up.
void TestCreateTestDialog::createModeDefaults()
{
    Form form;
    QVERIFY(form.complete());
    SPUCreateTestDlg* dialog = form.dialog.get();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Nový test"));
    QCOMPARE(dialog->size(), QSize(445, 425));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    auto* formLayout = dialog->findChild<QFormLayout*>(QStringLiteral("formLayout"));
    QVERIFY(formLayout);
    QCOMPARE(formLayout->fieldGrowthPolicy(), QFormLayout::ExpandingFieldsGrow);

    QCOMPARE(form.create->text(), QStringLiteral("Založit"));
    // There is no name yet, and the name is what enables this button.
    QVERIFY(!form.create->isEnabled());
    QCOMPARE(form.cancel->text(), QStringLiteral("Storno"));
    for (QPushButton* button : { form.cancel, form.create }) {
        QCOMPARE(button->minimumWidth(), 150);
        QCOMPARE(button->maximumWidth(), 150);
    }
    // In a QDialog an autoDefault button can be triggered by Return pressed in another field. With
    // it off, the dialog alone decides what Return does.
    for (QPushButton* button : { form.cancel, form.create, form.play })
        QVERIFY(!button->autoDefault());
    QCOMPARE(form.play->text(), QStringLiteral("Přehrát"));
    QVERIFY(form.play->isCheckable());
    QVERIFY(!form.play->isChecked());

    QCOMPARE(form.name->maxLength(), 100);
    QVERIFY(form.name->text().isEmpty());
    QCOMPARE(form.note->maximumHeight(), 100);
    QVERIFY(form.note->tabChangesFocus());
    QCOMPARE(form.birthDate->displayFormat(), QStringLiteral("d. M. yyyy"));
    QCOMPARE(form.administration->displayFormat(), QStringLiteral("d. M. yyyy, H.mm"));
    // The hidden editor already holds a date 18 years back. It is only a starting point for the
    // user and is not saved while it stays untouched.
    QCOMPARE(form.birthDate->date(), QDate::currentDate().addYears(-18));
    // The editor took the time when the dialog was built, a little before this line, so up to two
    // minutes of difference are accepted in either direction.
    QVERIFY(qAbs(form.administration->dateTime().secsTo(QDateTime::currentDateTime())) < 120);

    // isVisible() is false for a child of a window that is not shown, so the visibility checks
    // have to come after this.
    QVERIFY(form.showActive());
    QVERIFY(!form.birthDate->isVisible());
    QVERIFY(form.emptyBirthDate->isVisible());
    QVERIFY(form.emptyBirthDate->text().isEmpty());
    QCOMPARE(form.emptyBirthDate->minimumWidth(), 88);
    QCOMPARE(form.name->hasFocus(), true);

    // Initial choices and the ids the record is written from.
    QCOMPARE(form.sexGroup->checkedId(), -1);
    QVERIFY(!form.male->isChecked() && !form.female->isChecked());
    QVERIFY(form.spuUnknown->isChecked());
    QVERIFY(form.basic->isChecked());
    QVERIFY(form.trialNo->isChecked());
    QVERIFY(form.basic->isEnabled() && form.repeated->isEnabled());
    // The ids are numbers that end up in the record, so changing one changes the meaning of stored
    // data. QButtonGroup hands out negative ids by itself, which means these must have been
    // assigned explicitly.
    const QList<QPair<QAbstractButton*, int>> ids{ { form.male, 0 }, { form.female, 1 }, { form.spuYes, 0 },
        { form.spuNo, 1 }, { form.spuUnknown, 2 }, { form.basic, 0 }, { form.repeated, 1 }, { form.trialNo, 0 },
        { form.trialYes, 1 } };
    for (const auto& id : ids)
        QCOMPARE(id.first->group()->id(id.first), id.second);
    QCOMPARE(form.male->text(), QStringLiteral("Muž"));
    QCOMPARE(form.female->text(), QStringLiteral("Žena"));
    QCOMPARE(form.spuUnknown->text(), QStringLiteral("Není známo"));
    QCOMPARE(form.repeated->text(), QStringLiteral("Opakovaná"));

    // The sex choice is exclusive once made.
    form.press(form.male);
    form.press(form.female);
    QVERIFY(!form.male->isChecked());
    QCOMPARE(form.sexGroup->checkedId(), 1);
}

// Walks the focus chain from the name field and keeps the widgets of interest in the order they
// appear. The chain also contains hidden widgets, so the birth date editor and its clear button
// are covered although neither is on screen.
void TestCreateTestDialog::tabOrderFollowsTheRows()
{
    Form form;
    QVERIFY(form.complete());
    const QStringList expected{ QStringLiteral("lineEditName"), QStringLiteral("dateEditDateOfBirth"),
        QStringLiteral("emptyDateOfBirth"), QStringLiteral("pushButtonClearDateOfBirth"),
        QStringLiteral("radioButtonSex1"), QStringLiteral("radioButtonSex2"), QStringLiteral("radioButtonSPU1"),
        QStringLiteral("radioButtonSPU2"), QStringLiteral("radioButtonSPU3"), QStringLiteral("radioButtonVariant1"),
        QStringLiteral("radioButtonVariant2"), QStringLiteral("radioButtonTrialNo"),
        QStringLiteral("radioButtonTrialYes"), QStringLiteral("dateTimeEditAdministration"),
        QStringLiteral("textEditNote"), QStringLiteral("pushButtonPlaySound"), QStringLiteral("pushButtonCancel"),
        QStringLiteral("pushButtonCreate") };
    QStringList order;
    QWidget* widget = form.name;
    // The chain is a ring, so the walk ends when it is back at the name. Inner parts of composite
    // widgets are in it as well; they are not in the expected list and are passed over.
    do {
        if (expected.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != form.name);
    QCOMPARE(order, expected);

    // Tab in the note moves on instead of inserting a tab.
    QVERIFY(form.showActive());
    form.note->setFocus();
    // Focus may arrive only after events have been processed, hence the waiting form of the check
    // here and elsewhere.
    QTRY_VERIFY(form.note->hasFocus());
    QTest::keyClick(form.note, Qt::Key_Tab);
    QTRY_VERIFY(form.play->hasFocus());
    QVERIFY(form.note->toPlainText().isEmpty());
}

// Follows the button through each change of the name. After "Jan" and two Backspaces one letter is
// left and the button stays on; the third Backspace empties the field and turns it off.
void TestCreateTestDialog::nameEnablesCreate()
{
    Form form;
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    QTest::keyClicks(form.name, QStringLiteral("Jan"));
    QVERIFY(form.create->isEnabled());
    QTest::keyClick(form.name, Qt::Key_Backspace);
    QTest::keyClick(form.name, Qt::Key_Backspace);
    QVERIFY(form.create->isEnabled());
    QTest::keyClick(form.name, Qt::Key_Backspace);
    QVERIFY(form.name->text().isEmpty());
    QVERIFY(!form.create->isEnabled());

    // A name of spaces is no name, as at the sign-in; Return does not accept it.
    QTest::keyClicks(form.name, QStringLiteral("   "));
    QVERIFY(!form.create->isEnabled());
    QTest::keyClick(form.name, Qt::Key_Return);
    QVERIFY(form.dialog->isVisible());
    // Spaces in front do no harm: the name is now three spaces and a letter, which counts as a
    // name.
    QTest::keyClicks(form.name, QStringLiteral("J"));
    QVERIFY(form.create->isEnabled());
    QTest::keyClicks(form.name, QStringLiteral("J"));
    QVERIFY(form.create->isEnabled());

    // Only a hundred characters fit.
    form.name->clear();
    // 120 characters are typed and the last 20 are dropped by the field's limit, with no error.
    QTest::keyClicks(form.name, QString(120, QLatin1Char('x')));
    QCOMPARE(form.name->text().size(), 100);
}

// Works from today's date so that the rows stay valid on any day. The window runs from 100 years
// to 3 years ago with both ends included, and the rows sit exactly on each limit and one day
// beyond it.
void TestCreateTestDialog::birthYearWindow_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("allowed");
    const QDate today = QDate::currentDate();
    for (bool shown : { true, false }) {
        const char* where = shown ? "shown" : "hidden";
        // A hidden editor stands for a birth date that is not entered, which
        // is never refused.
        QTest::addRow("3 years ago today, %s", where) << today.addYears(-3) << shown << true;
        QTest::addRow("100 years ago today, %s", where) << today.addYears(-100) << shown << true;
        QTest::addRow("a school child, %s", where) << today.addYears(-8).addDays(-40) << shown << true;
        // Refused while the editor is shown, accepted while it is hidden: with shown true the last
        // column is false, with shown false it is true.
        QTest::addRow("3 years ago tomorrow, %s", where) << today.addYears(-3).addDays(1) << shown << !shown;
        QTest::addRow("100 years and a day ago, %s", where) << today.addYears(-100).addDays(-1) << shown << !shown;
        QTest::addRow("a baby, %s", where) << today.addMonths(-7) << shown << !shown;
        QTest::addRow("tomorrow, %s", where) << today.addDays(1) << shown << !shown;
    }
}

// Sets one date and checks that the button and the red text agree about it. For a refused date it
// goes on to show that both the name and the date must be right before the button comes back.
void TestCreateTestDialog::birthYearWindow()
{
    QFETCH(QDate, date);
    QFETCH(bool, shown);
    QFETCH(bool, allowed);

    Form form;
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    QTest::keyClicks(form.name, QStringLiteral("Jan"));
    QVERIFY(form.create->isEnabled());
    // Clicking the empty field is what reveals the editor. Without this step the date below is set
    // on an editor that stays hidden.
    if (shown) {
        QTest::mouseClick(form.emptyBirthDate, Qt::LeftButton);
        QTRY_VERIFY(form.birthDate->isVisible());
    }

    // setDate() signals a change just as typing does, so the dialog checks the date at once.
    form.birthDate->setDate(date);
    QCOMPARE(form.create->isEnabled(), allowed);
    if (shown) {
        QCOMPARE(isRed(form.birthDate), !allowed);
    } else {
        // A change of the hidden editor leaves its colours alone, and the
        // birth date that is not entered never holds the dialog back.
        QVERIFY(hasDefaultPalette(form.birthDate));
        // A change of the name makes the dialog judge the whole form again, this time with the
        // hidden date already in place.
        QTest::keyClicks(form.name, QStringLiteral("a"));
        QCOMPARE(form.create->isEnabled(), allowed);
        QCOMPARE(isRed(form.birthDate), !allowed);
    }
    if (allowed) {
        QVERIFY(hasDefaultPalette(form.birthDate));
        return;
    }

    // An empty name with a refused date keeps the button disabled; a fixed
    // date turns it back on once the name is there again.
    form.name->clear();
    QVERIFY(!form.create->isEnabled());
    // The name is back but the date is still out of range, so one valid field must not enable the
    // button.
    QTest::keyClicks(form.name, QStringLiteral("Jan"));
    QVERIFY(!form.create->isEnabled());
    form.birthDate->setDate(QDate::currentDate().addYears(-18));
    QVERIFY(form.create->isEnabled());
    if (!shown)
        QTest::keyClicks(form.name, QStringLiteral("a"));
    QVERIFY(hasDefaultPalette(form.birthDate));
}

void TestCreateTestDialog::focusingEmptyBirthDateRevealsEditor_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("mouse") << true;
    QTest::newRow("Tab from the name") << false;
}

void TestCreateTestDialog::focusingEmptyBirthDateRevealsEditor()
{
    QFETCH(bool, byMouse);
    Form form;
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    QTRY_VERIFY(form.name->hasFocus());
    if (byMouse)
        QTest::mouseClick(form.emptyBirthDate, Qt::LeftButton);
    else
        QTest::keyClick(form.name, Qt::Key_Tab);
    QTRY_VERIFY(form.birthDate->isVisible());
    QVERIFY(!form.emptyBirthDate->isVisible());
    QTRY_VERIFY(form.birthDate->hasFocus());
    QCOMPARE(form.birthDate->date(), QDate::currentDate().addYears(-18));

    // There is no way back to an empty birth date: leaving the editor keeps it.
    form.name->setFocus();
    QTRY_VERIFY(form.name->hasFocus());
    QVERIFY(form.birthDate->isVisible());
    QVERIFY(!form.emptyBirthDate->isVisible());
}

void TestCreateTestDialog::enterAcceptsOnlyWhenEnabled_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::newRow("name, Return") << QStringLiteral("name") << int(Qt::Key_Return);
    QTest::newRow("name, keypad Enter") << QStringLiteral("name") << int(Qt::Key_Enter);
    QTest::newRow("birth date") << QStringLiteral("birthDate") << int(Qt::Key_Return);
    QTest::newRow("administration") << QStringLiteral("administration") << int(Qt::Key_Return);
}

// Presses the same key in the same field three times: without a name, with a refused birth date
// and with everything valid. The first two must leave the dialog open and the store empty, and the
// third must create one record.
void TestCreateTestDialog::enterAcceptsOnlyWhenEnabled()
{
    QFETCH(QString, field);
    QFETCH(int, key);

    Form form;
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    QSignalSpy created(form.dialog.get(), &SPUCreateTestDlg::testCreated);
    QWidget* target = form.name;
    if (field == QLatin1String("birthDate")) {
        QTest::mouseClick(form.emptyBirthDate, Qt::LeftButton);
        QTRY_VERIFY(form.birthDate->isVisible());
        target = form.birthDate;
    } else if (field == QLatin1String("administration")) {
        target = form.administration;
    }

    // Without a name Enter does nothing.
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(form.dialog->isVisible());
    QVERIFY(store()->tests().isEmpty());

    // A refused birth date keeps Enter from accepting too.
    form.name->setText(QStringLiteral("Jan Novák"));
    // Only a shown editor can refuse a date, so the rows that start in another field reveal it
    // now. That moves the focus to the editor, and the lines below bring it back to the field
    // under test.
    if (!form.birthDate->isVisible()) {
        QTest::mouseClick(form.emptyBirthDate, Qt::LeftButton);
        QTRY_VERIFY(form.birthDate->isVisible());
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
    }
    // Two years is below the lower limit of three.
    form.birthDate->setDate(QDate::currentDate().addYears(-2));
    QVERIFY(!form.create->isEnabled());
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(form.dialog->isVisible());
    QVERIFY(store()->tests().isEmpty());

    form.birthDate->setDate(QDate::currentDate().addYears(-18));
    QVERIFY(form.create->isEnabled());
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(!form.dialog->isVisible());
    QCOMPARE(form.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(store()->tests().size(), 1);
    QCOMPARE(store()->tests().first()->name(), QStringLiteral("Jan Novák"));
    // One signal over all three key presses, so the two refused ones did not announce a record
    // either.
    QCOMPARE(created.count(), 1);
}

void TestCreateTestDialog::acceptCreatesTest_data()
{
    QTest::addColumn<bool>("revealBirthDate");
    QTest::addColumn<QDate>("birthDate"); // set while shown; invalid: left alone
    QTest::addColumn<int>("sex"); // -1: none chosen
    QTest::addColumn<int>("spu");
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("trial");
    QTest::addColumn<QDate>("expectedBirthDate");
    QTest::addColumn<int>("expectedSex");

    // Twenty calendar years back gives an age of 19 or 20, well inside the allowed window, and 28
    // February exists in each year.
    const QDate entered(QDate::currentDate().year() - 20, 2, 28);
    // No choice of sex is stored as 2, a value that no button of the group has.
    QTest::newRow("untouched birth date, no sex") << false << QDate() << -1 << 2 << 1 << true << QDate() << 2;
    // Looking at the editor is not entering a date: it shows a day 18 years ago, yet the record
    // must have no birth date.
    QTest::newRow("birth date revealed but not changed") << true << QDate() << 0 << 0 << 0 << false << QDate() << 0;
    QTest::newRow("birth date entered") << true << entered << 1 << 1 << 0 << false << entered << 1;
}

// Fills in the form like a user, accepts it with the mouse and compares the result three times
// over: the signals, the record in the manager and the JSON file.
void TestCreateTestDialog::acceptCreatesTest()
{
    QFETCH(bool, revealBirthDate);
    QFETCH(QDate, birthDate);
    QFETCH(int, sex);
    QFETCH(int, spu);
    QFETCH(int, variant);
    QFETCH(bool, trial);
    QFETCH(QDate, expectedBirthDate);
    QFETCH(int, expectedSex);

    Form form;
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    QSignalSpy created(form.dialog.get(), &SPUCreateTestDlg::testCreated);
    QSignalSpy listChanged(store(), &SPUTestManager::testListChanged);

    typeText(form.name, QStringLiteral("Anežka Dvořáková"));
    if (revealBirthDate) {
        QTest::mouseClick(form.emptyBirthDate, Qt::LeftButton);
        QTRY_VERIFY(form.birthDate->isVisible());
    }
    if (birthDate.isValid())
        form.birthDate->setDate(birthDate);
    // Here -1 means that no button is pressed; for the other groups the row gives an id that
    // button() turns into the widget.
    if (sex >= 0)
        form.press(form.sexGroup->button(sex));
    form.press(form.spuGroup->button(spu));
    form.press(form.variantGroup->button(variant));
    form.press(form.trialGroup->button(trial ? 1 : 0));
    form.administration->setDateTime(administration);
    // What the record must contain after the typing below. The "&amp;" is typed as five characters
    // and has to stay five characters; a note read back as HTML would lose it and the tags.
    const QString note = QStringLiteral("První řádek\n<b>není</b> formátování &amp; nic víc");
    form.note->setFocus();
    typeText(form.note, QStringLiteral("První řádek"));
    QTest::keyClick(form.note, Qt::Key_Return);
    typeText(form.note, QStringLiteral("<b>není</b> formátování &amp; nic víc"));

    QVERIFY(form.create->isEnabled());
    QTest::mousePress(form.create, Qt::LeftButton);
    // The dialog acts as soon as the mouse button goes down.
    QVERIFY(!form.dialog->isVisible());
    QTest::mouseRelease(form.create, Qt::LeftButton);
    QCOMPARE(form.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(created.count(), 1);
    // One creation gives one change of the list, so listeners do not refresh twice.
    QCOMPARE(listChanged.count(), 1);

    QCOMPARE(store()->tests().size(), 1);
    SPUTest* test = store()->tests().first();
    QVERIFY(SPUTest::isTestGuid(test->guid()));
    QCOMPARE(test->status(), 1);
    QCOMPARE(test->probator(), m_examiner);
    QCOMPARE(test->name(), QStringLiteral("Anežka Dvořáková"));
    QCOMPARE(test->note(), note);
    QCOMPARE(test->sex(), expectedSex);
    QCOMPARE(test->spu(), spu);
    QCOMPARE(test->variant(), variant);
    QCOMPARE(test->trial(), trial);
    QCOMPARE(test->hasBirthDate(), expectedBirthDate.isValid());
    QCOMPARE(test->birthDate(), expectedBirthDate);
    // QDateTime compares moments, so this would pass with any time spec. The next two lines make
    // sure that the offset itself is stored.
    QCOMPARE(test->dateCreated(), administration);
    QCOMPARE(test->dateCreated().timeSpec(), Qt::OffsetFromUTC);
    QCOMPARE(test->dateCreated().offsetFromUtc(), 3600);

    // The record reached the tests folder of the data folder.
    QVERIFY(QFileInfo::exists(testFile(test->guid())));
    const QJsonObject json = onDisk(test->guid());
    QCOMPARE(json.value(QStringLiteral("guid")).toString(), test->guid());
    QCOMPARE(json.value(QStringLiteral("status")).toInt(), 1);
    QCOMPARE(json.value(QStringLiteral("probatorGUID")).toString(), m_examiner->guid());
    QCOMPARE(json.value(QStringLiteral("name")).toString(), QStringLiteral("Anežka Dvořáková"));
    QCOMPARE(json.value(QStringLiteral("note")).toString(), note);
    QCOMPARE(json.value(QStringLiteral("sex")).toInt(), expectedSex);
    QCOMPARE(json.value(QStringLiteral("spu")).toInt(), spu);
    QCOMPARE(json.value(QStringLiteral("variant")).toInt(), variant);
    QCOMPARE(json.value(QStringLiteral("trial")).toBool(), trial);
    // The local time followed by its offset of 3600 seconds, so the file keeps its meaning when it
    // is read in another time zone.
    QCOMPARE(json.value(QStringLiteral("dateCreated")).toString(), QStringLiteral("2024-03-05T09:30:00+01:00"));
    // Without a birth date the key is left out of the file, not written as an empty value.
    QCOMPARE(json.contains(QStringLiteral("birthDate")), expectedBirthDate.isValid());
    if (expectedBirthDate.isValid())
        QCOMPARE(json.value(QStringLiteral("birthDate")).toString(), expectedBirthDate.toString(Qt::ISODate));
}

void TestCreateTestDialog::rejectWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Storno pressed") << QStringLiteral("press");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("window closed") << QStringLiteral("close");
}

// Types a valid name first, so that there is something that could be saved, and then leaves the
// dialog in one of three ways.
void TestCreateTestDialog::rejectWritesNothing()
{
    QFETCH(QString, how);
    Form form;
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    QSignalSpy created(form.dialog.get(), &SPUCreateTestDlg::testCreated);
    typeText(form.name, QStringLiteral("Jan Novák"));
    QVERIFY(form.create->isEnabled());

    if (how == QLatin1String("press")) {
        QTest::mousePress(form.cancel, Qt::LeftButton);
        // Checked between press and release, as the dialog closes on the press.
        QVERIFY(!form.dialog->isVisible());
        QTest::mouseRelease(form.cancel, Qt::LeftButton);
    } else if (how == QLatin1String("escape")) {
        QTest::keyClick(form.name, Qt::Key_Escape);
    } else {
        form.dialog->close();
    }
    QVERIFY(!form.dialog->isVisible());
    // A QDialog also has this result before it was ever finished, so it tells something only
    // together with the check that the dialog is hidden.
    QCOMPARE(form.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(created.count(), 0);
    QVERIFY(store()->tests().isEmpty());
    // cleanup() may have removed the folder itself; entryList() is empty for a missing folder too,
    // so the check holds either way.
    QVERIFY(QDir(spuApp->testsPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void TestCreateTestDialog::modalRunFromOverview()
{
    // The overview runs the dialog with exec(): typing and Enter end it with
    // a new test, pressing "Storno" without one.
    for (bool accept : { true, false }) {
        SPUCreateTestDlg dialog(nullptr);
        ModalAnswerer answerer;
        // exec() does not return until the dialog is finished, so what the user does has to be
        // registered before the call.
        answerer.handle([accept](QWidget* shown) {
            auto* name = shown->findChild<QLineEdit*>(QStringLiteral("lineEditName"));
            QTest::keyClicks(name, QStringLiteral("Petr"));
            if (accept) {
                QTest::keyClick(name, Qt::Key_Return);
            } else {
                auto* cancel = shown->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"));
                QTest::mousePress(cancel, Qt::LeftButton);
                QTest::mouseRelease(cancel, Qt::LeftButton);
            }
        });
        const int result = dialog.exec();
        // Shows that the handler really ran and that the dialog did not end in some other way.
        QVERIFY(answerer.answered());
        QCOMPARE(answerer.title(), QStringLiteral("Nový test"));
        QCOMPARE(result, accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // The count is 1 in both rounds: the first adds a record, the second adds none, and
        // cleanup() runs only after the whole function.
        QCOMPARE(store()->tests().size(), 1);
    }
}

// The dialog object can be shown again after it was accepted, with the name still filled in. The
// second Return must close it as accepted without storing the same test twice.
void TestCreateTestDialog::finishRunsOnce()
{
    Form form;
    QVERIFY(form.complete());
    QSignalSpy created(form.dialog.get(), &SPUCreateTestDlg::testCreated);
    QVERIFY(form.showActive());
    QTest::keyClicks(form.name, QStringLiteral("Jan"));
    QTest::keyClick(form.name, Qt::Key_Return);
    QVERIFY(!form.dialog->isVisible());
    QCOMPARE(store()->tests().size(), 1);

    // A second run of the same dialog writes nothing more.
    QVERIFY(form.showActive());
    QTest::keyClick(form.name, Qt::Key_Return);
    QVERIFY(!form.dialog->isVisible());
    QCOMPARE(form.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(store()->tests().size(), 1);
    QCOMPARE(created.count(), 1);
}

void TestCreateTestDialog::modifyModeFillsForm_data()
{
    QTest::addColumn<QDate>("birthDate");
    QTest::addColumn<int>("sex");
    QTest::addColumn<int>("spu");
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("trial");
    QTest::newRow("with birth date, female, repeated, trial") << QDate(2008, 3, 4) << 1 << 1 << 1 << true;
    QTest::newRow("without birth date, male, basic") << QDate() << 0 << 0 << 0 << false;
    // A stored 2 has no button of its own and must come back as a group with nothing checked.
    QTest::newRow("sex not stated") << QDate() << 2 << 2 << 1 << false;
}

void TestCreateTestDialog::modifyModeFillsForm()
{
    QFETCH(QDate, birthDate);
    QFETCH(int, sex);
    QFETCH(int, spu);
    QFETCH(int, variant);
    QFETCH(bool, trial);

    SPUTest* test = addStoredTest(1, birthDate);
    // The row's values are set on the object after it was stored, and the form is expected to show
    // these and not the ones from addStoredTest().
    test->setSex(sex);
    test->setSpu(spu);
    test->setVariant(variant);
    test->setTrial(trial);

    Form form(test);
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    QCOMPARE(form.dialog->windowTitle(), QStringLiteral("Úprava testu"));
    QCOMPARE(form.create->text(), QStringLiteral("Uložit"));
    QVERIFY(form.create->isEnabled());
    QVERIFY(form.create->isVisible());
    QCOMPARE(form.cancel->text(), QStringLiteral("Storno"));

    QCOMPARE(form.name->text(), test->name());
    // Either the editor or the empty field is visible, never both and never neither.
    QCOMPARE(form.birthDate->isVisible(), birthDate.isValid());
    QCOMPARE(form.emptyBirthDate->isVisible(), !birthDate.isValid());
    if (birthDate.isValid()) {
        QCOMPARE(form.birthDate->date(), birthDate);
        // With a stored birth date the focus starts in the date editor, unlike in create mode,
        // where it starts in the name.
        QTRY_VERIFY(form.birthDate->hasFocus());
        QVERIFY(hasDefaultPalette(form.birthDate));
    }
    // 0 and 1 are button ids as they stand; 2 becomes -1, the group's answer for no choice.
    QCOMPARE(form.sexGroup->checkedId(), sex == 2 ? -1 : sex);
    QCOMPARE(form.spuGroup->checkedId(), spu);
    QCOMPARE(form.variantGroup->checkedId(), variant);
    QCOMPARE(form.trialGroup->checkedId(), trial ? 1 : 0);
    // The record has a fixed offset and the constant is local time; they compare equal because
    // they are the same moment.
    QCOMPARE(form.administration->dateTime(), administration);
    QCOMPARE(form.note->toPlainText(), test->note());

    // The variant cannot change; everything else stays editable.
    QVERIFY(!form.basic->isEnabled());
    QVERIFY(!form.repeated->isEnabled());
    // Being enabled does not depend on being visible, so both birth date fields can be checked in
    // each row.
    for (QWidget* field : std::initializer_list<QWidget*>{ form.name, form.birthDate, form.emptyBirthDate, form.male,
             form.female, form.spuYes, form.spuNo, form.spuUnknown, form.trialNo, form.trialYes, form.administration,
             form.note, form.play, form.cancel })
        QVERIFY2(field->isEnabled(), qPrintable(field->objectName()));
}

void TestCreateTestDialog::modifySavesChanges_data()
{
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<QDate>("changedTo"); // invalid: birth date not touched
    QTest::addColumn<QDate>("expected");
    const QDate newDate(QDate::currentDate().year() - 30, 7, 1);
    QTest::newRow("birth date kept") << QDate(2008, 3, 4) << QDate() << QDate(2008, 3, 4);
    QTest::newRow("birth date changed") << QDate(2008, 3, 4) << newDate << newDate;
    QTest::newRow("no birth date stays none") << QDate() << QDate() << QDate();
    QTest::newRow("birth date entered") << QDate() << newDate << newDate;
}

// Changes the name, the sex and, depending on the row, the birth date, and saves. The values that
// were not touched must come out as they went in, in memory as well as on disk.
void TestCreateTestDialog::modifySavesChanges()
{
    QFETCH(QDate, stored);
    QFETCH(QDate, changedTo);
    QFETCH(QDate, expected);

    SPUTest* test = addStoredTest(2, stored);
    const QString note = test->note();
    Form form(test);
    QVERIFY(form.complete());
    QSignalSpy created(form.dialog.get(), &SPUCreateTestDlg::testCreated);
    QVERIFY(form.showActive());

    form.name->setFocus();
    QTRY_VERIFY(form.name->hasFocus());
    // Puts the cursor behind the last letter and drops any selection, so the typed letters are
    // appended and do not replace the name.
    QTest::keyClick(form.name, Qt::Key_End);
    typeText(form.name, QStringLiteral("ová"));
    form.press(form.male);
    if (changedTo.isValid()) {
        // Without a stored date the editor is hidden and has to be revealed first; otherwise the
        // new date would not count as entered.
        if (!stored.isValid()) {
            QTest::mouseClick(form.emptyBirthDate, Qt::LeftButton);
            QTRY_VERIFY(form.birthDate->isVisible());
        }
        form.birthDate->setDate(changedTo);
    }
    QTest::mousePress(form.create, Qt::LeftButton);
    QTest::mouseRelease(form.create, Qt::LeftButton);
    QCOMPARE(form.dialog->result(), int(QDialog::Accepted));

    // testCreated is for new records only; saving an existing one must not send it.
    QCOMPARE(created.count(), 0);
    QCOMPARE(store()->tests().size(), 1);
    // The very same object is updated, so pointers held elsewhere in the program stay usable.
    QCOMPARE(store()->tests().first(), test);
    QCOMPARE(test->name(), QStringLiteral("Šimon Malýová"));
    QCOMPARE(test->sex(), 0);
    QCOMPARE(test->birthDate(), expected);
    QCOMPARE(test->note(), note);
    QCOMPARE(test->variant(), 1);
    QCOMPARE(test->status(), 2);

    const QJsonObject json = onDisk(test->guid());
    QCOMPARE(json.value(QStringLiteral("name")).toString(), QStringLiteral("Šimon Malýová"));
    QCOMPARE(json.value(QStringLiteral("sex")).toInt(), 0);
    QCOMPARE(json.value(QStringLiteral("note")).toString(), note);
    QCOMPARE(json.value(QStringLiteral("status")).toInt(), 2);
    QCOMPARE(json.value(QStringLiteral("variant")).toInt(), 1);
    QCOMPARE(json.value(QStringLiteral("dateCreated")).toString(), QStringLiteral("2024-03-05T09:30:00+01:00"));
    QCOMPARE(json.contains(QStringLiteral("birthDate")), expected.isValid());
    // For a missing date both sides are empty strings: the key is absent and an invalid QDate has
    // no text.
    QCOMPARE(json.value(QStringLiteral("birthDate")).toString(), expected.toString(Qt::ISODate));
}

void TestCreateTestDialog::closedTestIsReadOnly_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QDate>("birthDate");
    QTest::newRow("closed, not sent") << 3 << QDate(2008, 3, 4);
    QTest::newRow("sent") << 4 << QDate();
}

void TestCreateTestDialog::closedTestIsReadOnly()
{
    QFETCH(int, status);
    QFETCH(QDate, birthDate);

    SPUTest* test = addStoredTest(status, birthDate);
    // Keeps the raw bytes of the file, so that even a rewrite with the same values but other
    // formatting would be noticed at the end.
    const QByteArray before = [&] {
        QFile file(testFile(test->guid()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());

    Form form(test);
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    QCOMPARE(form.dialog->windowTitle(), QStringLiteral("Úprava testu"));
    QCOMPARE(form.name->text(), test->name());
    // Unlike in an editable record, the two variant buttons are not a special case here: all input
    // fields and the sound button are off, and only the closing button still works.
    for (QWidget* field : std::initializer_list<QWidget*>{ form.name, form.birthDate, form.emptyBirthDate, form.male,
             form.female, form.spuYes, form.spuNo, form.spuUnknown, form.basic, form.repeated, form.trialNo,
             form.trialYes, form.administration, form.note, form.play })
        QVERIFY2(!field->isEnabled(), qPrintable(field->objectName()));
    QVERIFY(!form.create->isVisible());
    QVERIFY(form.cancel->isVisible());
    QVERIFY(form.cancel->isEnabled());
    QCOMPARE(form.cancel->text(), QStringLiteral("Zavřít"));

    // The spacer stands in front of the only button, which sits at the right.
    QCOMPARE(form.buttonRow->count(), 3);
    QSpacerItem* spacer = form.buttonRow->itemAt(0)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(form.buttonRow->itemAt(1)->widget(), form.cancel);
    QCOMPARE(form.buttonRow->itemAt(2)->widget(), form.create);
    // Since the hidden button takes no space, the closing button ends exactly at the right edge of
    // the row.
    QCOMPARE(form.cancel->geometry().right(), form.buttonRow->geometry().right());
    QCOMPARE(form.cancel->width(), 150);

    // Clicking the birth date does nothing; there is nothing to clear either.
    QTest::mouseClick(form.emptyBirthDate, Qt::LeftButton);
    QCOMPARE(form.birthDate->isVisible(), birthDate.isValid());
    QVERIFY(!form.clearBirthDate->isVisible());

    // Return on the focused "Zavřít" closes the dialog, as Space does.
    form.cancel->setFocus();
    QTRY_VERIFY(form.cancel->hasFocus());
    QTest::keyClick(form.cancel, Qt::Key_Return);
    QVERIFY(!form.dialog->isVisible());
    // Closing a read-only record counts as a cancel, so a caller does not take it for a change.
    QCOMPARE(form.dialog->result(), int(QDialog::Rejected));
    QFile file(testFile(test->guid()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(test->status(), status);
}

// Plays the real file and follows the caption through the player's states. The caption depends on
// the player and not on the button being checked: after the first press it already offers to stop
// while the button is still unchecked.
void TestCreateTestDialog::soundButtonFollowsPlayer()
{
    QMediaPlayer* player = spuApp->mediaPlayer();
    // The player belongs to the application and outlives each dialog; cleanup() is what leaves it
    // stopped here.
    QCOMPARE(player->state(), QMediaPlayer::StoppedState);
    Form form;
    QVERIFY(form.complete());
    QVERIFY(form.showActive());

    // The press starts the sound; the release toggles the button once more.
    QTest::mousePress(form.play, Qt::LeftButton);
    QCOMPARE(player->state(), QMediaPlayer::PlayingState);
    QCOMPARE(player->media().request().url(),
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/soundcheck.mp3")));
    QCOMPARE(form.play->text(), QStringLiteral("Zastavit"));
    QVERIFY(!form.play->isChecked());
    QTest::mouseRelease(form.play, Qt::LeftButton);
    QVERIFY(form.play->isChecked());

    // Pressing while it plays stops it.
    QTest::mousePress(form.play, Qt::LeftButton);
    QCOMPARE(player->state(), QMediaPlayer::StoppedState);
    QCOMPARE(form.play->text(), QStringLiteral("Přehrát"));
    QVERIFY(form.play->isChecked());
    QTest::mouseRelease(form.play, Qt::LeftButton);
    QVERIFY(!form.play->isChecked());

    // Paused counts as not playing: the button offers to play, and pressing
    // it plays again instead of stopping.
    form.press(form.play);
    QCOMPARE(player->state(), QMediaPlayer::PlayingState);
    player->pause();
    // Not every media backend pauses within the call, so the state is waited for.
    QTRY_COMPARE(player->state(), QMediaPlayer::PausedState);
    QCOMPARE(form.play->text(), QStringLiteral("Přehrát"));
    QVERIFY(form.play->isChecked());
    QTest::mousePress(form.play, Qt::LeftButton);
    QCOMPARE(player->state(), QMediaPlayer::PlayingState);
    QCOMPARE(form.play->text(), QStringLiteral("Zastavit"));
    QTest::mouseRelease(form.play, Qt::LeftButton);

    // The sound ends by itself.
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), QMediaPlayer::StoppedState, 20000);
    // Playback that breaks off also ends in the stopped state, so the error is checked to tell
    // that from a normal end.
    QCOMPARE(player->error(), QMediaPlayer::NoError);
    QCOMPARE(form.play->text(), QStringLiteral("Přehrát"));
    QVERIFY(form.play->isChecked());
}

// The player would go on after the dialog is closed, as it is not part of it. The dialog has to
// stop it itself, and does so on the press, before the button is released.
void TestCreateTestDialog::cancelStopsSound()
{
    QMediaPlayer* player = spuApp->mediaPlayer();
    Form form;
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    form.press(form.play);
    QCOMPARE(player->state(), QMediaPlayer::PlayingState);
    QTest::mousePress(form.cancel, Qt::LeftButton);
    QCOMPARE(player->state(), QMediaPlayer::StoppedState);
    QTest::mouseRelease(form.cancel, Qt::LeftButton);
    QCOMPARE(form.dialog->result(), int(QDialog::Rejected));
    QVERIFY(store()->tests().isEmpty());
}

KORVAN_TEST_MAIN(TestCreateTestDialog)

void TestCreateTestDialog::clearingTheBirthDate_data()
{
    QTest::addColumn<QDate>("stored"); // invalid: create mode
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QDate>("expected");
    // An age of 8 or 9, inside the window, so the save button is enabled when the dialog opens.
    const QDate stored(QDate::currentDate().year() - 9, 4, 12);
    QTest::newRow("new test") << QDate() << true << QDate();
    QTest::newRow("stored date cleared and saved") << stored << true << QDate();
    QTest::newRow("stored date cleared, then cancelled") << stored << false << stored;
}

// Clearing must undo all that a shown date brings with it: the editor, the clear button, the red
// text and the block on saving. What becomes of the record is decided only by the button pressed
// afterwards.
void TestCreateTestDialog::clearingTheBirthDate()
{
    QFETCH(QDate, stored);
    QFETCH(bool, accept);
    QFETCH(QDate, expected);

    // Without a stored date the dialog runs in create mode, and the pointer is filled in after
    // saving.
    SPUTest* test = stored.isValid() ? addStoredTest(2, stored) : nullptr;
    Form form(test);
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    if (!test) {
        typeText(form.name, QStringLiteral("Ota Krátký"));
        QTest::mouseClick(form.emptyBirthDate, Qt::LeftButton);
        QTRY_VERIFY(form.birthDate->isVisible());
        // A refused date is cleared as well; the red goes with it.
        form.birthDate->setDate(QDate::currentDate().addYears(-1));
        QVERIFY(!form.create->isEnabled());
        QVERIFY(isRed(form.birthDate));
    }
    QVERIFY(form.birthDate->isVisible());
    QVERIFY(form.clearBirthDate->isVisible());

    form.press(form.clearBirthDate);
    QVERIFY(!form.birthDate->isVisible());
    QVERIFY(form.emptyBirthDate->isVisible());
    QVERIFY(!form.clearBirthDate->isVisible());
    // In create mode the date was refused a moment ago, so this shows that the editor really lost
    // its red palette on clearing.
    QVERIFY(hasDefaultPalette(form.birthDate));
    // In create mode the date one year back had disabled the button; a date that is not entered is
    // not checked, so the valid name is enough again.
    QVERIFY(form.create->isEnabled());
    // The focus went on, not back to the empty field, which would reveal the
    // editor again.
    QVERIFY(!form.emptyBirthDate->hasFocus());

    // Clearing alone changes just the form. After a cancel the record must still have its old
    // date, and only accepting removes it.
    form.press(accept ? form.create : form.cancel);
    QVERIFY(!form.dialog->isVisible());
    if (!test) {
        QCOMPARE(store()->tests().size(), 1);
        test = store()->tests().first();
    }
    QCOMPARE(test->birthDate(), expected);
    if (accept)
        QCOMPARE(onDisk(test->guid()).contains(QStringLiteral("birthDate")), expected.isValid());
}

void TestCreateTestDialog::storedBirthDateOutsideTheWindowIsRed()
{
    // Stored by an earlier version, or edited on disk: a child of one year.
    const QDate stored = QDate::currentDate().addYears(-1);
    SPUTest* test = addStoredTest(2, stored);
    Form form(test);
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    // The editor shows the stored date as it is. If it moved the date into the allowed range,
    // opening and saving the dialog would silently change the record.
    QCOMPARE(form.birthDate->date(), stored);
    // The mark is there on opening, before the user has changed anything, and explains why saving
    // is not possible.
    QVERIFY(isRed(form.birthDate));
    QVERIFY(!form.create->isEnabled());

    // A date inside the window takes the mark away.
    form.birthDate->setDate(QDate::currentDate().addYears(-7));
    QVERIFY(hasDefaultPalette(form.birthDate));
    QVERIFY(form.create->isEnabled());
    // Going back to the refused date brings the mark and the block back, so the check runs on each
    // change and not just on opening.
    form.birthDate->setDate(stored);
    QVERIFY(isRed(form.birthDate));
    QVERIFY(!form.create->isEnabled());
}

void TestCreateTestDialog::returnPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Return on Založit") << QStringLiteral("pushButtonCreate") << int(Qt::Key_Return)
                                       << int(QDialog::Accepted);
    QTest::newRow("keypad Enter on Založit")
        << QStringLiteral("pushButtonCreate") << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Return on Storno") << QStringLiteral("pushButtonCancel") << int(Qt::Key_Return)
                                      << int(QDialog::Rejected);
}

// A QPushButton clicks on Return by itself only when it is an autoDefault or the default button,
// and createModeDefaults() expects autoDefault to be off. The dialog therefore has to see to it
// that Return acts on the focused button, above all that it cancels on "Storno" although a valid
// name would allow accepting.
void TestCreateTestDialog::returnPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, result);

    Form form;
    QVERIFY(form.complete());
    QVERIFY(form.showActive());
    auto* target = form.dialog->findChild<QPushButton*>(button);
    QVERIFY(target);
    // The Enter key of the keypad comes with this modifier on a real keyboard, so a handler that
    // insists on no modifiers at all would fail here.
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;

    // A name is needed before the focus is moved, because a disabled button cannot take the focus.
    form.name->setText(QStringLiteral("Ema Dlouhá"));
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QVERIFY(!form.dialog->isVisible());
    QCOMPARE(form.dialog->result(), result);
    QCOMPARE(store()->tests().size(), result == QDialog::Accepted ? 1 : 0);
}

#include "tst_createtestdialog.moc"
