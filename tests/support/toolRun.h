#pragma once
// Runs the built tavisto-tool with an environment of its own and collects
// its exit status, stdout and stderr.

#include "support/commandRun.h"
#include "support/tempDir.h"

#include <sys/wait.h>

#include <cstdio>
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

}  // namespace tavisto::test
