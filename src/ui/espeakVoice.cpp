#include "ui/espeakVoice.h"

#include <espeak-ng/speak_lib.h>

namespace tavisto {

EspeakVoice::~EspeakVoice()
{
    if (open_) {
        espeak_Cancel();
        espeak_Terminate();
    }
}

bool EspeakVoice::open()
{
    if (open_ || tried_) {
        return open_;
    }
    // A synthesiser that failed to load once is not tried again.
    tried_ = true;
    if (espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, 0) <= 0) {
        return false;
    }
    if (espeak_SetVoiceByName("ja") != EE_OK) {
        espeak_SetVoiceByName("en");
    }
    open_ = true;
    return true;
}

bool EspeakVoice::say(const std::string& text)
{
    if (!open_) {
        return false;
    }
    return espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) ==
           EE_OK;
}

void EspeakVoice::cancel()
{
    if (open_) {
        espeak_Cancel();
    }
}

bool EspeakVoice::isSpeaking() const
{
    return open_ && espeak_IsPlaying() != 0;
}

}  // namespace tavisto
