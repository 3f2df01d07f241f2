#include "SPUAboutWidget.h"
#include "ui_SPUAboutWidget.h"

#include <QFile>

namespace {
const char licencePath[] = ":/html/Html/license.html";
}

SPUAboutWidget::SPUAboutWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SPUAboutWidget)
{
    ui->setupUi(this);

    const QString licence = licenceHtml(QString::fromLatin1(licencePath));
    if (!licence.isEmpty())
        ui->textEditAbout->setHtml(licence);

    ui->labelCopyright->setText(tr("© 2014–2026 Velmora University<br>Všechna práva vyhrazena."));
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
