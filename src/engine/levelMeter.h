#pragma once
// Level measurement of wave buffers and the state of one level meter: the
// over and blank lamps, held peaks and the over-held flag. Drawing belongs
// to the window, which reads the display state after each update.
//
// Levels are peak-to-peak amplitudes on a scale where full scale is 65536
// (16-bit PCM reaches 65535, 8-bit PCM 255 × 256).

#include "base/settings.h"
#include "base/waveFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

// Meter indexes: the recording meter and the playback meter of a window.
enum : int { recMeter = 0, playMeter = 1 };

struct LevelReading {
    bool over = false;
    double levelL = 0;  // stereo only
    double levelR = 0;  // stereo only
    double level = 0;   // stereo: the larger channel
    bool blank = false;
};

// Measures the whole frames of a buffer. A buffer without a whole frame (or a
// format no kernel handles) reads as level 0: never over, blank unless the
// threshold is absurdly low.
LevelReading calcLevel(const WaveFormat& format, std::int16_t blankLevelThreshold, const void* buffer,
                       std::int32_t byteCount);

// One bar of a meter: left or mono (bar 0), right (bar 1).
struct MeterBar {
    double level = 0;
    bool peakMarkShown = false;  // held peak drawn as a mark
    double peakMark = 0;
};

struct MeterDisplay {
    bool shown = false;  // false: nothing is shown
    bool stereo = false;
    MeterBar bars[2];
    bool overLamp = false;   // lit: the level went over
    bool blankLamp = false;  // lit: silence is being heard
};

struct LevelUpdate {
    LevelReading reading;
    bool lowerRecLevel = false;  // the automatic record level should step down now
};

class LevelMeter {
public:
    // The meter reads its hold switches, the blank threshold and the
    // automatic level switch from the settings at every call.
    LevelMeter(const Settings& settings, int index);

    int index() const { return index_; }
    bool peakHold() const;
    bool overHold() const;

    // Measures a buffer that was recorded, monitored or queued for output and
    // updates lamps, bars and held peaks.
    LevelUpdate updateLevelDisplay(const WaveFormat& format, const void* buffer, std::int32_t byteCount);

    // Wave-in (re)started: the next over buffer lowers the level again.
    void waveInStarted() { skipNextOver_ = false; }

    // The hold switch of this meter changed (the setting already holds the
    // new value); turning it off forgets what was held.
    void setLevelPeakHoldSub(bool on);
    void setLevelOverHoldSub(bool on);

    // The user let go of the held peaks: back to 0, nothing shown.
    void clearHeldPeaks();
    // The user let go of the held over.
    void clearHeldOver();
    // The device closed: nothing shown, both lamps off.
    void clearDisplay();

    // " ピークレベル右 -12デシベル 左 -14デシベル レベルオーバー" and the like;
    // "" when neither hold is on.
    std::string getLevelText(const WaveFormat& format) const;

    const MeterDisplay& display() const { return display_; }
    bool overHeld() const { return overHeld_; }
    double heldLeft() const { return heldL_; }
    double heldRight() const { return heldR_; }
    double heldMono() const { return heldMono_; }

private:
    void holdPeak(MeterBar& bar, double& held) const;
    void forgetPeaks();

    const Settings& settings_;
    int index_;
    MeterDisplay display_;
    double heldL_ = 0;
    double heldR_ = 0;
    double heldMono_ = 0;
    bool overHeld_ = false;
    bool skipNextOver_ = false;  // the automatic level acts on every second over buffer
};

// Store the switch of one meter index in the settings and apply it to every
// open window's meter of that index (the meters of other indexes are skipped).
void setPeakHoldAll(Settings& settings, int meter, bool on, const std::vector<LevelMeter*>& meters);
void setOverHoldAll(Settings& settings, int meter, bool on, const std::vector<LevelMeter*>& meters);

// A held peak as spoken: "無音" for 0 or less, else whole decibels below full
// scale followed by "デシベル".
std::string peakDecibelText(double peak);

}  // namespace tavisto
