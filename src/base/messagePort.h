#pragma once
// How logic below the user interface asks the user something. The window
// implements it with its own dialogs; tests replace it with a scripted fake.

#include <string>

namespace tavisto {

// Answers of a message box.
enum MsgAnswer : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// Message box styles in the usual message-box encoding (buttons | icon | default).
enum MsgStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbCritical = 16,
    vbExclamation = 48,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// The answer of a box that closes without a choice (the program ends while
// it is open): Cancel where the box has it, else No, else OK; never an answer
// that lets an operation go on.
inline int declinedAnswer(int style)
{
    switch (style & 15) {
    case vbOKOnly:
        return vbOK;
    case vbYesNo:
        return vbNo;
    default:
        return vbCancel;
    }
}

class MessagePort {
public:
    virtual ~MessagePort() = default;

    // The program's own spoken message box; UI thread; returns the answer
    // (vbCancel when the box could not be shown).
    virtual int myMsgBox(const std::string& text, int style, const std::string& caption) = 0;

    // The plain system message box, for platform failures; UI thread; returns
    // the answer (vbCancel when it could not be shown).
    virtual int systemMsgBox(const std::string& text, int style, const std::string& caption) = 0;
};

}  // namespace tavisto
