#include "SPUAboutWidget.h"
#include "ui_SPUAboutWidget.h"

#include "MainWindow.h"

#include <QFile>
#include <QKeyEvent>

namespace {
const char licencePath[] = ":/html/Html/license.html";
}

SPUAboutWidget::SPUAboutWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SPUAboutWidget)
{
    ui->setupUi(this);

    const QString licence = licenceHtml(QString::fromLatin1(licencePath));
    // On an empty result the view keeps what setupUi gave it instead of being blanked.
    if (!licence.isEmpty())
        ui->textEditAbout->setHtml(licence);

    ui->labelCopyright->setText(tr("© 2014–2026 Velmora University<br>Všechna práva vyhrazena."));
}

void SPUAboutWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The focus comes here, so Escape and the arrow keys work at once.
    ui->textEditAbout->setFocus();
}

void SPUAboutWidget::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves the screen, as its "Zpět" does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // With no main window found, Escape is still accepted below but changes nothing.
        if (MainWindow* window = MainWindow::of(this))
            window->hideAbout();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

SPUAboutWidget::~SPUAboutWidget()
{
    delete ui;
}

QString SPUAboutWidget::licenceHtml(const QString& path)
{
    if (!QFile::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString html = QString::fromUtf8(file.readAll());
    file.close();
    return html;
}
