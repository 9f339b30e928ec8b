#pragma once
// Where the settings file and the error log live: beside the executable when a
// writable "Tavisto.ini" is already there (portable use), else the user's
// configuration folder ($XDG_CONFIG_HOME/tavisto, default ~/.config/tavisto).

#include <string>

namespace tavisto {

// The folder of the running executable ("" when it cannot be found).
std::string executableFolder();

std::string resolveProgramFolder(const std::string& exeFolder);

std::string settingsPathIn(const std::string& programFolder);   // .../Tavisto.ini
std::string errorLogPathIn(const std::string& programFolder);   // .../errorLog.txt

}  // namespace tavisto
