#include "base/speechPort.h"

namespace tavisto {

namespace {

class Silent : public SpeechPort {
public:
    void speakText(const std::string&) override {}
    void speakFocusText(const std::string&) override {}
    void speakTextAndWait(const std::string&) override {}
    bool isSpeaking() override { return false; }
    void stopSpeaking() override {}
};

}  // namespace

SpeechPort& silentSpeech()
{
    static Silent silent;
    return silent;
}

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
