#pragma once
// One window's pair of wave devices and their buffers: buffer sizes from the
// settings and the tape's format, allocation, opening, queuing, draining and
// closing, and device positions unwrapped past 2^32. Everything runs on the UI
// thread; completion is seen by polling the headers' done flags.

#include "base/errorLog.h"
#include "base/messagePort.h"
#include "base/settings.h"
#include "base/waveFormat.h"
#include "engine/audioBackend.h"
#include "engine/levelMeter.h"
#include "engine/stream/streamInput.h"
#include "engine/timeMachineRing.h"
#include "engine/waveIoHost.h"
#include "tape/tape.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavisto {

class WaveIo {
public:
    enum : int { waveMapper = -1, inputRow = 0, outputRow = 1 };
    enum : std::uint32_t { writeWavBufferBytes = 524288 };

    // How a square of the buffer display looks: not queued, queued, or the
    // most recently queued buffer of its row.
    enum class BufferMark : std::uint8_t { free, queued, latest };

    // Says, by allocation label ("waveOutHeader2"), whether an allocation
    // fails as if memory had run out; for tests of the failure paths.
    using AllocationFailure = std::function<bool(const std::string& label)>;

    WaveIo(AudioBackend& backend, MessagePort& port, ErrorLog& log, Settings& settings, WaveIoHost& host);
    ~WaveIo();
    WaveIo(const WaveIo&) = delete;
    WaveIo& operator=(const WaveIo&) = delete;

    // The tape's format; also sets positionMask. Buffers are not touched.
    void setFormat(const WaveFormat& format);
    const WaveFormat& format() const { return format_; }

    // The window's open tape, or nullptr: its cache is written out and freed
    // before the buffers change and made again after, and it learns the
    // buffer size.
    void setTape(Tape* tape);

    void setAllocationFailure(AllocationFailure f) { allocationFails_ = std::move(f); }

    // What wave-in opens instead of the recording device of the settings: a
    // device's name or a stream's URL (an extended timer entry's source);
    // "" the settings' choice. Takes effect at the next open.
    void setInputSource(const std::string& source) { inputSource_ = source; }
    const std::string& inputSource() const { return inputSource_; }
    // The name or URL wave-in opens now.
    std::string chosenInput() const;
    // Wave-in is open on what is chosen now (false when closed, or opened
    // from a source since given back).
    bool inputIsChosen() const { return inputOpen_ && openedChoice_ == chosenInput(); }
    // Timing of stream inputs opened from now on; the clock defaults to the
    // backend's virtual clock where it has one, else the wall clock.
    void setStreamTiming(const StreamTiming& timing) { streamTiming_ = timing; }

    // Once per engine tick: an input without a device clock of its own (a
    // stream) hands over what fell due, and its notices go to the host.
    void inputTick();

    void setupBufferParams();
    // The buffer size for seconds of audio at bytesPerSecond: the nearest
    // power of two, at most 2^30.
    static std::uint32_t bufferBytesFor(double bytesPerSecond, double seconds);
    bool allocWaveBuffers();
    void freeWaveBuffers();
    void* allocAndLock(const std::string& label, bool zeroFill, std::size_t bytes);
    void unlockAndFree(void* address);

    // The 512 KiB transfer buffer of editing and export, kept for the window's life.
    bool allocWriteWavBuffer();

    void beforeBufferParamsChange();
    void afterBufferParamsChange();

    bool startWaveInput();
    void stopWaveInput();
    bool startWaveOutput();
    void stopWaveOutput();
    bool sendForWaveInput(int index);
    bool sendForWaveOutput(WaveHeader& h, std::uint8_t* data, std::uint32_t bytes);
    std::uint32_t recordedBytes(int index) const;
    bool getInputPosition(double& position);
    // The same measured on the device now, for where a start or stop is placed.
    bool measureInputPosition(double& position);
    bool getOutputPosition(double& position);
    void stopWaveInputIfNecessary();

    // The oldest queued input (output) buffer if the device has finished it:
    // off the queue and unprepared, an input buffer's bytes counted in
    // inBytesTotal; -1 when there is none.
    int takeDoneInput();
    int takeDoneOutput();
    // Hands every finished buffer to the host, oldest first, input and output
    // alternating, until none is left, so a late tick catches up on all of
    // them. A stop of wave-in asked for while the host had an input buffer
    // happens once the host has handed it back.
    void collectDoneBuffers();

    // Input buffer index has passed the monitor (heard, or kept though it
    // could not be heard): its bytes count on the monitored scale.
    std::uint32_t countMonitored(int index);

    // The time machine: input buffer index is kept back while nothing
    // records; the oldest one that no longer fits is queued again.
    bool holdForTimeMachine(int index);
    double heldBytes() const;
    // The held buffers, oldest first, for the caller to queue again.
    std::vector<int> takeHeld() { return held_.takeAll(); }
    const TimeMachineRing& timeMachine() const { return held_; }

    // Device state.
    bool inputOpen() const { return inputOpen_; }
    bool outputOpen() const { return outputOpen_; }
    // A stop of wave-in is deferred while the host processes an input buffer.
    bool inputBusy() const { return inputBusy_; }
    int inQueued() const { return static_cast<int>(inQueue_.size()); }
    int outQueued() const { return static_cast<int>(outQueue_.size()); }
    // The oldest queued buffer, -1 none.
    int inHead() const { return inQueue_.empty() ? -1 : inQueue_.front(); }
    int outHead() const { return outQueue_.empty() ? -1 : outQueue_.front(); }
    // Bytes the input delivered since wave-in opened.
    double inBytesTotal() const { return inBytesTotal_; }
    // Bytes queued for output since wave-out opened.
    double outBytesTotal() const { return outBytesTotal_; }
    // Input bytes that passed the monitor since wave-out opened.
    double monitorBytesTotal() const { return monitorBytesTotal_; }
    // The last device positions read, unwrapped.
    double inPosition() const { return inPosition_; }
    double outPosition() const { return outPosition_; }

    int findWaveInDevice(const std::string& name, bool mapperAllowed);
    int findWaveOutDevice(const std::string& name, bool mapperAllowed);
    std::string getWaveInDeviceName(int device);

    // The recording meter (recMeter) and the playback meter (playMeter):
    // queued output is measured here, recorded input by the recording path.
    LevelMeter& levelMeter(int meter) { return meter == recMeter ? recLevel_ : playLevel_; }

    // One step of the position unwrapping: raw is the device's 32-bit byte
    // count, mask clears the bytes of a part block.
    static void unwrapPosition(std::uint32_t raw, std::uint32_t mask, std::int32_t& lastRaw, double& position);

    // Buffer sizes and counts.
    std::uint32_t bufferBytes = 0;
    std::int16_t numInBuffers = 0;
    std::int16_t timeMachineBuffers = 0;
    std::int16_t maxHeldBuffers = 0;
    int tickInterval = 200;  // milliseconds

    // Buffers and headers by index; 0 where not allocated.
    std::vector<std::uint8_t*> inBuffers;
    std::vector<WaveHeader*> inHeaders;
    std::vector<WaveHeader*> outHeaders;
    std::vector<std::uint8_t*> playBuffers;
    std::uint8_t* writeWavBuffer = nullptr;

    std::uint32_t positionMask = ~std::uint32_t{3};

    // What the buffer display draws: one mark per buffer index and row, and
    // the index of the most recently queued buffer of each row (-1 none).
    std::vector<BufferMark> bufferDisplay[2];
    std::int16_t bufferDisplayMark[2] = {-1, -1};

private:
    int findDevice(AudioDirection dir, const std::string& name, bool mapperAllowed);
    std::string deviceName(AudioDirection dir, int device, bool logFailure);
    std::string openName(AudioDirection dir);
    std::unique_ptr<AudioStream> openInput(AudioError& err);
    bool getPosition(AudioStream* stream, bool input, double& position, std::int32_t& lastRaw);
    void showDeviceError(const char* call, bool input, const AudioError& err);
    void markQueued(int row, int index);
    void markFree(int row, int index);
    void prepare(WaveHeader& h);
    void unprepare(WaveHeader* h, bool input, int index);
    int takeInput();
    int takeOutput();
    void releaseDevicesQuietly();
    void closeStream(std::unique_ptr<AudioStream>& stream, bool input);

    AudioBackend& backend_;
    MessagePort& port_;
    ErrorLog& log_;
    Settings& settings_;
    WaveIoHost& host_;
    WaveFormat format_;
    bool tapeOpen() const { return tape_ && tape_->fileOpened; }

    Tape* tape_ = nullptr;
    std::string inputSource_;
    std::string openedChoice_;  // chosenInput() when wave-in opened
    StreamTiming streamTiming_;
    bool cacheKept_ = false;
    AllocationFailure allocationFails_;
    bool buffersReady_ = false;
    LevelMeter recLevel_;
    LevelMeter playLevel_;
    std::unique_ptr<AudioStream> inStream_;
    std::unique_ptr<AudioStream> outStream_;

    bool inputOpen_ = false;
    bool outputOpen_ = false;
    bool inputBusy_ = false;
    bool stopInputRequested_ = false;
    // Buffer indices in the order the device holds them, oldest first.
    std::deque<int> inQueue_;
    std::deque<int> outQueue_;
    double inBytesTotal_ = 0;
    double outBytesTotal_ = 0;
    double monitorBytesTotal_ = 0;
    double inPosition_ = 0;
    double outPosition_ = 0;
    std::int32_t lastInRaw_ = 0;
    std::int32_t lastOutRaw_ = 0;
    TimeMachineRing held_;
};

}  // namespace tavisto
