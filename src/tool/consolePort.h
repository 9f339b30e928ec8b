#pragma once
// The message port of the command line: every message goes to stderr, and a
// question is answered No (cancel), so nothing is replaced without being asked.
// A command the user gave on purpose (an edit) answers its questions Yes (OK)
// instead, without printing them.

#include "base/messagePort.h"

namespace tavisto::tool {

class ConsolePort : public MessagePort {
public:
    explicit ConsolePort(bool answerYes = false) : answerYes_(answerYes) {}

    int myMsgBox(const std::string& text, int style, const std::string& caption) override;
    int systemMsgBox(const std::string& text, int style, const std::string& caption) override;

private:
    int show(const std::string& text, int style) const;

    bool answerYes_;
};

}  // namespace tavisto::tool
