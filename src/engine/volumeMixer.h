#pragma once
// The volume dialog's mixer rows as plain values: the recording source with
// its input selector (row 0), the input's monitoring loopback (row 1), this
// program's playback "WAVE" (row 2) and the output device (row 3), each with
// level, balance and mute; the automatic mute and record level. The dialog
// and tavisto-tool show and move the same rows.

#include "base/errorLog.h"
#include "base/settings.h"
#include "engine/mixerEvents.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

constexpr int mixerRowCount = 4;
constexpr std::uint32_t noMixerControl = 0xFFFFFFFFu;

struct MixerRow {
    bool visible = true;
    bool enabled = false;  // has a level control
    bool stereo = false;
    bool hasMute = false;
    std::string label;  // caption
    std::string tag;    // spoken name
    std::int32_t handle = 0;
    std::uint32_t levelControl = noMixerControl;
    std::uint32_t muteControl = noMixerControl;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    int level = 0;    // 0 .. levelSliderMax
    int balance = 0;  // -balanceSliderMax (left) .. balanceSliderMax (right)
    bool mute = false;
};

struct MixerInput {
    std::string name;
    std::uint32_t lineId = 0;
};

// Slider position and balance of a stereo level read as channels l and r.
struct StereoReading {
    int level = 0;
    int balance = 0;
};
StereoReading readStereoLevel(std::int32_t l, std::int32_t r, std::int32_t minimum, std::int32_t maximum);
int readMonoLevel(std::int32_t value, std::int32_t minimum, std::int32_t maximum);
// The channel values (left, right) a level and balance are written as; mono
// rows use the left one.
void writtenLevel(int level, int balance, bool stereo, std::int32_t minimum, std::int32_t maximum,
                  std::int32_t values[2]);
// The automatic record level's next value below x.
std::int32_t loweredLevel(std::int32_t x, std::int32_t minimum, std::int32_t maximum);

class VolumeMixerView {
public:
    virtual ~VolumeMixerView() = default;
    virtual void rowChanged(int /*row*/) {}
    virtual void inputsChanged() {}
    // The sound server stopped answering or went away.
    virtual void mixerFailed(const std::string& /*text*/) {}
};

class VolumeMixer : public MixerEvents {
public:
    static constexpr int levelSliderMax = 100;
    static constexpr int balanceSliderMax = 100;

    VolumeMixer(Settings& settings, const ErrorLog& log);
    ~VolumeMixer() override;
    VolumeMixer(const VolumeMixer&) = delete;
    VolumeMixer& operator=(const VolumeMixer&) = delete;

    void setView(VolumeMixerView* view) { view_ = view; }

    // (Re)open the mixer of the chosen wave-in / wave-out device and rebuild its rows.
    void openRecMixer();
    void openPlayMixer();
    // Both mixers, once, for whatever needs the rows first; again for the
    // new devices when the device settings changed since.
    void ensureOpen();

    const MixerRow& row(int i) const { return rows_[i]; }
    const std::vector<MixerInput>& inputs() const { return inputs_; }
    int selectedInput() const { return selected_; }

    // The user moved a control.
    void selectInput(int index);
    void setLevel(int row, int level);
    void setBalance(int row, int balance);
    void setMute(int row, bool on);

    // Reads again what changed on the server (another mixer program).
    void pollChanges();

    void waveOutputStarted() override;
    void waveOutputStopped() override;
    void overLevelOccured() override;
    // The automatic mute switch changed: apply the current state at once.
    void applyAutoMute();
    int outputCount() const { return outputCount_; }

private:
    // Closes the record (rec) or play mixer and opens it for the chosen device; false, logged, when it cannot.
    bool openMixer(bool rec, std::int32_t& handle);
    void closeRec();
    void closePlay();
    void resetRow(int i);
    bool setupMixerRow(int i, std::int32_t handle, std::uint32_t lineId, std::uint32_t channels);
    void readLevel(int i);
    void readMute(int i);
    void writeLevel(int i);
    void readSelection();
    void rebuildInputRows();
    void logHelper(std::int32_t result, const char* message);
    void failed(std::int32_t result, const std::string& what);

    Settings& settings_;
    const ErrorLog& log_;
    VolumeMixerView* view_ = nullptr;
    MixerRow rows_[mixerRowCount];
    std::int32_t recHandle_ = 0;
    std::int32_t playHandle_ = 0;
    std::uint32_t selector_ = noMixerControl;
    int selectorItems_ = 0;
    std::vector<MixerInput> inputs_;
    int selected_ = -1;
    int outputCount_ = 0;
    bool opened_ = false;
    std::string recDeviceOpened_;
    std::string playDeviceOpened_;
    bool lost_ = false;
};

}  // namespace tavisto
