/*
 * Chooses the folder for the settings file and the error log, preferring the executable's folder
 * when it is set up for portable use, and builds the two file paths in it.
 */
#include "base/programFolder.h"

#include "base/lib.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace tavisto {

std::string executableFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the returned length builds the string; n <= 0 means
    // failure.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return {};
    }
    return folderOf(std::string(buffer, static_cast<std::size_t>(n)));
}

std::string resolveProgramFolder(const std::string& exeFolder)
{
    if (!exeFolder.empty()) {
        const std::string beside = settingsPathIn(exeFolder);
        // Both the file and its folder must be writable, because the error log is also created in
        // this folder.
        if (fileExists(beside) && ::access(beside.c_str(), W_OK) == 0 && ::access(exeFolder.c_str(), W_OK) == 0) {
            return exeFolder;
        }
    }
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, and so is an empty one.
    if (configHome && *configHome == '/') {
        return std::string(configHome) + "/tavisto";
    }
    const char* home = std::getenv("HOME");
    // With HOME unset the result is "/.config/tavisto".
    return std::string(home ? home : "") + "/.config/tavisto";
}

std::string settingsPathIn(const std::string& programFolder)
{
    return programFolder + "/Tavisto.ini";
}

std::string errorLogPathIn(const std::string& programFolder)
{
    return programFolder + "/errorLog.txt";
}

}  // namespace tavisto
