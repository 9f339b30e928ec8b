/*
 * Ties a window's tape, markers and undo together and passes their notifications on to the
 * window's optional hooks. Also fills in the derived fields of a recording format.
 */
#include "app/windowTape.h"

#include <cmath>

namespace tavisto {

WindowTape::WindowTape(MessagePort& port, const Settings& settings, const NewTapeSettings& newTape, TapeView& view)
    : tape(port, *this, settings, newTape), markers(tape, *this, view, port, settings),
      undo(tape, markers, *this, view, port)
{
}

void WindowTape::setWaveFormat(std::int32_t rate, std::int16_t channels, std::int16_t bits, std::int16_t tag)
{
    // Works on a copy, so tape.format changes only once the derived fields are filled in.
    WaveFormat f = tape.format;
    if (rate != 0) {
        f.nSamplesPerSec = rate;
    }
    if (channels != 0) {
        f.nChannels = channels;
    }
    if (bits != 0) {
        f.wBitsPerSample = bits;
    }
    if (tag != 0) {
        f.wFormatTag = tag;
        // Back to PCM from ADPCM the sample size is no longer 4 bits.
        if (tag != WAVE_FORMAT_IMA_ADPCM && bits == 0 && f.wBitsPerSample == 4) {
            f.wBitsPerSample = 16;
        }
    }
    completeWaveFormat(f);
    tape.format = f;
}

void completeWaveFormat(WaveFormat& f)
{
    if (f.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
        f.wBitsPerSample = 4;
        f.cbSize = 2;
        // Example: 44100 Hz stereo gives 505 samples per block, nBlockAlign 512 and
        // nAvgBytesPerSec floor(512 / 505 * 44100) = 44711. Mono gives (505 + 7) / 2 = 256.
        f.wSamplesPerBlock = f.nSamplesPerSec == 48000 ? 4089 : 505;
        f.nBlockAlign = static_cast<std::int16_t>(f.nChannels == 2 ? f.wSamplesPerBlock + 7 : (f.wSamplesPerBlock + 7) / 2);
        f.nAvgBytesPerSec = static_cast<std::int32_t>(
            std::floor(static_cast<double>(f.nBlockAlign) / f.wSamplesPerBlock * f.nSamplesPerSec));
    } else {
        // Example: 16 bits stereo gives 2 * 2 = 4 bytes per frame, which times 48000 Hz gives
        // 192000 bytes per second.
        f.nBlockAlign = static_cast<std::int16_t>(std::nearbyint(f.wBitsPerSample / 8.0 * f.nChannels));
        f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
        f.cbSize = 0;
    }
}

void WindowTape::setAutoNameLabel(const std::string& label)
{
    markers.setAutoNameLabel(label);
}

bool WindowTape::isOpenInAnotherWindow(const std::string& path)
{
    return openElsewhere && openElsewhere(path);
}

void WindowTape::tapeOpened()
{
    if (onOpened) {
        onOpened();
    }
}

void WindowTape::tapeClosed()
{
    // The undo history belongs to the tape just closed, so it is cleared before the hook runs.
    undo.clearUndo();
    if (onClosed) {
        onClosed();
    }
}

}  // namespace tavisto
