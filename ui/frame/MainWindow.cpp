#include "MainWindow.h"

#include <QIcon>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(1024, 700);
    setWindowIcon(QIcon(QStringLiteral(":/Images/Images/icon_app.ico")));
    setWindowTitle(tr("Korvan - Přihlášení"));
}
