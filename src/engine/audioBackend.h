#pragma once
// The sound device seen by the wave layer: streams that take buffers in a
// queue and hand them back done, in the same order. Backends with a thread of
// their own touch a queued header only through its atomic fields and never
// after the header came back done; the engine polls the done flags.

#include "base/waveFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavisto {

enum : std::uint32_t { WHDR_DONE = 1, WHDR_PREPARED = 2, WHDR_INQUEUE = 16 };

// One wave buffer's header. data and bufferLength are set by the engine before
// the header is queued; bytesRecorded (input) and the done flag are written by
// the backend, possibly from its own thread, done last with release order.
struct WaveHeader {
    std::uint8_t* data = nullptr;
    std::uint32_t bufferLength = 0;
    std::atomic<std::uint32_t> bytesRecorded{0};
    std::int32_t user = 0;  // the buffer's index, set once at allocation
    std::atomic<std::uint32_t> flags{0};

    bool isDone() const { return (flags.load(std::memory_order_acquire) & WHDR_DONE) != 0; }
    bool isPrepared() const { return (flags.load(std::memory_order_acquire) & WHDR_PREPARED) != 0; }
};

enum class AudioDirection { input, output };

// A device failure: a code (the server's error number; 0 when none applies)
// and its description.
struct AudioError {
    int code = 0;
    std::string description;
};

// What a network stream input tells the deck besides its sound: a fault
// (the connection failed, dropped or stalled; it is being opened again), the
// sound back after a fault, the stream's end, or a new title from its
// metadata, beginning at input byte atByte (the scale of getPosition).
struct StreamNotice {
    enum Kind { fault, connected, ended, title } kind = fault;
    std::string text;  // fault, connected, ended: what to say (no password in it); title: the title
    double atByte = 0;
};

// An open wave-in or wave-out device. Input streams fill queued buffers up to
// their bufferLength (IMA ADPCM: whole blocks of the format's nBlockAlign);
// output streams play bufferLength bytes of each.
class AudioStream {
public:
    virtual ~AudioStream() = default;

    // Queues h after the buffers already queued; UI thread; false with err set
    // when the device refuses it (h is then not queued).
    virtual bool addBuffer(WaveHeader& h, AudioError& err) = 0;

    // Input: starts recording into the queued buffers; UI thread; false with
    // err set when the device cannot start. Output streams play on addBuffer.
    virtual bool start(AudioError& err) = 0;

    // Stops the device and returns every queued buffer at once, marked done
    // (a partly filled input buffer keeps its recorded count); UI thread;
    // false with err set, buffers still returned, when the server is gone.
    // Input first waits, a moment at most, for what the device captured up
    // to now and had not yet handed over: nothing before a stop is lost.
    virtual bool reset(AudioError& err) = 0;

    // Bytes captured (input) or played (output) since open, in the format's
    // bytes, as a 32-bit count that wraps; UI thread; false with err set when
    // the device cannot tell (then bytes is left alone). Input counts what is
    // in the buffers and what the device has captured but not yet handed
    // over, which a reset still delivers.
    virtual bool getPosition(std::uint32_t& bytes, AudioError& err) = 0;

    // Input: the next getPosition counts from a measurement of the device
    // made now, not from an earlier one carried forward, which may miss the
    // capture by one of the server's cycles or a clock's drift: for the
    // position a start or stop is placed at. UI thread; waits briefly for the
    // server; cannot fail (one that does not answer leaves the earlier
    // measurement).
    virtual void measurePosition() {}

    // Resets if needed and releases the device; UI thread; false with err set
    // when the server did not confirm (the stream is released anyway).
    virtual bool close(AudioError& err) = 0;

    // Lets an input without a device clock of its own (a network stream)
    // hand over the sound that fell due; UI thread, once per engine tick;
    // cannot fail.
    virtual void engineTick() {}

    // The oldest notice not yet taken; UI thread; false when there is none.
    virtual bool takeNotice(StreamNotice& notice)
    {
        (void)notice;
        return false;
    }
};

// A device as the list shows it and as the server keeps it.
struct AudioDevice {
    std::string name;               // what listDevices gives
    std::string serverName;         // stable across locales and restarts; "" when the backend has none
    std::string serverDescription;  // the server's own, which older settings files hold
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // The device names of one direction in the server's order; UI thread;
    // false with err set when the server cannot be asked (names left empty).
    virtual bool listDevices(AudioDirection dir, std::vector<std::string>& names, AudioError& err) = 0;

    // The devices of one direction, in listDevices' order, with the server's
    // names beside the shown ones; UI thread; false with err set when the
    // server cannot be asked. The default has only the shown names.
    virtual bool listDeviceEntries(AudioDirection dir, std::vector<AudioDevice>& devices, AudioError& err);

    // The name of the device the user chose as standard; UI thread; "" when
    // there is none or the server cannot be asked.
    virtual std::string preferredDevice(AudioDirection dir) = 0;

    // Opens a device by name or server name ("" = the standard device) with the tape's
    // format; bufferBytes, the engine's wave buffer size, bounds how much the
    // server may buffer; UI thread; nullptr with err set on failure.
    virtual std::unique_ptr<AudioStream> open(AudioDirection dir, const std::string& deviceName,
                                              const WaveFormat& format, std::uint32_t bufferBytes,
                                              AudioError& err) = 0;

    // Lets a backend without a thread of its own move its clock; UI thread,
    // once per engine tick of tickSeconds; cannot fail.
    virtual void engineTick(double tickSeconds) { (void)tickSeconds; }

    // A backend whose clock is moved by engine ticks rather than time tells
    // the seconds it has moved, so a stream input keeps the same time; UI
    // thread; false for a backend that runs on the wall clock.
    virtual bool virtualSeconds(double& seconds) const
    {
        (void)seconds;
        return false;
    }
};

// The device a setting chooses: by the server's name where the setting has
// one, else by the name shown, else by the server's own description (which
// a file written before the names were kept holds); -1 when none is listed.
int findChosenDevice(const std::vector<AudioDevice>& devices, const std::string& name, const std::string& serverName);

// The backend chosen by TAVISTO_AUDIO: "simulated" gives a SimulatedBackend
// (input TAVISTO_SIM_INPUT, output TAVISTO_SIM_OUTPUT) whose clock follows the
// wall clock, or engine ticks when virtualClock is set; anything else the
// PulseAudio backend.
std::unique_ptr<AudioBackend> createAudioBackend(bool virtualClock);

}  // namespace tavisto
