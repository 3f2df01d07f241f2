// identityprobe: builds the program's application object the way main() does
// in an executable that is not called "Korvan", without naming the
// application itself, and prints the application name, the folders the
// object took and the settings file, one per line.
#include "SPUApplication.h"

#include <QSettings>

#include <cstdio>

int main(int argc, char** argv)
{
    SPUApplication app(argc, argv);
    const QSettings settings(
        QSettings::UserScope, QCoreApplication::organizationName(), QCoreApplication::applicationName());
    const QStringList lines{ QCoreApplication::applicationName(), app.testsPath(), app.probatorsPath(),
        app.subtestsPath(), settings.fileName() };
    std::printf("%s\n", lines.join(QLatin1Char('\n')).toUtf8().constData());
    return 0;
}
