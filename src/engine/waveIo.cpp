/*
 * Drives the recording and playback streams of an AudioBackend for the host window. It sizes and
 * allocates the wave buffers from the settings and format, picks and opens devices by name, hands
 * numbered buffers to the streams and takes them back, and tracks stream positions as unbounded
 * byte counts. Input and output each keep a FIFO of buffer indexes (inQueue_, outQueue_) in the
 * order the headers were given to the stream, so only the front one is ever tested for done.
 * collectDoneBuffers passes finished buffers to the host, and a stop of input asked for inside
 * that callback is deferred through inputBusy_. Buffer sizes change only between
 * beforeBufferParamsChange and afterBufferParamsChange, which stop all activity, then free and
 * reallocate the buffers.
 */
#include "engine/waveIo.h"

#include "base/streamUrl.h"
#include "engine/softwareVolume.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tavisto {

namespace {

const std::string notOpen = "device not open";

// Preset into the AudioError before calls that need a stream, so a missing stream is reported as
// EBADF with this text.
AudioError notOpenError()
{
    return {EBADF, notOpen};
}

}  // namespace

WaveIo::WaveIo(AudioBackend& backend, MessagePort& port, ErrorLog& log, Settings& settings, WaveIoHost& host)
    : backend_(backend),
      port_(port),
      log_(log),
      settings_(settings),
      host_(host),
      recLevel_(settings, recMeter),
      playLevel_(settings, playMeter)
{
    setFormat(format_);
}

WaveIo::~WaveIo()
{
    // The window is going away: no draining through paths that may already be gone.
    releaseDevicesQuietly();
    freeWaveBuffers();
    unlockAndFree(writeWavBuffer);
    writeWavBuffer = nullptr;
}

void WaveIo::releaseDevicesQuietly()
{
    AudioError ignored;
    // Each open stream is reset and closed with its errors dropped, then released, with no message
    // box.
    for (auto* s : {&inStream_, &outStream_}) {
        if (*s) {
            (*s)->reset(ignored);
            (*s)->close(ignored);
            s->reset();
        }
    }
    // The bookkeeping is cleared without handing any buffer to the host, unlike stopWaveInput and
    // stopWaveOutput.
    inputOpen_ = outputOpen_ = false;
    inQueue_.clear();
    outQueue_.clear();
    held_.clear();
}

void WaveIo::setFormat(const WaveFormat& format)
{
    format_ = format;
    // The mask is the negated block size. For nBlockAlign 4 it clears the low two bits, so a raw
    // position of 1023 becomes 1020, a frame boundary. A zero or negative block size counts as 1,
    // which keeps every bit.
    positionMask = static_cast<std::uint32_t>(-static_cast<std::int32_t>(std::max<std::int16_t>(format.nBlockAlign, 1)));
}

void WaveIo::setTape(Tape* tape)
{
    tape_ = tape;
    if (tape_) {
        tape_->setBufferBytes(static_cast<std::int32_t>(bufferBytes));
    }
}

std::uint32_t WaveIo::bufferBytesFor(double bytesPerSecond, double seconds)
{
    const double wanted = bytesPerSecond * seconds;
    // Rounds to the nearest power of two on a log scale. Example: 176400 bytes per second for 0.1
    // s wants 17640 bytes; log2 is about 14.1, so 16384 bytes. Under 1 byte wanted gives 1, and
    // the exponent is capped at 30.
    const double n = wanted >= 1 ? std::nearbyint(std::log(wanted) / std::log(2.0)) : 0;
    return std::uint32_t{1} << static_cast<int>(std::clamp(n, 0.0, 30.0));
}

void WaveIo::setupBufferParams()
{
    if (settings_.numWaveOutBuffers < 3) {
        settings_.numWaveOutBuffers = 3;
    }
    // Values from the settings file are kept inside what the 16-bit counts
    // and a 32-bit buffer size can hold.
    settings_.numWaveOutBuffers = std::min<std::int16_t>(settings_.numWaveOutBuffers, 1000);
    bufferBytes = bufferBytesFor(format_.nAvgBytesPerSec, settings_.waveBufferSizeInTime);

    double tm = 0;
    if (settings_.timeMachineOn) {
        // Time-machine seconds become whole buffers, rounded. The cap keeps numInBuffers, computed
        // below, at no more than 30001, inside an int16.
        tm = std::nearbyint(settings_.timeMachineValueInSecond * format_.nAvgBytesPerSec / bufferBytes);
        tm = std::clamp(tm, 0.0, 30000.0 - 2.0 * settings_.numWaveOutBuffers);
    }
    timeMachineBuffers = static_cast<std::int16_t>(tm);
    // One slot more than the time-machine buffers. Example: with numWaveOutBuffers 3 and no time
    // machine, maxHeldBuffers is 1 and numInBuffers is 7.
    maxHeldBuffers = static_cast<std::int16_t>(timeMachineBuffers + 1);
    held_.setCapacity(maxHeldBuffers);
    numInBuffers = static_cast<std::int16_t>(timeMachineBuffers + 2 * settings_.numWaveOutBuffers + 1);

    if (tape_) {
        tape_->setBufferBytes(static_cast<std::int32_t>(bufferBytes));
    }
    // Buffers of 0.2 s or less get a tick interval of 1, longer ones 200, and the host is told.
    tickInterval = settings_.waveBufferSizeInTime <= 0.2 ? 1 : 200;
    host_.setTickInterval(tickInterval);
}

void* WaveIo::allocAndLock(const std::string& label, bool zeroFill, std::size_t bytes)
{
    void* p = nullptr;
    // allocationFails_, when set, can refuse an allocation by its label; a refusal then takes the
    // same reporting path as a real failure.
    if (!allocationFails_ || !allocationFails_(label)) {
        p = zeroFill ? std::calloc(1, bytes) : std::malloc(bytes);
    }
    if (!p) {
        port_.myMsgBox(label + ": GlobalAllocに失敗しました", vbOKOnly, "");
    }
    return p;
}

void WaveIo::unlockAndFree(void* address)
{
    std::free(address);
}

bool WaveIo::allocWriteWavBuffer()
{
    if (!writeWavBuffer) {
        // Allocated once and kept; later calls only report whether it exists.
        writeWavBuffer = static_cast<std::uint8_t*>(allocAndLock("writeWavBuffer", false, writeWavBufferBytes));
    }
    return writeWavBuffer != nullptr;
}

bool WaveIo::allocWaveBuffers()
{
    // Buffers of an earlier allocation would otherwise be lost.
    freeWaveBuffers();
    // Negative counts become zero. Output headers are made per input buffer index, so they share
    // the input count.
    const auto count = static_cast<std::size_t>(std::max<std::int16_t>(numInBuffers, 0));
    const auto playCount = static_cast<std::size_t>(std::max<std::int16_t>(settings_.numWaveOutBuffers, 0));
    inBuffers.assign(count, nullptr);
    inHeaders.assign(count, nullptr);
    outHeaders.assign(count, nullptr);
    playBuffers.assign(playCount, nullptr);
    for (auto& row : bufferDisplay) {
        row.assign(count, BufferMark::free);
    }
    // -1 means no buffer in that row is marked latest.
    bufferDisplayMark[inputRow] = bufferDisplayMark[outputRow] = -1;

    const auto newHeader = [this](const std::string& label, int i) -> WaveHeader* {
        void* p = allocAndLock(label, true, sizeof(WaveHeader));
        if (!p) {
            return nullptr;
        }
        // The header is built in the zeroed block and carries its index in user, which
        // sendForWaveOutput uses as queue entry and display slot.
        auto* h = new (p) WaveHeader;
        h->user = i;
        return h;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        inBuffers[i] = static_cast<std::uint8_t*>(allocAndLock("waveInBuffer" + n, false, bufferBytes));
        // On the first failure the remaining slots stay null and buffersReady_ stays false. What
        // was allocated is released by the next freeWaveBuffers, which frees every slot.
        if (!inBuffers[i] || !(inHeaders[i] = newHeader("waveInHeader" + n, static_cast<int>(i))) ||
            !(outHeaders[i] = newHeader("waveOutHeader" + n, static_cast<int>(i)))) {
            return false;
        }
    }
    for (std::size_t i = 0; i < playCount; ++i) {
        playBuffers[i] = static_cast<std::uint8_t*>(allocAndLock("waveOutBuffer" + std::to_string(i), false, bufferBytes));
        if (!playBuffers[i]) {
            return false;
        }
    }
    // Only from here on do startWaveInput and startWaveOutput open a device.
    buffersReady_ = true;
    return true;
}

void WaveIo::freeWaveBuffers()
{
    // A device must never be left holding memory that is about to go.
    stopWaveInput();
    stopWaveOutput();
    releaseDevicesQuietly();  // a stop deferred by inputBusy
    for (std::size_t i = 0; i < inBuffers.size(); ++i) {
        unlockAndFree(inHeaders[i]);
        inHeaders[i] = nullptr;
        unlockAndFree(inBuffers[i]);
        inBuffers[i] = nullptr;
        unlockAndFree(outHeaders[i]);
        outHeaders[i] = nullptr;
    }
    for (auto& b : playBuffers) {
        unlockAndFree(b);
        b = nullptr;
    }
    buffersReady_ = false;
}

void WaveIo::beforeBufferParamsChange()
{
    host_.stopAllActivities();
    // Freeing a cache whose write failed (reported by the cache) would drop
    // recorded audio: it stays as it is, for a later flush, and is not made again.
    cacheKept_ = tapeOpen() && !tape_->flushAllCash();
    if (tapeOpen() && !cacheKept_) {
        tape_->freeCash();
    }
    freeWaveBuffers();
}

void WaveIo::afterBufferParamsChange()
{
    setupBufferParams();
    const bool buffers = allocWaveBuffers();
    if (tapeOpen()) {
        // A kept cache was never freed, so only a freed one is allocated again; the flag is then
        // cleared for the next change.
        if (!cacheKept_) {
            tape_->allocCash();
        }
        cacheKept_ = false;
        // Input restarts only when allocation succeeded, the time machine is on and the window can
        // record.
        if (buffers && settings_.timeMachineOn && host_.isRecordableWindow()) {
            startWaveInput();
        }
    }
}

// Device selection ---------------------------------------------------------

int WaveIo::findDevice(AudioDirection dir, const std::string& name, bool mapperAllowed)
{
    std::string wanted = name;
    // An empty name means the mapper when allowed; otherwise the backend's preferred device, or
    // device 0 when it has none.
    if (wanted.empty()) {
        if (mapperAllowed) {
            return waveMapper;
        }
        wanted = backend_.preferredDevice(dir);
        if (wanted.empty()) {
            return 0;
        }
    }
    std::vector<std::string> names;
    AudioError err;
    // A failed listing is logged and leaves names empty, so the search below ends at device 0.
    if (!backend_.listDevices(dir, names, err)) {
        const bool input = dir == AudioDirection::input;
        log_.writeErrorLog(std::string(input ? "waveInGetDevCaps waveInError " : "waveOutGetDevCaps waveOutError ") +
                           std::to_string(err.code) + " " + err.description);
    }
    const auto it = std::find(names.begin(), names.end(), wanted);
    if (it != names.end()) {
        return static_cast<int>(it - names.begin());
    }
    log_.writeErrorLog("デバイス" + wanted + "が見つかりませんでした");
    return 0;
}

int WaveIo::findWaveInDevice(const std::string& name, bool mapperAllowed)
{
    return findDevice(AudioDirection::input, name, mapperAllowed);
}

int WaveIo::findWaveOutDevice(const std::string& name, bool mapperAllowed)
{
    return findDevice(AudioDirection::output, name, mapperAllowed);
}

std::string WaveIo::deviceName(AudioDirection dir, int device, bool logFailure)
{
    std::vector<std::string> names;
    AudioError err;
    if (!backend_.listDevices(dir, names, err) && logFailure) {
        const bool input = dir == AudioDirection::input;
        log_.writeErrorLog(std::string(input ? "waveInGetDevCaps waveInError " : "waveOutGetDevCaps waveOutError ") +
                           std::to_string(err.code) + " " + err.description);
    }
    // An index outside the listing gives an empty name.
    if (device < 0 || static_cast<std::size_t>(device) >= names.size()) {
        return {};
    }
    return names[static_cast<std::size_t>(device)];
}

std::string WaveIo::getWaveInDeviceName(int device)
{
    return deviceName(AudioDirection::input, device, false);
}

// The name to open: "" is the server's standard device, which is also what
// device 0 becomes when the server lists no device at all. A device the
// server keeps a stable name for is opened by that name, and the setting
// takes the name it is shown by now (a description follows the locale and
// the hardware) and, from an older file, the stable name it lacked.
std::string WaveIo::openName(AudioDirection dir)
{
    const bool input = dir == AudioDirection::input;
    // A chosen input source, or a stream URL in the setting, is opened as it stands, without the
    // device list.
    if (input && (!inputSource_.empty() || isStreamUrl(settings_.recDeviceName))) {
        return chosenInput();
    }
    std::string& name = input ? settings_.recDeviceName : settings_.playDeviceName;
    std::string& serverName = input ? settings_.recDeviceServerName : settings_.playDeviceServerName;
    std::vector<AudioDevice> devices;
    AudioError err;
    if ((!name.empty() || !serverName.empty()) && backend_.listDeviceEntries(dir, devices, err)) {
        const int chosen = findChosenDevice(devices, name, serverName);
        if (chosen >= 0 && !devices[static_cast<std::size_t>(chosen)].serverName.empty()) {
            const AudioDevice& d = devices[static_cast<std::size_t>(chosen)];
            name = d.name;
            serverName = d.serverName;
            return d.serverName;
        }
    }
    // Otherwise the device is looked up by its shown name. A name found nowhere falls back to
    // device 0's name.
    const int device = findDevice(dir, name, true);
    return device == waveMapper ? std::string() : deviceName(dir, device, true);
}

std::string WaveIo::chosenInput() const
{
    return inputSource_.empty() ? settings_.recDeviceName : inputSource_;
}

std::unique_ptr<AudioStream> WaveIo::openInput(AudioError& err)
{
    const std::string name = openName(AudioDirection::input);
    // Names that are not stream URLs go straight to the backend; URLs go to openStreamInput with
    // streamTiming_.
    if (!isStreamUrl(name)) {
        return backend_.open(AudioDirection::input, name, format_, bufferBytes, err);
    }
    StreamTiming timing = streamTiming_;
    double seconds = 0;
    // A URL stream without its own clock is given the backend's virtual seconds, when the backend
    // reports having them, and is flagged as running on that clock.
    if (!timing.clock && backend_.virtualSeconds(seconds)) {
        AudioBackend& backend = backend_;
        timing.clock = [&backend] {
            double s = 0;
            backend.virtualSeconds(s);
            return s;
        };
        timing.virtualClock = true;
    }
    return openStreamInput(name, format_, timing, err);
}

void WaveIo::inputTick()
{
    if (!inputOpen_ || !inStream_) {
        return;
    }
    inStream_->engineTick();
    StreamNotice notice;
    // inStream_ is tested on each pass, so the loop ends if handling a notice released the stream.
    while (inStream_ && inStream_->takeNotice(notice)) {
        host_.streamNotice(notice);
    }
}

// Errors and the buffer display ---------------------------------------------

void WaveIo::showDeviceError(const char* call, bool input, const AudioError& err)
{
    port_.myMsgBox(std::string(call) + (input ? " waveInError " : " waveOutError ") + std::to_string(err.code) + " " +
                       err.description,
                   vbOKOnly, "");
}

void WaveIo::markQueued(int row, int index)
{
    // The row's previous latest buffer drops to queued, so at most one slot per row shows latest.
    // An out-of-range index changes nothing.
    auto& marks = bufferDisplay[row];
    if (index < 0 || static_cast<std::size_t>(index) >= marks.size()) {
        return;
    }
    const int prev = bufferDisplayMark[row];
    if (prev >= 0 && static_cast<std::size_t>(prev) < marks.size() && marks[prev] == BufferMark::latest) {
        marks[prev] = BufferMark::queued;
    }
    marks[index] = BufferMark::latest;
    bufferDisplayMark[row] = static_cast<std::int16_t>(index);
}

void WaveIo::markFree(int row, int index)
{
    auto& marks = bufferDisplay[row];
    if (index >= 0 && static_cast<std::size_t>(index) < marks.size()) {
        marks[index] = BufferMark::free;
    }
}

void WaveIo::prepare(WaveHeader& h)
{
    // Only the prepared bit is added; the other flags are left as they are.
    h.flags.fetch_or(WHDR_PREPARED, std::memory_order_acq_rel);
}

// Wave-in -----------------------------------------------------------------

bool WaveIo::startWaveInput()
{
    // The counters restart at zero on every start, even one that fails below.
    inBytesTotal_ = 0;
    inPosition_ = 0;
    lastInRaw_ = 0;
    inQueue_.clear();
    // Every buffer goes to the device: none stays kept back.
    held_.clear();
    if (!buffersReady_) {
        // The failed allocation was reported; a device without buffers would record nothing.
        return false;
    }
    AudioError err;
    inStream_ = openInput(err);
    // After the open: it may have brought the device's shown name up to date.
    openedChoice_ = chosenInput();
    if (!inStream_) {
        host_.finishRecordBlockIfHeld();
        showDeviceError("waveInOpen", true, err);
        return false;
    }
    inputOpen_ = true;
    // Every input buffer index goes to the device in order, and inQueue_ follows that order.
    for (int i = 0; i < numInBuffers; ++i) {
        // One message for a device that refuses buffers, not one per buffer.
        if (!sendForWaveInput(i)) {
            return false;
        }
    }
    if (!inStream_->start(err)) {
        showDeviceError("waveInStart", true, err);
        return false;
    }
    recLevel_.waveInStarted();
    return true;
}

bool WaveIo::sendForWaveInput(int index)
{
    if (!inputOpen_) {
        // With input closed nothing is queued and success is returned, so a caller handing a
        // buffer back after a stop sees no error.
        return true;
    }
    markQueued(inputRow, index);
    WaveHeader& h = *inHeaders[static_cast<std::size_t>(index)];
    // Each send resets the header to the whole buffer with nothing recorded.
    h.data = inBuffers[static_cast<std::size_t>(index)];
    h.bufferLength = bufferBytes;
    h.bytesRecorded.store(0, std::memory_order_relaxed);
    prepare(h);
    AudioError err;
    if (!inStream_->addBuffer(h, err)) {
        showDeviceError("waveInAddBuffer", true, err);
        return false;
    }
    // Only buffers the stream accepted enter inQueue_.
    inQueue_.push_back(index);
    return true;
}

void WaveIo::closeStream(std::unique_ptr<AudioStream>& stream, bool input)
{
    AudioError err;
    if (stream && !stream->close(err)) {
        showDeviceError(input ? "waveInClose" : "waveOutClose", input, err);
    }
    stream.reset();
}

void WaveIo::stopWaveInput()
{
    if (!inputOpen_) {
        return;
    }
    // Inside host_.inputBufferDone the stop is only requested; collectDoneBuffers carries it out
    // once that callback returns.
    if (inputBusy_) {
        stopInputRequested_ = true;
        return;
    }
    AudioError err;
    if (!inStream_->reset(err)) {
        showDeviceError("waveInReset", true, err);
    }
    inputOpen_ = false;
    // The reset gave every buffer back; what was recorded of each still counts.
    for (int i = takeInput(); i >= 0; i = takeInput()) {
        host_.inputBufferDone(i);
    }
    held_.clear();
    closeStream(inStream_, true);
    recLevel_.clearDisplay();
    host_.levelDisplayChanged(recMeter);
}

// A header still in the device's queue cannot be unprepared: the device may
// yet write it.
void WaveIo::unprepare(WaveHeader* h, bool input, int index)
{
    if (h && h->isPrepared()) {
        // Queued and not yet done, the header stays prepared and keeps its display mark, and an
        // EBUSY error is shown.
        if ((h->flags.load(std::memory_order_acquire) & (WHDR_INQUEUE | WHDR_DONE)) == WHDR_INQUEUE) {
            showDeviceError(input ? "waveInUnprepareHeader" : "waveOutUnprepareHeader", input,
                            {EBUSY, std::strerror(EBUSY)});
            return;
        }
        h->flags.fetch_and(~std::uint32_t{WHDR_PREPARED}, std::memory_order_acq_rel);
    }
    markFree(input ? inputRow : outputRow, index);
}

int WaveIo::takeInput()
{
    if (inQueue_.empty()) {
        return -1;
    }
    const int i = inQueue_.front();
    inQueue_.pop_front();
    unprepare(inHeaders[static_cast<std::size_t>(i)], true, i);
    // Every taken input buffer, done or reset, adds its recorded bytes to inBytesTotal_.
    inBytesTotal_ += recordedBytes(i);
    return i;
}

int WaveIo::takeOutput()
{
    if (outQueue_.empty()) {
        return -1;
    }
    const int i = outQueue_.front();
    outQueue_.pop_front();
    unprepare(outHeaders[static_cast<std::size_t>(i)], false, i);
    return i;
}

int WaveIo::takeDoneInput()
{
    // Only the front is tested, because inQueue_ holds buffers in the order given; a later done
    // one waits behind an unfinished front.
    if (inQueue_.empty() || !inHeaders[static_cast<std::size_t>(inQueue_.front())]->isDone()) {
        return -1;
    }
    return takeInput();
}

int WaveIo::takeDoneOutput()
{
    if (outQueue_.empty() || !outHeaders[static_cast<std::size_t>(outQueue_.front())]->isDone()) {
        return -1;
    }
    return takeOutput();
}

void WaveIo::collectDoneBuffers()
{
    // Repeats until a pass finds neither side done, handing input and output buffers over
    // alternately, one of each per pass.
    for (bool found = true; found;) {
        found = false;
        const int in = takeDoneInput();
        if (in >= 0) {
            // inputBusy_ spans the host callback, during which stopWaveInput only records the
            // request.
            inputBusy_ = true;
            host_.inputBufferDone(in);
            inputBusy_ = false;
            if (stopInputRequested_) {
                stopInputRequested_ = false;
                stopWaveInput();
                // After a deferred stop, input keeps the loop going no further; a done output
                // buffer still can.
                host_.waveInputStoppedLate();
            } else {
                found = true;
            }
        }
        const int out = takeDoneOutput();
        if (out >= 0) {
            host_.outputBufferDone(out);
            found = true;
        }
    }
}

std::uint32_t WaveIo::countMonitored(int index)
{
    const std::uint32_t n = recordedBytes(index);
    monitorBytesTotal_ += n;
    return n;
}

bool WaveIo::holdForTimeMachine(int index)
{
    // A non-negative result is a buffer index let go from holding, which goes back to the device;
    // a negative one needs nothing sent.
    const int out = held_.hold(index);
    return out < 0 || sendForWaveInput(out);
}

double WaveIo::heldBytes() const
{
    double bytes = 0;
    for (const int i : held_.held()) {
        bytes += recordedBytes(i);
    }
    return bytes;
}

std::uint32_t WaveIo::recordedBytes(int index) const
{
    return inHeaders[static_cast<std::size_t>(index)]->bytesRecorded.load(std::memory_order_acquire);
}

void WaveIo::stopWaveInputIfNecessary()
{
    if (!inputOpen_) {
        return;
    }
    const WaveInputUse use = host_.waveInputUse();
    // Input stays open while recording without a pending stop, the time machine, monitoring,
    // arming or intermittent use wants it; it closes only when none does.
    if ((use.recording && !use.stopPending) || settings_.timeMachineOn || use.monitoring || use.armed ||
        use.intermittent) {
        return;
    }
    stopWaveInput();
}

// Wave-out ----------------------------------------------------------------

bool WaveIo::startWaveOutput()
{
    monitorBytesTotal_ = 0;
    outBytesTotal_ = 0;
    outPosition_ = 0;
    lastOutRaw_ = 0;
    outQueue_.clear();
    if (!buffersReady_) {
        return false;
    }
    AudioError err;
    outStream_ = backend_.open(AudioDirection::output, openName(AudioDirection::output),
                               format_, bufferBytes, err);
    if (!outStream_) {
        showDeviceError("waveOutOpen", false, err);
        return false;
    }
    outputOpen_ = true;
    host_.waveOutputStarted();
    return true;
}

bool WaveIo::sendForWaveOutput(WaveHeader& h, std::uint8_t* data, std::uint32_t bytes)
{
    // Volume is applied to the data in place before the meter reads it, so the play meter shows
    // the level as sent.
    if (settings_.usePlayVolume) {
        doVolume(format_, data, static_cast<std::int32_t>(bytes), settings_.playVolume);
    }
    playLevel_.updateLevelDisplay(format_, data, static_cast<std::int32_t>(bytes));
    host_.levelDisplayChanged(playMeter);
    h.data = data;
    h.bufferLength = bytes;
    // h.user is the buffer's index set at allocation; it is both the display slot and the
    // outQueue_ entry.
    markQueued(outputRow, h.user);
    prepare(h);
    AudioError err = notOpenError();
    if (!outStream_ || !outStream_->addBuffer(h, err)) {
        showDeviceError("waveOutWrite", false, err);
        return false;
    }
    outQueue_.push_back(h.user);
    outBytesTotal_ += bytes;
    return true;
}

void WaveIo::stopWaveOutput()
{
    if (!outputOpen_) {
        return;
    }
    AudioError err;
    // Reset first so the stream gives every buffer back; each then goes to the host before the
    // stream is closed.
    if (!outStream_->reset(err)) {
        showDeviceError("waveOutReset", false, err);
    }
    outputOpen_ = false;
    for (int i = takeOutput(); i >= 0; i = takeOutput()) {
        host_.outputBufferDone(i);
    }
    closeStream(outStream_, false);
    host_.passHeldMonitorBuffer();
    playLevel_.clearDisplay();
    host_.levelDisplayChanged(playMeter);
    host_.waveOutputStopped();
}

// Positions ---------------------------------------------------------------

void WaveIo::unwrapPosition(std::uint32_t raw, std::uint32_t mask, std::int32_t& lastRaw, double& position)
{
    // Example: lastRaw 2147483548 and a new raw count of 2147483748, read as int32, give r =
    // -2147483548. r - lastRaw is -4294967096, and adding 2^32 gives the true 200 bytes. Passing
    // 2^32 needs no case: lastRaw -100 to r 100 is already +200.
    const auto r = static_cast<std::int32_t>(raw & mask);
    if (lastRaw > 999999 && r < 0) {
        // The count passed 2^31 since the last reading.
        position += static_cast<double>(r) - lastRaw + 4294967296.0;
    } else {
        position += static_cast<double>(r) - lastRaw;
    }
    lastRaw = r;
}

bool WaveIo::getPosition(AudioStream* stream, bool input, double& position, std::int32_t& lastRaw)
{
    std::uint32_t raw = 0;
    AudioError err = notOpenError();
    // On failure the error is shown, and the position and lastRaw are left as they were.
    if (!stream || !stream->getPosition(raw, err)) {
        showDeviceError(input ? "waveInGetPosition" : "waveOutGetPosition", input, err);
        return false;
    }
    unwrapPosition(raw, positionMask, lastRaw, position);
    return true;
}

bool WaveIo::getInputPosition(double& position)
{
    if (!getPosition(inStream_.get(), true, inPosition_, lastInRaw_)) {
        return false;
    }
    position = inPosition_;
    return true;
}

bool WaveIo::measureInputPosition(double& position)
{
    if (inStream_) {
        // The stream is asked to measure its position before it is read.
        inStream_->measurePosition();
    }
    return getInputPosition(position);
}

bool WaveIo::getOutputPosition(double& position)
{
    if (!getPosition(outStream_.get(), false, outPosition_, lastOutRaw_)) {
        return false;
    }
    position = outPosition_;
    return true;
}

}  // namespace tavisto
