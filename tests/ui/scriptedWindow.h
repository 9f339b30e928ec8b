#pragma once
// A main window whose speech and message boxes are written down instead of
// heard and shown; message boxes answer from a script, OK once it is empty.

#include "base/lib.h"
#include "ui/window/frmMain.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tavisto::test {

class ScriptedWindow : public frmMain {
public:
    using frmMain::frmMain;
    std::vector<std::string> spoken;
    std::vector<std::string> messages;
    std::deque<int> answers;
    std::function<void(const std::string&)> onSpeak;

    void speakText(const std::string& text) override
    {
        spoken.push_back(text);
        if (onSpeak) {
            onSpeak(text);
        }
    }
    void speakReply(const std::string& text) override { speakText(text); }
    void speakFocusText(const std::string& text) override { speakText(text); }
    int myMsgBox(const std::string& text, int, const std::string&) override
    {
        messages.push_back(text);
        if (answers.empty()) {
            return vbOK;
        }
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace tavisto::test
