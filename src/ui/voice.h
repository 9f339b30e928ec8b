#pragma once
// The program's speech: which reader the user chose (section "Reader"), which
// of them is usable now, and the speech port over them.

#include "base/speechPort.h"
#include "ui/espeakVoice.h"
#include "ui/speechDispatcherVoice.h"

#include <functional>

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

    void speakText(const std::string& text) override;
    void speakFocusText(const std::string& text) override;
    void speakTextAndWait(const std::string& text) override;
    bool isSpeaking() override;
    void stopSpeaking() override;

private:
    bool orcaOn();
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
    bool orcaSeen_ = false;
};

}  // namespace tavisto
