#pragma once

#include <QWidget>

class SPUClickableLabel;

namespace Ui {
class SPULoginWidget;
}

// The sign-in screen: the examiner's user name and password, the program's
// logo and version, partner logos and the copyright line (which open the
// about screen). A successful sign-in makes the profile the application's
// examiner, loads the examiner's tests and shows the overview.
class SPULoginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPULoginWidget(QWidget* parent = nullptr);
    ~SPULoginWidget() override;

signals:
    void showAbout();

public slots:
    void login();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refuse(const QString& text);

    Ui::SPULoginWidget* ui;
    SPUClickableLabel* m_partnerLogo;
    SPUClickableLabel* m_euLogo;
};
