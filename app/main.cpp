/*
 * Takes the program from its command line to its exit code. A command line that SPUCommandLine
 * answers ends the run at once. Otherwise the application object is set up and nested checks
 * follow: single instance, usable data folder, free space. Only when they all pass does the main
 * window open and the event loop run; a failed check shows a box and leaves the exit code at 1.
 */
#include "MainWindow.h"
#include "SPUApplication.h"
#include "SPUCommandLine.h"
#include "SPUPlatform.h"
#include "SPUSingleInstanceGuard.h"
#include "SPUStartup.h"
#include "SPUUtilities.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QTranslator>

int main(int argc, char** argv)
{
    const int answered = SPUCommandLine::handle(argc, argv);
    // A negative result means the program goes on; 0 or more is the exit code.
    if (answered >= 0)
        return answered;

    SPUPlatform::restrictNewFilesToOwner();

    auto* translator = new QTranslator();
    // The identity is fixed before the application object takes its folders.
    SPUApplication::setIdentity();
    auto* app = new SPUApplication(argc, argv);

    if (translator->load(QStringLiteral(":/Translations/Translations/qtbase_cs.qm")))
        QCoreApplication::installTranslator(translator);

    auto* guard = new SPUSingleInstanceGuard(QString::fromLatin1(SPUApplication::instanceKey));
    QFileInfo* folderInfo = nullptr;
    QStorageInfo* storage = nullptr;
    MainWindow* window = nullptr;
    int exitCode = 1;

    if (!guard->tryToRun()) {
        SPUStartup::showStartupBox(true, SPUStartup::anotherCopyRunningText());
    } else {
        const QString dataFolder = dataFolderPath();
        folderInfo = new QFileInfo(dataFolder);
        if (!SPUStartup::isUsableDataFolder(dataFolder)) {
            SPUStartup::showStartupBox(true, SPUStartup::dataFolderNotWritableText());
        } else {
            storage = new QStorageInfo(dataFolder);
            if (!SPUStartup::hasEnoughFreeSpace(storage->isValid(), storage->bytesAvailable())) {
                SPUStartup::showStartupBox(true, SPUStartup::notEnoughSpaceText());
            } else {
                if (SPUPlatform::isWindowsOlderThanVista())
                    SPUStartup::showStartupBox(false, SPUStartup::oldWindowsText());
                SPUStartup::registerFonts();
                window = new MainWindow();
                window->show();
                exitCode = QApplication::exec();
            }
        }
    }

    // Widgets must be gone before the application object, so the window goes first. Pointers still
    // null after a failed check are harmless to delete.
    delete window;
    delete storage;
    delete folderInfo;
    delete guard;
    delete app;
    delete translator;
    return exitCode;
}
