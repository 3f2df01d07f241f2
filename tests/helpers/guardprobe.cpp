// guardprobe: takes the program's single-instance guard the way a second copy
// of the program would. Exits 1 when another copy holds it; otherwise prints
// "running" and keeps the guard until its standard input closes or it is
// killed.
#include "SPUApplication.h"
#include "SPUSingleInstanceGuard.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SPUSingleInstanceGuard guard(QString::fromLatin1(SPUApplication::instanceKey));
    if (!guard.tryToRun())
        return 1;
    std::printf("running\n");
    std::fflush(stdout);
    int c;
    while ((c = std::getchar()) != EOF) { }
    return 0;
}
