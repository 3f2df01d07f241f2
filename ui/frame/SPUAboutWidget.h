#pragma once

#include <QWidget>

class QKeyEvent;
class QShowEvent;

namespace Ui {
class SPUAboutWidget;
}

// The about page: the program's logo, the maker's copyright line and the
// licence agreement in a read-only view.
class SPUAboutWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPUAboutWidget(QWidget* parent = nullptr);
    ~SPUAboutWidget() override;

    // The HTML of the licence document at path, decoded as UTF-8; empty when
    // the file does not exist or cannot be read.
    static QString licenceHtml(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ui::SPUAboutWidget* ui;
};
