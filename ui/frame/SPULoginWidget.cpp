/*
 * Checks a user name and password and, on success, installs the examiner in the application, loads
 * the tests and moves the main window to the overview page. Return in either field and the button
 * all lead to the same login slot. Its checks run from cheap to costly: empty input first, then
 * the state of the profile, then the sign-in itself. A refusal ends the attempt with the focus on
 * the field to correct.
 */
#include "SPULoginWidget.h"
#include "ui_SPULoginWidget.h"

#include "MainWindow.h"
#include "SPUApplication.h"
#include "SPUClickableLabel.h"
#include "SPUColors.h"
#include "SPUMessageBox.h"
#include "SPUProbator.h"
#include "SPUTestManager.h"
#include "SPUUtilities.h"

#include <QApplication>
#include <QPushButton>

SPULoginWidget::SPULoginWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SPULoginWidget)
{
    ui->setupUi(this);
    connect(ui->lineEditUserName, &QLineEdit::returnPressed, this, &SPULoginWidget::login);
    connect(ui->lineEditPassword, &QLineEdit::returnPressed, this, &SPULoginWidget::login);
    connect(ui->pushButtonLogin, &QPushButton::clicked, this, &SPULoginWidget::login);

    ui->labelAppVersion->setText(tr("verze ") + QCoreApplication::applicationVersion());
    // The label hands out its palette as a const reference, so a copy is changed and set back.
    QPalette versionPalette = ui->labelAppVersion->palette();
    versionPalette.setColor(QPalette::WindowText, SPUColors::grey());
    ui->labelAppVersion->setPalette(versionPalette);

    m_partnerLogo = new SPUClickableLabel(this);
    m_partnerLogo->setObjectName(QStringLiteral("labelPartnerLogo"));
    m_partnerLogo->setPixmap(QPixmap(QStringLiteral(":/Images/Images/logo_ombril.png")));
    m_partnerLogo->setScaledContents(false);
    m_partnerLogo->setAlignment(Qt::AlignCenter);
    m_euLogo = new SPUClickableLabel(this);
    m_euLogo->setObjectName(QStringLiteral("labelEuLogo"));
    m_euLogo->setPixmap(QPixmap(QStringLiteral(":/Images/Images/logo_eu.png")));
    m_euLogo->setScaledContents(false);
    m_euLogo->setAlignment(Qt::AlignCenter);
    // Each index counts the items present at that call. Once the first logo is at 6, the item that
    // was there moves to 7 and the second logo follows it at 8; swapping the calls would leave two
    // older items between the logos.
    ui->verticalLayout->insertWidget(6, m_partnerLogo, 0, Qt::AlignCenter);
    ui->verticalLayout->insertWidget(8, m_euLogo, 0, Qt::AlignCenter);

    ui->label_4->setText(tr("© 2014–2026 Velmora University<br>Všechna práva vyhrazena."));
    connect(m_partnerLogo, &SPUClickableLabel::clicked, this, &SPULoginWidget::showAbout);
    connect(m_euLogo, &SPUClickableLabel::clicked, this, &SPULoginWidget::showAbout);
    connect(ui->label_4, &SPUClickableLabel::clicked, this, &SPULoginWidget::showAbout);
}

SPULoginWidget::~SPULoginWidget()
{
    delete ui;
}

// Runs at every showing, so the name is fetched anew and the focus lands on the first field still
// to be filled.
void SPULoginWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ui->lineEditUserName->setText(SPUApplication::lastProbatorName());
    ui->lineEditPassword->clear();
    if (ui->lineEditUserName->text().isEmpty())
        ui->lineEditUserName->setFocus();
    else
        ui->lineEditPassword->setFocus();
}

void SPULoginWidget::refuse(const QString& text)
{
    SPUMessageBox::exec(QMessageBox::Warning, QString(), text, QMessageBox::Ok, window());
}

void SPULoginWidget::login()
{
    const QString userName = ui->lineEditUserName->text();
    // The password never stays in the field longer than one attempt.
    const QString password = ui->lineEditPassword->text();
    ui->lineEditPassword->clear();

    // A name of three spaces trims to nothing and stops here. The trimmed form serves this check
    // and the question below; profileState and signIn get the name as typed.
    if (normalizeName(userName.trimmed()).isEmpty()) {
        refuse(tr("Zadejte prosím uživatelské jméno."));
        ui->lineEditUserName->setFocus();
        return;
    }
    if (password.isEmpty()) {
        refuse(tr("Zadejte prosím heslo."));
        ui->lineEditPassword->setFocus();
        return;
    }
    const SPUProbator::ProfileState state = SPUProbator::profileState(userName);
    if (state == SPUProbator::ProfileState::Unreadable) {
        // A profile that cannot be read is never offered for replacement.
        refuse(SPUProbator::refusalText(SPUProbator::SignInResult::UnreadableProfile, userName));
        ui->lineEditUserName->setFocus();
        return;
    }
    // The sign-in call below is the same for a new and an existing profile, so consent must be
    // asked before it; declining returns without calling signIn.
    if (state == SPUProbator::ProfileState::Missing) {
        const bool create = SPUMessageBox::confirm(QMessageBox::Question, QString(),
            tr("Uživatel %1 na tomto počítači zatím nemá profil.\n\nVytvořit nový profil s tímto heslem?")
                .arg(normalizeName(userName.trimmed())),
            tr("Zpět"), tr("Vytvořit profil"), window());
        if (!create) {
            ui->lineEditPassword->setFocus();
            return;
        }
    }

    // The preset value keeps the argument of refusalText defined even if signIn returns null
    // without setting a result.
    SPUProbator::SignInResult result = SPUProbator::SignInResult::WrongPassword;
    QString reason;
    SPUProbator* probator = SPUProbator::signIn(userName, password, &result, &reason);
    if (!probator) {
        refuse(SPUProbator::refusalText(result, userName, reason));
        ui->lineEditPassword->setFocus();
        return;
    }
    // Examiner and tests are in place before the page changes, so the overview never appears ahead
    // of them.
    spuApp->setProbator(probator);
    spuApp->testManager()->loadTests();
    MainWindow* mainWindow = MainWindow::of(this);
    if (mainWindow) {
        mainWindow->login();
        // No Page has the value -1, which is also what m_previousPage starts with.
        mainWindow->changeWidget(MainWindow::OverviewPage, -1, QString());
    }
}
