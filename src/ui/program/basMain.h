#pragma once
// The program's entry and the command line's effect on the windows.

#include <string>

namespace tavisto {

class TavistoApp;
class frmMain;

// Process entry: hands the command line to a running instance or starts the
// program; returns the exit status.
int Main(int argc, char* argv[]);

// Acts on a command line: at start-up on firstWindow, at a hand-over
// (firstWindow null) on the window the line names or a new one. startDir is
// the folder the starting process ran in.
void processCommandLine(TavistoApp& app, const std::string& commandLine, frmMain* firstWindow,
                        const std::string& startDir);

}  // namespace tavisto
