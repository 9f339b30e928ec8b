#pragma once
// How every layer speaks to the user through the screen reader or speech
// service the user chose. The program implements it over speech-dispatcher
// and eSpeak NG; tests replace it with a recording fake.
//
// Texts are queued, never cut off by whatever comes next: an event (speakText)
// is said in full and in order, and a focus text or reply waits behind it; a
// newer focus text or reply replaces an older one not yet finished; a newer
// progress text replaces an older one.

#include <string>

namespace tavisto {

class SpeechPort {
public:
    virtual ~SpeechPort() = default;

    // An event (a status change, a message, a result): hands text to the
    // active reader at once, queued behind the events before it; UI thread;
    // dropped silently when no reader is available or speech is suppressed.
    virtual void speakText(const std::string& text) = 0;

    // The answer to the key just pressed (the song reached): said with every
    // reader, Orca too, and cut by the next reply or focus text; UI thread.
    virtual void speakReply(const std::string& text) { speakText(text); }

    // How far a long operation got: replaces the progress text not yet
    // said; UI thread.
    virtual void speakProgressText(const std::string& text) { speakText(text); }

    // Speaks what a control that just got the focus shows (label and value),
    // cutting the focus text before it; UI thread; nothing when the reader
    // reads the focus itself from the accessible names (Orca) or no reader
    // is available.
    virtual void speakFocusText(const std::string& text) = 0;

    // Stops the current speech, speaks text and returns once it is finished
    // where the reader tells, letting pending events run meanwhile; UI thread;
    // returns at once when no reader is available.
    virtual void speakTextAndWait(const std::string& text) = 0;

    // True while the active reader is still speaking; UI thread; false when
    // there is none or it cannot tell.
    virtual bool isSpeaking() = 0;

    // Stops the current speech; UI thread; nothing when there is none.
    virtual void stopSpeaking() = 0;
};

// A speech port that says nothing, for the command-line tool and benchmarks.
SpeechPort& silentSpeech();

// label + " チェック" / " チェックなし", spoken as a focus text.
void speakCheckBox(SpeechPort& port, const std::string& label, bool checked);

// label + "の　" + unit + "の文字入力 " + text, units ねん, つき, にち, じ, ふん
// for the fields 0 to 4 of a date and time; spoken as a focus text.
void speakDateField(SpeechPort& port, const std::string& label, int field, const std::string& text);

}  // namespace tavisto
