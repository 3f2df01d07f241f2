#pragma once

// The few command-line options the program answers by itself. They are
// looked at before the application object exists, so "--version" and
// "--help" print and end without opening a window or needing a display.
class SPUCommandLine
{
public:
    // -1 when the program should start as usual; otherwise the exit code of
    // a request that was answered on the standard output.
    static int handle(int argc, char** argv);
};
