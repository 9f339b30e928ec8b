#pragma once
// A message port that records every message and answers from a script
// (vbOK once the script runs out).

#include "base/messagePort.h"

#include <deque>
#include <string>
#include <vector>

namespace tavisto::test {

struct ShownMessage {
    std::string text;
    int style = 0;
    std::string caption;
    bool system = false;
};

class RecordingMessagePort : public MessagePort {
public:
    std::vector<ShownMessage> shown;
    std::deque<int> answers;

    int myMsgBox(const std::string& text, int style, const std::string& caption) override
    {
        return record({text, style, caption, false});
    }
    int systemMsgBox(const std::string& text, int style, const std::string& caption) override
    {
        return record({text, style, caption, true});
    }

private:
    int record(ShownMessage m)
    {
        shown.push_back(std::move(m));
        if (answers.empty()) {
            return vbOK;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace tavisto::test
