/*
 * Decides whether the program can start, supplies the texts for when it cannot, and loads the
 * fonts. The checks only return a result; showing a box is a separate call to showStartupBox with
 * one of the texts.
 */
#include "SPUStartup.h"

#include "SPUMessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>

bool SPUStartup::isUsableDataFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Only looks: a missing folder is refused here, not created.
    return info.exists() && info.isDir() && info.isWritable();
}

bool SPUStartup::hasEnoughFreeSpace(bool storageValid, qint64 bytesAvailable)
{
    // The limit itself is enough: 52428800 bytes pass, 52428799 do not. Storage that is not valid
    // fails whatever the number says.
    return storageValid && bytesAvailable >= minimumFreeBytes;
}

QString SPUStartup::anotherCopyRunningText()
{
    return QCoreApplication::translate("SPUStartup", "Aplikace je již spuštěna. Aplikaci nelze spustit vícekrát.");
}

QString SPUStartup::dataFolderNotWritableText()
{
    return QCoreApplication::translate(
        "SPUStartup", "Do datové složky aplikace nelze zapisovat.\n\nAplikaci nyní nelze spustit.");
}

QString SPUStartup::notEnoughSpaceText()
{
    // The 50 MB in this text is written out by hand and has to follow minimumFreeBytes.
    return QCoreApplication::translate("SPUStartup",
        "Na disku není dostatek volného místa. Je potřeba alespoň 50 MB "
        "volno.\n\nAplikaci nyní nelze spustit.");
}

QString SPUStartup::oldWindowsText()
{
    return QCoreApplication::translate("SPUStartup",
        "Verze Vašeho systému Windows není s aplikací kompatibilní, je potřeba verze "
        "Windows Vista a novější.\n\nNěkteré její funkce nebudou fungovat správně.");
}

void SPUStartup::showStartupBox(bool critical, const QString& text)
{
    SPUMessageBox::exec(critical ? QMessageBox::Critical : QMessageBox::Warning, QStringLiteral("Korvan"), text,
        QMessageBox::Ok, nullptr);
}

void SPUStartup::registerFonts()
{
    static const char* const fonts[] = {
        ":/fonts/Fonts/OpenSans-Bold.ttf",
        ":/fonts/Fonts/OpenSans-BoldItalic.ttf",
        ":/fonts/Fonts/OpenSans-ExtraBold.ttf",
        ":/fonts/Fonts/OpenSans-ExtraBoldItalic.ttf",
        ":/fonts/Fonts/OpenSans-Italic.ttf",
        ":/fonts/Fonts/OpenSans-Light.ttf",
        ":/fonts/Fonts/OpenSans-LightItalic.ttf",
        ":/fonts/Fonts/OpenSans-Regular.ttf",
        ":/fonts/Fonts/OpenSans-Semibold.ttf",
        ":/fonts/Fonts/OpenSans-SemiboldItalic.ttf",
    };
    // Qt's font database needs the application object, so that must exist before this runs. The
    // result is not looked at: a font that fails to load is passed over and the rest are still
    // added.
    for (const char* font : fonts)
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));
}
