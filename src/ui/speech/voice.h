#pragma once
// The program's speech: which reader the user chose (section "Reader"), which
// of them is usable now, and the speech port over them.

#include "base/speechPort.h"
#include "ui/speech/espeakVoice.h"
#include "ui/speech/speechDispatcherVoice.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace tavisto {

class IniFile;

// Reader setting and active reader values.
enum Reader : int { readerNone = 0, readerAutomatic = 1, readerOrca = 2, readerSpeechDispatcher = 3, readerEspeak = 4 };

// The active reader for a setting: automatic takes Orca, then
// speech-dispatcher, then eSpeak NG; a fixed choice is used only while on.
int resolveReaderFor(int setting, bool orcaOn, bool speechDispatcherOn, bool espeakOn);

// "Orca", "speech-dispatcher", "eSpeak NG" or "なし".
const char* readerName(int activeReader);

// True when a process named orca runs for any user.
bool isOrcaRunning();

class Voice : public SpeechPort {
public:
    Voice();
    ~Voice() override;

    // Detects the readers; once at start. speech-dispatcher is started when
    // the setting may use it and it is not running.
    void initSpeech();
    int resolveReader();

    int readerSetting() const { return setting_; }
    void setReaderSetting(int setting) { setting_ = setting; }
    void loadReaderSetting(const IniFile& ini);
    bool saveReaderSetting(IniFile& ini) const;

    // While set, speakText says nothing (choice lists being filled).
    void setSpeechSuppressed(bool suppressed) { suppressed_ = suppressed; }

    // Test hook: replaces the Orca probe.
    void setOrcaProbe(std::function<bool()> probe) { orcaProbe_ = std::move(probe); }
    // Test hook: stands in for speech-dispatcher, which then counts as
    // reachable; no service is looked for.
    void setDispatcherStandIn(std::function<void(const std::string&)> say) { standIn_ = std::move(say); }

    // True when the program itself must speak what has the focus: the
    // reader is speech-dispatcher or eSpeak NG (Orca reads it by itself).
    bool speaksFocusItself();
    // Texts handed over by the program so far (spoken or not): tells whether
    // a control or a window said something of its own.
    std::uint64_t textsHandedOver() const { return textsHandedOver_; }
    // True when a text handed over after the count `mark` contained part:
    // what a message box said is not said again.
    bool handedOverSince(std::uint64_t mark, const std::string& part) const;
    // A window's title: said as an event just before the next text, unless
    // that text begins with it; speakAnnouncement says it alone when no text
    // came.
    void announce(const std::string& title) { announcement_ = title; }
    void speakAnnouncement();
    // Speaks for a control that has no text of its own, as a focus text;
    // not counted as the program's text.
    void speakOnBehalf(const std::string& text) { deliver(text, SpeechPriority::focus); }

    void speakText(const std::string& text) override;
    void speakReply(const std::string& text) override;
    void speakProgressText(const std::string& text) override;
    void speakFocusText(const std::string& text) override;
    void speakTextAndWait(const std::string& text) override;
    bool isSpeaking() override;
    void stopSpeaking() override;

private:
    bool orcaOn();
    // Counted as the program's own text.
    void handOver(const std::string& text, SpeechPriority priority);
    // The announcement, then the text, to the active reader.
    void deliver(const std::string& text, SpeechPriority priority);
    void sayByReader(const std::string& text, SpeechPriority priority);
    void connectReaders();

    int setting_ = readerAutomatic;
    bool suppressed_ = false;
    bool initialised_ = false;
    SpeechDispatcherVoice dispatcher_;
    EspeakVoice espeak_;
    std::function<bool()> orcaProbe_;
    double orcaCheckedAt_ = -1e9;
    double dispatcherTriedAt_ = -1e9;
    bool dispatcherSpawned_ = false;
    bool dispatcherLost_ = false;
    std::function<void(const std::string&)> standIn_;
    std::uint64_t textsHandedOver_ = 0;
    // The last texts handed over, by their count.
    std::deque<std::pair<std::uint64_t, std::string>> recentTexts_;
    std::string announcement_;
    bool orcaSeen_ = false;
};

}  // namespace tavisto
