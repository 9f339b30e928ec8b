/*
 * Measures peak-to-peak levels of PCM or IMA ADPCM buffers with the native kernels and keeps one
 * meter's lamps, bars and held peaks. calcLevel picks a kernel by format and scales each result
 * toward a full scale of 65536. LevelMeter::updateLevelDisplay runs calcLevel on each buffer and
 * then updates the over lamp, the blank lamp, the bars and, while peak hold is on, the held peaks.
 * The hold switches live in the shared Settings, so setPeakHoldAll and setOverHoldAll store a
 * switch there first and then tell each meter of the matching index to drop what it held.
 */
#include "engine/levelMeter.h"

#include "engine/bufferFrames.h"
#include "native/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavisto {

namespace {

// 16-bit samples within two steps of either end count as over.
constexpr int kOverMax16 = 32764;
constexpr int kOverMin16 = -32765;

// Example: min -100 and max 300 give a span of 400.
double span(int lo, int hi)
{
    return std::abs(static_cast<double>(hi) - lo);
}

// The step index rises with loudness; 20 steps more read as ten times the
// level, and index 50 as 10000.
double adpcmLevel(int maxIndex)
{
    // Example: index 10 gives 10^(40/20) = 100, and index 0 still gives about 31.6, so a measured
    // ADPCM buffer never reads as level 0.
    return std::pow(10.0, (maxIndex + 30) / 20.0);
}

void measurePcm16(const WaveFormat& format, const void* buffer, std::int32_t frames, LevelReading& r)
{
    const auto* samples = static_cast<const std::int16_t*>(buffer);
    if (isStereo(format)) {
        std::int16_t minL, maxL, minR, maxR;
        getMinMaxStereoSint16(samples, frames, &minL, &maxL, &minR, &maxR);
        // Over when any channel comes within two steps of either end: a max of 32765 counts, 32764
        // does not, and a min of -32766 counts.
        r.over = maxL > kOverMax16 || minL < kOverMin16 || minR < kOverMin16 || maxR > kOverMax16;
        r.levelL = span(minL, maxL);
        r.levelR = span(minR, maxR);
        r.level = std::max(r.levelL, r.levelR);
    } else {
        std::int16_t min, max;
        getMinMaxMonoSint16(samples, frames, &min, &max);
        r.over = min < kOverMin16 || max > kOverMax16;
        r.level = span(min, max);
    }
}

// 8-bit results come centred (-128 .. 127); either end is over.
void measurePcm8(const WaveFormat& format, const void* buffer, std::int32_t frames, LevelReading& r)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    if (isStereo(format)) {
        std::int16_t minL, maxL, minR, maxR;
        getMinMaxStereoUint8(bytes, frames, &minL, &maxL, &minR, &maxR);
        r.over = minL == -128 || minR == -128 || maxL == 127 || maxR == 127;
        // Multiplying by 256 puts 8-bit spans on the 16-bit scale: a full swing from -128 to 127
        // gives 255 * 256 = 65280.
        r.levelL = span(minL, maxL) * 256;
        r.levelR = span(minR, maxR) * 256;
        r.level = std::max(r.levelL, r.levelR);
    } else {
        std::int16_t min, max;
        getMinMaxMonoUint8(bytes, frames, &min, &max);
        r.over = min == -128 || max == 127;
        r.level = span(min, max) * 256;
    }
}

void measureAdpcm(const WaveFormat& format, const void* buffer, std::int32_t blocks, LevelReading& r)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    if (isStereo(format)) {
        std::int16_t maxL, maxR;
        // Only the peak step indexes come back, so an ADPCM reading never sets over.
        getMaxLevelDviAdpcmStereo(bytes, format.nBlockAlign, blocks, &maxL, &maxR);
        r.levelL = adpcmLevel(maxL);
        r.levelR = adpcmLevel(maxR);
        r.level = std::max(r.levelL, r.levelR);
    } else {
        std::int16_t max;
        getMaxLevelDviAdpcmMono(bytes, format.nBlockAlign, blocks, &max);
        r.level = adpcmLevel(max);
    }
}

}  // namespace

LevelReading calcLevel(const WaveFormat& format, std::int16_t blankLevelThreshold, const void* buffer,
                       std::int32_t byteCount)
{
    LevelReading r;
    // The kernels always read a first frame, so a buffer without one is not
    // measured at all.
    const std::int32_t frames = wholeFrames(format, byteCount);
    if (frames > 0) {
        // ADPCM is recognised by its format tag; any other tag is treated as PCM, 16-bit or else
        // 8-bit.
        if (format.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
            measureAdpcm(format, buffer, frames, r);
        } else if (format.wBitsPerSample == 16) {
            measurePcm16(format, buffer, frames, r);
        } else {
            measurePcm8(format, buffer, frames, r);
        }
    }
    // Blank means the level lies below the threshold in decibels of full scale. With a threshold
    // of -60 the limit is 65536 * 0.001 ≈ 65.5, so a level of 65 is blank and 66 is not.
    r.blank = 65536.0 * std::pow(10.0, blankLevelThreshold / 20.0) > r.level;
    return r;
}

LevelMeter::LevelMeter(const Settings& settings, int index) : settings_(settings), index_(index) {}

bool LevelMeter::peakHold() const
{
    return index_ == recMeter ? settings_.recPeakHold : settings_.playPeakHold;
}

bool LevelMeter::overHold() const
{
    return index_ == recMeter ? settings_.recOverHold : settings_.playOverHold;
}

LevelUpdate LevelMeter::updateLevelDisplay(const WaveFormat& format, const void* buffer, std::int32_t byteCount)
{
    LevelUpdate u;
    u.reading = calcLevel(format, settings_.blankLevelThreshold, buffer, byteCount);
    const LevelReading& r = u.reading;

    // An over lights the lamp. Without over hold, the next buffer that is not over turns it off
    // again; with over hold, overHeld_ keeps it lit until clearHeldOver.
    if (r.over) {
        display_.overLamp = true;
        if (index_ == recMeter && settings_.useAutoLevel) {
            // On the recording meter with automatic level, lowering is requested on alternate over
            // buffers: the first over asks, the next one skips, and so on, until waveInStarted
            // resets the toggle.
            u.lowerRecLevel = !skipNextOver_;
            skipNextOver_ = !skipNextOver_;
        }
        if (overHold()) {
            overHeld_ = true;
        }
    } else if (!overHeld_) {
        display_.overLamp = false;
    }
    display_.blankLamp = r.blank;

    display_.shown = true;
    display_.stereo = isStereo(format);
    // Both bars are reset on each update, so a peak mark appears only on updates where holdPeak
    // sets one.
    display_.bars[0] = MeterBar{};
    display_.bars[1] = MeterBar{};
    if (display_.stereo) {
        display_.bars[0].level = r.levelL;
        display_.bars[1].level = r.levelR;
    } else {
        display_.bars[0].level = r.level;
    }
    if (peakHold()) {
        if (display_.stereo) {
            holdPeak(display_.bars[0], heldL_);
            holdPeak(display_.bars[1], heldR_);
        } else {
            holdPeak(display_.bars[0], heldMono_);
        }
    }
    return u;
}

// A new high replaces the held peak; otherwise the held peak is marked.
void LevelMeter::holdPeak(MeterBar& bar, double& held) const
{
    // Example: with 1000 held, a bar of 800 shows a mark at 1000; a bar of 1200 raises the held
    // peak to 1200 and shows no mark on that update.
    if (bar.level > held) {
        held = bar.level;
    } else {
        bar.peakMarkShown = true;
        bar.peakMark = held;
    }
}

void LevelMeter::setLevelPeakHoldSub(bool on)
{
    // Turning a hold on changes nothing here, because the setting is read again at the next
    // update.
    if (!on) {
        forgetPeaks();
    }
}

void LevelMeter::setLevelOverHoldSub(bool on)
{
    if (!on) {
        clearHeldOver();
    }
}

void LevelMeter::forgetPeaks()
{
    heldL_ = 0;
    heldR_ = 0;
    heldMono_ = 0;
    for (MeterBar& bar : display_.bars) {
        bar.peakMarkShown = false;
        bar.peakMark = 0;
    }
}

void LevelMeter::clearHeldPeaks()
{
    forgetPeaks();
    // Unlike forgetPeaks, this also hides the meter until the next update.
    display_.shown = false;
    display_.bars[0] = MeterBar{};
    display_.bars[1] = MeterBar{};
}

void LevelMeter::clearHeldOver()
{
    overHeld_ = false;
    display_.overLamp = false;
}

void LevelMeter::clearDisplay()
{
    // Resets everything shown, including the over lamp, but keeps the held peaks and overHeld_.
    display_ = MeterDisplay{};
}

std::string LevelMeter::getLevelText(const WaveFormat& format) const
{
    std::string text;
    // Stereo text names the right channel before the left.
    if (peakHold()) {
        if (isStereo(format)) {
            text += " ピークレベル右 " + peakDecibelText(heldR_) + " 左 " + peakDecibelText(heldL_);
        } else {
            text += " ピークレベル " + peakDecibelText(heldMono_);
        }
    }
    // The over part is added only while over hold is on and an over is held.
    if (overHold() && overHeld_) {
        text += " レベルオーバー";
    }
    return text;
}

void setPeakHoldAll(Settings& settings, int meter, bool on, const std::vector<LevelMeter*>& meters)
{
    (meter == recMeter ? settings.recPeakHold : settings.playPeakHold) = on;
    // The setting is stored first because each meter reads it; only meters of the same index are
    // told.
    for (LevelMeter* m : meters) {
        if (m->index() == meter) {
            m->setLevelPeakHoldSub(on);
        }
    }
}

void setOverHoldAll(Settings& settings, int meter, bool on, const std::vector<LevelMeter*>& meters)
{
    (meter == recMeter ? settings.recOverHold : settings.playOverHold) = on;
    for (LevelMeter* m : meters) {
        if (m->index() == meter) {
            m->setLevelOverHoldSub(on);
        }
    }
}

std::string peakDecibelText(double peak)
{
    if (peak <= 0) {
        return "無音";
    }
    // Whole decibels, halves away from zero; through an integer, so a level
    // just under full scale reads "0", not "-0".
    const auto db = static_cast<long long>(std::round(20.0 * std::log10(peak / 65536.0)));
    // Example: a peak of 32768 gives 20·log10(0.5) ≈ -6.02, which rounds to -6; a peak of 6553.6
    // gives -20.
    return std::to_string(db) + "デシベル";
}

}  // namespace tavisto
