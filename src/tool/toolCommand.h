#pragma once
// A command of tavisto-tool: its name, its argument synopsis and its entry.
// args holds what follows the command name. The exit status is the result:
// 0 success, 1 failure (message already on stderr), 2 wrong usage.

#include <string>
#include <vector>

namespace tavisto::tool {

struct ToolCommand {
    const char* name;
    const char* synopsis;
    int (*run)(const std::vector<std::string>& args);
};

}  // namespace tavisto::tool
