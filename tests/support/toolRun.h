#pragma once
// Runs the built tavisto-tool with an environment of its own and collects
// its exit status, stdout and stderr.

#include "support/commandRun.h"
#include "support/tempDir.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tavisto::test {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// env: "NAME=value ..." put before the command by the shell.
inline ToolRun runTool(const std::string& env, const std::string& args, const TempDir& dir)
{
    const std::string errFile = dir.file("stderr.txt");
    const std::string command = env + " " + std::string(TAVISTO_TOOL) + " " + args + " 2>" + errFile;
    const CommandRun run = readCommand(command);
    ToolRun r;
    r.status = run.status;
    r.out = run.out;
    r.err = readFile(errFile);
    return r;
}

// Makes dir's "config" folder a settings folder (XDG_CONFIG_HOME) whose new
// tapes are 8 kHz 16-bit mono.
inline void writeToolSettings(const TempDir& dir)
{
    const std::string config = dir.file("config");
    ::mkdir(config.c_str(), 0700);
    ::mkdir((config + "/tavisto").c_str(), 0700);
    std::ofstream ini(config + "/tavisto/Tavisto.ini");
    ini << "[Format]\r\nwFormatTag=1\r\nnChannels=1\r\nnSamplesPerSec=8000\r\nnAvgBytesPerSec=16000\r\n"
           "nBlockAlign=2\r\nwBitsPerSample=16\r\ncbSize=0\r\n";
}

// Whether strace runs here, for the tests that kill the tool at a system call.
inline bool haveStrace()
{
    return std::system("strace -V >/dev/null 2>&1") == 0;
}

}  // namespace tavisto::test
