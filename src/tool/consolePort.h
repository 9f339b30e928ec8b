#pragma once
// The message port of the command line: every message goes to stderr, and a
// question is answered No (cancel), so nothing is replaced without being asked.

#include "base/messagePort.h"

namespace tavisto::tool {

class ConsolePort : public MessagePort {
public:
    int myMsgBox(const std::string& text, int style, const std::string& caption) override;
    int systemMsgBox(const std::string& text, int style, const std::string& caption) override;
};

}  // namespace tavisto::tool
