#include "base/speechPort.h"

namespace tavisto {

void speakCheckBox(SpeechPort& port, const std::string& label, bool checked)
{
    port.speakFocusText(label + " " + (checked ? "チェック" : "チェックなし"));
}

void speakDateField(SpeechPort& port, const std::string& label, int field, const std::string& text)
{
    static const char* const units[] = {"ねん", "つき", "にち", "じ", "ふん"};
    const char* unit = field >= 0 && field < 5 ? units[field] : "";
    port.speakFocusText(label + "の　" + unit + "の文字入力 " + text);
}

}  // namespace tavisto
