/*
 * Answers message boxes on the command line. Both entry points go through show, which prints the
 * text and gives the cautious answer; with answerYes, it silently agrees to any question.
 */
#include "tool/consolePort.h"

#include <cstdio>

namespace tavisto::tool {

int ConsolePort::show(const std::string& text, int style) const
{
    // The low three bits pick the button set. A plain OK message is still printed even with
    // answerYes.
    if (answerYes_ && (style & 7) != vbOKOnly) {
        return (style & 7) == vbYesNo || (style & 7) == vbYesNoCancel ? vbYes : vbOK;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    switch (style & 7) {
    case vbYesNo:
    case vbYesNoCancel: return vbNo;
    case vbOKCancel: return vbCancel;
    default: return vbOK;
    }
}

int ConsolePort::myMsgBox(const std::string& text, int style, const std::string& /*caption*/)
{
    return show(text, style);
}

int ConsolePort::systemMsgBox(const std::string& text, int style, const std::string& /*caption*/)
{
    return show(text, style);
}

}  // namespace tavisto::tool
