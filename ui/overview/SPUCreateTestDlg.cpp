#include "SPUCreateTestDlg.h"

#include "SPUApplication.h"
#include "SPUColors.h"
#include "SPUMessageBox.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUUtilities.h"
#include "ui_SPUCreateTestDlg.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>

namespace {

// A birth date is accepted from oldestAge years before today up to
// youngestAge years before today, both days included: the battery is given to
// school children, and a few adults.
constexpr int youngestAge = 3;
constexpr int oldestAge = 100;
constexpr int defaultAge = 18;

} // namespace

SPUCreateTestDlg::SPUCreateTestDlg(QWidget* parent, SPUTest* test)
    : QDialog(parent)
    , ui(new Ui::SPUCreateTestDlg)
    , m_test(test)
    , m_modifyMode(test != nullptr)
{
    ui->setupUi(this);
    birthDateEntered = false;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    ui->buttonGroupSex->setId(ui->radioButtonSex1, 0);
    ui->buttonGroupSex->setId(ui->radioButtonSex2, 1);
    ui->buttonGroupSPU->setId(ui->radioButtonSPU1, 0);
    ui->buttonGroupSPU->setId(ui->radioButtonSPU2, 1);
    ui->buttonGroupSPU->setId(ui->radioButtonSPU3, 2);
    ui->buttonGroupVariant->setId(ui->radioButtonVariant1, 0);
    ui->buttonGroupVariant->setId(ui->radioButtonVariant2, 1);
    ui->buttonGroupTrial->setId(ui->radioButtonTrialNo, 0);
    ui->buttonGroupTrial->setId(ui->radioButtonTrialYes, 1);

    // The buttons act as soon as the mouse button goes down.
    connect(ui->pushButtonPlaySound, &QAbstractButton::pressed, this, &SPUCreateTestDlg::playTestSound);
    connect(ui->pushButtonCancel, &QAbstractButton::pressed, this, &QDialog::reject);
    connect(ui->pushButtonCreate, &QAbstractButton::pressed, this, &QDialog::accept);

    // Runs before finish(), which leaves a birth date that is not entered as it was.
    connect(this, &QDialog::finished, this, &SPUCreateTestDlg::clearStoredBirthDate);
    connect(this, &QDialog::finished, this, &SPUCreateTestDlg::finish);
    connect(ui->pushButtonClearDateOfBirth, &QAbstractButton::clicked, this, &SPUCreateTestDlg::clearBirthDate);
    connect(
        ui->lineEditName, &QLineEdit::textChanged, this, qOverload<const QString&>(&SPUCreateTestDlg::validateForm));
    connect(ui->dateEditDateOfBirth, &QDateEdit::dateChanged, this,
        qOverload<const QDate&>(&SPUCreateTestDlg::validateForm));
    connect(ui->lineEditName, &QLineEdit::returnPressed, this, &SPUCreateTestDlg::handleReturnPress);
    connect(ui->dateEditDateOfBirth, &SPUDateEdit::returnPressed, this, &SPUCreateTestDlg::handleReturnPress);
    connect(
        ui->dateTimeEditAdministration, &SPUDateTimeEdit::returnPressed, this, &SPUCreateTestDlg::handleReturnPress);
    connect(qApp, &QApplication::focusChanged, this, &SPUCreateTestDlg::focusChanged);

    ui->dateTimeEditAdministration->setDateTime(currentDateTimeWithOffset());
    // Until the examiner enters a birth date, the empty field stands in for it.
    ui->dateEditDateOfBirth->hide();
    ui->pushButtonClearDateOfBirth->hide();
    ui->dateEditDateOfBirth->setDate(QDate::currentDate().addYears(-defaultAge));

    if (m_test) {
        setWindowTitle(tr("Úprava testu"));
        ui->pushButtonCreate->setText(tr("Uložit"));
        ui->pushButtonCreate->setEnabled(true);

        // The variant cannot be changed once a test exists.
        if (QAbstractButton* variant = ui->buttonGroupVariant->button(m_test->variant()))
            variant->setChecked(true);
        ui->radioButtonVariant1->setEnabled(false);
        ui->radioButtonVariant2->setEnabled(false);

        ui->lineEditName->setText(m_test->name());
        if (m_test->hasBirthDate()) {
            ui->dateEditDateOfBirth->show();
            ui->pushButtonClearDateOfBirth->show();
            ui->emptyDateOfBirth->hide();
            ui->dateEditDateOfBirth->setFocus();
            ui->dateEditDateOfBirth->setDate(m_test->birthDate());
        }
        if (QAbstractButton* sex = ui->buttonGroupSex->button(m_test->sex()))
            sex->setChecked(true);
        if (QAbstractButton* spu = ui->buttonGroupSPU->button(m_test->spu()))
            spu->setChecked(true);
        if (m_test->trial())
            ui->radioButtonTrialYes->setChecked(true);
        ui->dateTimeEditAdministration->setDateTime(m_test->dateCreated());
        // The note is plain text; it is never interpreted as markup.
        ui->textEditNote->setPlainText(m_test->note());

        if (SPUTest::isClosedStatus(m_test->status()))
            showReadOnly();
    }
    // Only a date the examiner sets from here on is written.
    birthDateEntered = false;

    connect(spuApp->mediaPlayer(), &QMediaPlayer::stateChanged, this, &SPUCreateTestDlg::onMediaPlayerStateChanged);
}

SPUCreateTestDlg::~SPUCreateTestDlg()
{
    // The base destructor hides a dialog that is still shown, which moves the
    // focus; by then the form is gone, so nothing may reach the slots.
    disconnect(qApp, &QApplication::focusChanged, this, &SPUCreateTestDlg::focusChanged);
    disconnect(spuApp->mediaPlayer(), &QMediaPlayer::stateChanged, this, &SPUCreateTestDlg::onMediaPlayerStateChanged);
    delete ui;
}

void SPUCreateTestDlg::showReadOnly()
{
    const QList<QWidget*> fields{ ui->lineEditName, ui->dateEditDateOfBirth, ui->emptyDateOfBirth, ui->radioButtonSex1,
        ui->radioButtonSex2, ui->radioButtonSPU1, ui->radioButtonSPU2, ui->radioButtonSPU3, ui->radioButtonTrialNo,
        ui->radioButtonTrialYes, ui->dateTimeEditAdministration, ui->textEditNote, ui->pushButtonPlaySound };
    for (QWidget* field : fields)
        field->setEnabled(false);
    ui->pushButtonCreate->hide();
    ui->pushButtonClearDateOfBirth->hide();
    ui->pushButtonCancel->setText(tr("Zavřít"));

    // Only the close button is left; it moves to the right edge.
    ui->horizontalLayout_5->removeItem(ui->horizontalSpacer);
    delete ui->horizontalSpacer;
    ui->horizontalSpacer = nullptr;
    ui->horizontalLayout_5->insertSpacerItem(0, new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Fixed));
}

void SPUCreateTestDlg::enableBirthDate()
{
    ui->dateEditDateOfBirth->show();
    ui->pushButtonClearDateOfBirth->show();
    ui->dateEditDateOfBirth->setFocus();
    ui->emptyDateOfBirth->hide();
    m_birthDateCleared = false;
}

void SPUCreateTestDlg::clearBirthDate()
{
    // The focus goes on first: focus on the empty field would reveal the
    // editor again.
    ui->radioButtonSex1->setFocus();
    ui->emptyDateOfBirth->show();
    ui->dateEditDateOfBirth->hide();
    ui->pushButtonClearDateOfBirth->hide();
    birthDateEntered = false;
    m_birthDateCleared = true;
    // A date that is not entered is never wrong.
    ui->dateEditDateOfBirth->setPalette(QPalette());
    ui->pushButtonCreate->setEnabled(isNameAllowed(ui->lineEditName->text()));
}

void SPUCreateTestDlg::clearStoredBirthDate(int code)
{
    if (code == QDialog::Accepted && m_birthDateCleared && m_test)
        m_test->clearBirthDate();
}

bool SPUCreateTestDlg::isNameAllowed(const QString& name)
{
    // As at the sign-in: a name of nothing but spaces is no name.
    return !name.trimmed().isEmpty();
}

bool SPUCreateTestDlg::isBirthDateShown() const
{
    return !ui->dateEditDateOfBirth->isHidden();
}

void SPUCreateTestDlg::keyPressEvent(QKeyEvent* event)
{
    // Return on a focused button presses it, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)) {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && button->window() == this) {
            if (button->isEnabled())
                button->click();
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void SPUCreateTestDlg::focusChanged(QWidget* old, QWidget* now)
{
    Q_UNUSED(old)
    if (now && now == ui->emptyDateOfBirth)
        enableBirthDate();
}

bool SPUCreateTestDlg::isBirthYearAllowed(const QDate& date)
{
    const QDate today = QDate::currentDate();
    return date.isValid() && date >= today.addYears(-oldestAge) && date <= today.addYears(-youngestAge);
}

void SPUCreateTestDlg::setBirthDateAllowed(bool allowed, bool markDate)
{
    if (markDate) {
        if (allowed) {
            ui->dateEditDateOfBirth->setPalette(QPalette());
        } else {
            QPalette palette = ui->dateEditDateOfBirth->palette();
            palette.setColor(QPalette::Text, SPUColors::red());
            ui->dateEditDateOfBirth->setPalette(palette);
        }
    }
    ui->pushButtonCreate->setEnabled(allowed && isNameAllowed(ui->lineEditName->text()));
}

void SPUCreateTestDlg::validateForm(const QString& string)
{
    Q_UNUSED(string)
    // A birth date that is not entered counts as allowed, whatever the
    // hidden editor holds.
    setBirthDateAllowed(!isBirthDateShown() || isBirthYearAllowed(ui->dateEditDateOfBirth->date()), true);
}

void SPUCreateTestDlg::validateForm(const QDate& date)
{
    const bool allowed = isBirthYearAllowed(date);
    // Shown, not visible: a stored date outside the allowed range is marked
    // already while the dialog is being built.
    const bool shown = isBirthDateShown();
    setBirthDateAllowed(allowed || !shown, shown);
    birthDateEntered = allowed && shown;
}

void SPUCreateTestDlg::handleReturnPress()
{
    if (ui->pushButtonCreate->isEnabled())
        accept();
}

void SPUCreateTestDlg::playTestSound()
{
    QMediaPlayer* player = spuApp->mediaPlayer();
    if (player->state() == QMediaPlayer::PlayingState) {
        player->stop();
        return;
    }
    player->setMedia(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/soundcheck.mp3")));
    player->play();
}

void SPUCreateTestDlg::onMediaPlayerStateChanged(QMediaPlayer::State state)
{
    // The button toggles once more when the mouse button is released.
    if (state == QMediaPlayer::PlayingState) {
        ui->pushButtonPlaySound->setText(tr("Zastavit"));
        ui->pushButtonPlaySound->setChecked(false);
    } else {
        ui->pushButtonPlaySound->setText(tr("Přehrát"));
        ui->pushButtonPlaySound->setChecked(true);
    }
}

void SPUCreateTestDlg::finish(int code)
{
    disconnect(this, &QDialog::finished, this, &SPUCreateTestDlg::finish);
    spuApp->mediaPlayer()->stop();
    if (code != QDialog::Accepted)
        return;
    // A test to modify that no longer exists gets nothing written.
    if (m_modifyMode && !m_test)
        return;

    SPUTest* test = m_test;
    if (!m_modifyMode) {
        test = new SPUTest(spuApp->probator(), nullptr);
        test->setStatus(SPUTest::Ongoing);
    }
    test->setNote(ui->textEditNote->toPlainText());
    test->setName(ui->lineEditName->text());
    test->setSpu(ui->buttonGroupSPU->checkedId());
    test->setVariant(ui->buttonGroupVariant->checkedId());
    test->setTrial(ui->buttonGroupTrial->checkedId() != 0);
    test->setDateCreated(withUtcOffset(ui->dateTimeEditAdministration->dateTime()));
    if (birthDateEntered)
        test->setBirthDate(ui->dateEditDateOfBirth->date().toString(Qt::TextDate));
    const int sex = ui->buttonGroupSex->checkedId();
    test->setSex(sex < 0 ? 2 : sex);

    // A failed write is shown; the record stays in the store either way, so
    // nothing entered is lost while the application runs.
    QString reason;
    bool saved = false;
    if (m_modifyMode) {
        saved = spuApp->testManager()->saveTest(test, &reason);
    } else {
        saved = spuApp->testManager()->addTest(test, &reason);
        emit testCreated();
    }
    if (!saved) {
        const QString what = m_modifyMode ? tr("Změny testu se nepodařilo uložit na disk.")
                                          : tr("Nový test se nepodařilo uložit na disk.");
        SPUMessageBox::exec(QMessageBox::Warning, QString(),
            what + QStringLiteral("\n\n") + reason + QStringLiteral("\n\n")
                + tr("Test zůstává v aplikaci, dokud se neodhlásíte, ale na disku uložen není. Uvolněte prosím "
                     "místo na disku nebo se obraťte na správce počítače a test poté uložte znovu."),
            QMessageBox::Ok, parentWidget());
    }
}
