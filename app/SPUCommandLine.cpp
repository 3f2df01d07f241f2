/*
 * Scans the arguments from left to right and answers the first one it knows, printing through the
 * C library alone so that no Qt object is needed.
 */
#include "SPUCommandLine.h"

#include <cstdio>
#include <cstring>

namespace {

// The same number stands in SPUApplication::setIdentity; the two change together.
const char* const versionText = "Korvan 1.8.3\n";

const char* const helpText = "Použití: korvan [VOLBA]\n"
                             "\n"
                             "Korvan slouží k administraci diagnostické baterie testů specifických poruch učení:\n"
                             "záznam odpovědí, časů a řeči, sestavení protokolu a odeslání uzavřených testů.\n"
                             "\n"
                             "Volby:\n"
                             "  -h, --help     vypíše tuto nápovědu a skončí\n"
                             "  -v, --version  vypíše verzi programu a skončí\n"
                             "\n"
                             "Data programu leží ve složce $XDG_DATA_HOME/Korvan (obvykle ~/.local/share/Korvan).\n";

bool is(const char* argument, const char* shortName, const char* longName)
{
    return std::strcmp(argument, shortName) == 0 || std::strcmp(argument, longName) == 0;
}

} // namespace

int SPUCommandLine::handle(int argc, char** argv)
{
    // Starts at 1 to skip the program's own name. Unknown arguments are passed over, so korvan x
    // -h -v prints the help and does not reach -v.
    for (int i = 1; i < argc; ++i) {
        if (is(argv[i], "-v", "--version")) {
            std::fputs(versionText, stdout);
            // Output may be buffered, so a full disk can show only at the flush; the exit code is
            // then 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (is(argv[i], "-h", "--help")) {
            std::fputs(helpText, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return -1;
}
