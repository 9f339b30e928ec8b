#pragma once
// A main window whose speech goes nowhere and whose message boxes are
// written down and answered OK instead of shown.

#include "base/lib.h"
#include "ui/frmMain.h"

#include <string>
#include <vector>

namespace tavisto::test {

class QuietWindow : public frmMain {
public:
    using frmMain::frmMain;
    std::vector<std::string> messages;

    void speakText(const std::string&) override {}
    int myMsgBox(const std::string& text, int, const std::string&) override
    {
        messages.push_back(text);
        return vbOK;
    }
};

}  // namespace tavisto::test
