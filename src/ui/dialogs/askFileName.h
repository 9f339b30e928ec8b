#pragma once

#include <functional>
#include <string>

namespace tavisto {

class frmMain;

// Asks for a tape or list file name (save: a new one); "" when cancelled.
// Unset, the file dialog asks; tests answer with a script.
using AskFileName =
    std::function<std::string(frmMain& window, const std::string& title, const std::string& proposed, bool save)>;

}  // namespace tavisto
