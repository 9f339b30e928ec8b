/*
 * Records a deck's incoming audio into its tape, placing start and stop to the byte on one of two
 * scales: input bytes the device delivered, or bytes heard through the monitor while monitoring.
 * Commands and the silence detector start and stop recordings. A stop is first only placed
 * (stopPending_); the recording ends when the buffer path appends the buffer holding it, or when
 * finishIfDrained sees the input closed. A manual start can take bytes from before the press out
 * of the time machine's held buffers, while an automatic start waits for its buffer. Song
 * delimiters are markers set at each start, after silence and at intervals, and renamed by stream
 * titles arriving shortly after.
 */
#include "engine/recorder.h"

#include "base/dateTime.h"
#include "engine/deck.h"
#include "engine/softwareVolume.h"
#include "engine/timerSchedule.h"

#include <algorithm>
#include <cmath>

namespace tavisto {

namespace {

// Engine rounding: halves to the even neighbour.
double roundEven(double x)
{
    // Depends on the floating-point environment keeping its default round-to-nearest mode, since
    // nearbyint follows the current mode.
    return std::nearbyint(x);
}

// Clamps before the cast, so an out-of-range byte difference such as 3e9 becomes 2147483647
// instead of an undefined conversion.
std::int32_t byteCount(double x)
{
    return static_cast<std::int32_t>(std::clamp(roundEven(x), -2147483648.0, 2147483647.0));
}

}  // namespace

// The clock defaults to nowDate until setClock replaces it.
Recorder::Recorder(Deck& deck) : deck_(deck), clock_(nowDate) {}

bool Recorder::monitoring() const
{
    return deck_.player.monitoring();
}

// The bytes between capture and hearing while monitoring.
double Recorder::lagBytes(double inPos, double outPos) const
{
    const WaveIo& w = deck_.waveIo;
    // Output bytes queued past the playing position, plus bytes the device captured but has not
    // yet delivered, plus what the player holds back for the monitor.
    return (w.outBytesTotal() - outPos) + (inPos - w.inBytesTotal()) + deck_.player.savedBytesForMonitor();
}

// --- commands ---------------------------------------------------------------

void Recorder::recStartCommand(RecordStart how)
{
    // An armed stop takes priority: any start command while one is armed only disarms it and
    // leaves the recording running.
    if (recStopArmed_) {
        stopRecStopArm();
    } else if (how == RecordStart::armed) {
        startRecStartArm(false);
    } else if (how == RecordStart::pingPong) {
        startPingPongRecording();
    } else {
        startRecording(false, 0, false);
    }
}

void Recorder::recStopCommand(RecordStop how)
{
    if (how == RecordStop::armed) {
        startRecStopArm();
        return;
    }
    // Intermittent mode ends first, so stopRecordingFinal does not arm a new start after this
    // stop.
    if (intermittentRecording_) {
        stopIntermittentRecording();
    }
    if (recStartArmed_) {
        stopRecStartArm();
    } else {
        stopRecording();
    }
}

void Recorder::startIntermittentRecording()
{
    if (recording_ || recStartArmed_) {
        return;
    }
    intermittentRecording_ = true;
    startRecStartArm(false);
    // startRecStartArm refuses without a file, with a read-only tape or when the input will not
    // open; the mode is then dropped instead of lingering with nothing armed.
    if (!recStartArmed_) {
        stopIntermittentRecording();
    }
}

// --- start ------------------------------------------------------------------

void Recorder::startFailed()
{
    // Closes the record block beginAppend opened and lets the input close if nothing else needs
    // it.
    deck_.tape.finishRecordBlock();
    deck_.waveIo.stopWaveInputIfNecessary();
}

bool Recorder::mayStartRecording()
{
    const Tape& tape = deck_.tape;
    if (recording_ || !tape.fileOpened) {
        return false;
    }
    // Timers and ping-pong start here without the window's read-only guard.
    if (tape.tapeFileReadOnly) {
        deck_.port.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly | vbExclamation, "");
        return false;
    }
    if (tape.recordingBlock >= 0) {
        deck_.port.myMsgBox("現在は録音できません。", vbOKOnly | vbExclamation, "");
        return false;
    }
    return true;
}

double Recorder::prerollBytes(bool isAutoStart, double heldBytes) const
{
    const Settings& s = deck_.program.settings;
    const WaveFormat& f = deck_.tape.format;
    // Automatic starts, a disabled time machine and a format without a block size take nothing
    // from before the press.
    if (isAutoStart || !s.timeMachineOn || f.nBlockAlign <= 0) {
        return 0;
    }
    // Whole blocks plus one: 2 s at 176400 bytes/s with nBlockAlign 4 gives 352800/4 = 88200, plus
    // 1, times 4 = 352804 bytes, never more than is held.
    const double preroll =
        (roundEven(roundEven(s.timeMachineValueInSecond * f.nAvgBytesPerSec) / f.nBlockAlign) + 1) * f.nBlockAlign;
    return std::min(preroll, heldBytes);
}

bool Recorder::placeRecordingStart(bool isAutoStart, double preroll, double& d)
{
    WaveIo& w = deck_.waveIo;
    double inPos = 0;
    // With the input closed nothing is held or delivered yet, so the recording starts at the
    // input's first byte.
    if (!w.inputOpen()) {
        recStartIn_ = 0;
        streamTitle_.clear();  // a title of a stream that was closed names nothing now
        if (!w.startWaveInput()) {
            return false;
        }
    } else if (!isAutoStart) {
        if (!w.measureInputPosition(inPos)) {
            return false;
        }
        // A manual start goes back by the preroll from the device position, but not before the
        // input's first byte.
        recStartIn_ = std::max(0.0, inPos - preroll);
    } else {
        // An automatic start begins at the buffer whose sound triggered it, or at the resume point
        // a sound-interrupted stop left.
        recStartIn_ = resumeAt_ ? resumeAt_->in : currentBufferStart().in;
    }
    // The shown start is taken before any lag shift, so the displays keep the position as
    // captured.
    recStartShownIn_ = recStartIn_;

    if (isAutoStart) {
        if (monitoring()) {
            recStartMon_ = resumeAt_ ? resumeAt_->mon : currentBufferStart().mon;
        }
        // A negative d makes startRecording wait: no held bytes are appended and appendOnScale
        // cuts the start out of the current buffer.
        d = -1;
    } else if (monitoring()) {
        double outPos = 0;
        if (!w.getOutputPosition(outPos)) {
            return false;
        }
        recStartMon_ = std::max(0.0, outPos - preroll);
        const double lag = lagBytes(inPos, outPos);
        // With useMonitorTime the input start moves earlier by the lag, to what was heard at the
        // press; otherwise the monitored start moves later, to what was captured.
        if (deck_.program.settings.useMonitorTime) {
            recStartIn_ -= lag;
        } else {
            recStartMon_ += lag;
        }
        // d counts bytes already past the start on the scale appending follows; delivered 50000
        // with start 46000 gives 4000 held bytes to append.
        d = roundEven(w.monitorBytesTotal() - recStartMon_);
    } else {
        d = roundEven(w.inBytesTotal() - recStartIn_);
    }
    return true;
}

bool Recorder::writeStartDelimiter()
{
    Tape& tape = deck_.tape;
    recStartTapePos_ = tape.getTapeLength();
    const int delimiter = deck_.markers.insertMarker(MARKER_SONG, recStartTapePos_, true, false, false);
    // Cleared first, so a failed insert leaves no earlier delimiter for a stream title to rename.
    lastDelimiterPos_ = -1;
    if (delimiter >= 0) {
        songDelimiterPlaced(delimiter);
    }
    // The recording's own delimiter, with its date and name, is on the disk
    // before its first audio: a crash keeps the song apart from the one before.
    if (delimiter >= 0 && !tape.writeBackHeader()) {
        // The delimiter is taken back when the header cannot be written, so no song mark is left
        // without its recording.
        deck_.markers.removeMarker(delimiter);
        return false;
    }
    return true;
}

void Recorder::appendHeldSound(double d, double heldBytes)
{
    Tape& tape = deck_.tape;
    WaveIo& w = deck_.waveIo;
    // The time machine's buffers, oldest first: the last d bytes they hold.
    double after = heldBytes;
    // after counts held bytes in buffers newer than this one; e is how many wanted bytes reach
    // into this buffer. Three 1000-byte buffers with d 1500: the first gives e -500 and is
    // skipped, the second its last 500, the third all 1000.
    for (const int i : w.takeHeld()) {
        const std::uint32_t n = w.recordedBytes(i);
        after -= n;
        const double e = d - after;
        if (e >= n) {
            tape.appendBytes(w.inBuffers[i], static_cast<std::int32_t>(n));
        } else if (e > 0) {
            const auto take = static_cast<std::uint32_t>(e);
            tape.appendBytes(w.inBuffers[i] + (n - take), static_cast<std::int32_t>(take));
        }
        // Each held buffer goes back to the input whether used or not, also when d is negative.
        w.sendForWaveInput(i);
    }
}

bool Recorder::startRecording(bool isAutoStart, std::int16_t periodMinutes, bool isPingPong)
{
    if (!mayStartRecording()) {
        return false;
    }
    WaveIo& w = deck_.waveIo;
    // Opens a record block on the tape; each failure after this point closes it again through
    // startFailed.
    if (!deck_.tape.beginAppend(static_cast<std::int32_t>(w.bufferBytes), APPEND_RECORDING)) {
        return false;
    }
    const double heldBytes = w.heldBytes();
    const double preroll = prerollBytes(isAutoStart, heldBytes);
    // d: the captured bytes that already belong to the recording, taken from
    // the held buffers; below 0 an automatic start waits for its buffer.
    double d = 0;
    if (!placeRecordingStart(isAutoStart, preroll, d) || !writeStartDelimiter()) {
        startFailed();
        return false;
    }
    // started means no buffer of this recording has been judged yet; the first non-blank one turns
    // it to sound.
    silence_.blankState = SilenceDetector::started;
    recording_ = true;
    waitForStart_ = d < 0;
    stopPending_ = false;
    stopBySilence_ = false;
    resumeAt_.reset();
    autoStopFollowedUp_ = false;

    appendHeldSound(d, heldBytes);
    if (!recording_) {
        return false;  // the tape could take no more: the store aborted it
    }

    pingPongRecording_ = isPingPong;
    recStartArmed_ = false;
    levelCheck_ = false;

    deck_.view.deckChanged();

    const double now = clock_();
    // Minutes become days by dividing by 1440: a 90-minute period stops at now + 0.0625 days,
    // rounded by toTimerMinutes; below 1 no timed stop.
    recStopDateRounded_ = periodMinutes >= 1 ? toTimerMinutes(now + periodMinutes / 1440.0) : 0;
    nextIntervalDelimiterTime_ = now + deck_.program.settings.autoSongDelimiterInterval / 1440.0;

    deck_.view.updateTimerLabels();
    if (intermittentRecording_) {
        // The stop is armed at once, so the next silence ends this take and stopRecordingFinal
        // arms the start again.
        startRecStopArm();
    }
    recordingStateChanged();
    deck_.undo.clearUndo();
    return true;
}

// --- stop -------------------------------------------------------------------

void Recorder::stopRecording()
{
    // Once a stop is placed, repeated stops are ignored and the first placement holds.
    if (!recording_ || stopPending_) {
        return;
    }
    WaveIo& w = deck_.waveIo;
    recStopDateRounded_ = 0;
    deck_.program.timerAutoNameLabel.clear();
    deck_.view.recordingStopped();
    recStopArmed_ = false;

    // A failed query was shown; the stop then falls where the delivered audio ends.
    double inPos = std::max(w.inPosition(), w.inBytesTotal());
    // positionLost_ keeps the device from being asked again after getRecordPosition's failed
    // query; the stop never falls before the delivered bytes.
    if (w.inputOpen() && !positionLost_ && w.measureInputPosition(inPos)) {
        inPos = std::max(inPos, w.inBytesTotal());
    }
    stopIn_ = inPos;
    stopShownIn_ = stopIn_;
    if (monitoring()) {
        double outPos = w.outPosition();
        // If the output query fails, the last known output position stays in outPos.
        w.getOutputPosition(outPos);
        stopMon_ = outPos;
        const double lag = lagBytes(inPos, outPos);
        if (deck_.program.settings.useMonitorTime) {
            // The same shift as at the start, so start and stop stand on one footing on both
            // scales.
            stopIn_ -= lag;
        } else {
            stopMon_ += lag;
        }
    }
    // From here the buffer paths end the recording when the buffer holding the stop is appended.
    stopPending_ = true;
    deck_.view.deckChanged();
    w.stopWaveInputIfNecessary();

    if (pingPongRecording_) {
        // A ping-pong recording also stops ping-pong playback on the other decks.
        for (Deck* other : deck_.program.decks) {
            if (other != &deck_ && other->player.pingPongPlaying()) {
                other->player.stopPlaying();
            }
        }
        pingPongRecording_ = false;
    }
    recordingStateChanged();
    // If the input is already closed and no buffer will come, the recording ends now.
    finishIfDrained();
}

void Recorder::monitoringStarts()
{
    // The monitored count starts at 0 with wave-out: what the input delivers
    // from now on is heard in order, so the positions move to that scale and
    // the appending switches streams without losing or repeating a buffer.
    if (!recording_) {
        return;
    }
    const double delivered = deck_.waveIo.inBytesTotal();
    if (waitForStart_) {
        // The start still lies ahead: its distance past the delivered input becomes its place on
        // the new scale, which begins at 0.
        recStartMon_ = recStartIn_ - delivered;
    } else {
        // Appending is already past the start, so waitForStart_ with a start of 0 makes
        // appendOnScale take the whole first monitored buffer.
        recStartMon_ = 0;
        waitForStart_ = true;
    }
    if (stopPending_) {
        stopMon_ = stopIn_ - delivered;
    }
}

void Recorder::finishIfDrained()
{
    const WaveIo& w = deck_.waveIo;
    // Still recording, stop placed, input closed with no buffer in flight, and no monitor that
    // could still deliver one.
    if (recording_ && stopPending_ && !w.inputOpen() && !w.inputBusy() && !monitoring()) {
        stopRecordingFinal();
    }
}

void Recorder::stopRecordingFinal()
{
    if (!recording_) {
        return;
    }
    deck_.tape.finishRecordBlock();
    recording_ = false;
    stopBySilence_ = false;
    resumeAt_.reset();
    deck_.waveIo.stopWaveInputIfNecessary();

    stopPending_ = false;
    waitForStart_ = false;
    deck_.view.deckChanged();
    deck_.view.updateRecPosDisplay();
    deck_.view.updatePlayPosDisplay();
    deck_.view.refreshSongList();
    deck_.tape.headerIsModified = true;
    if (intermittentRecording_) {
        // Intermittent mode waits for the next sound at once.
        startRecStartArm(false);
    }
    recordingStateChanged();
}

void Recorder::abortRecording()
{
    // Intermittent mode ends first so no new start is armed; stopRecordingFinal then ends without
    // waiting for the stop's buffer.
    stopIntermittentRecording();
    stopRecording();
    stopRecordingFinal();
}

void Recorder::autoStopRecording()
{
    stopRecording();
    // Further blank buffers while the stop is pending ask again; the export
    // and the power-off are armed once for a recording.
    if (autoStopFollowedUp_) {
        return;
    }
    autoStopFollowedUp_ = true;
    const Settings& s = deck_.program.settings;
    // With export the recording ends at once instead of waiting for the stop's buffer, and the
    // power-off is kept for after the export.
    if (s.recStopExport) {
        stopRecordingFinal();
        shouldShutdownAfterExport_ = s.recStopShutdown;
    } else if (s.recStopShutdown) {
        deck_.armPowerOff();
    }
    deck_.view.recordingStoppedByItself();
}

// --- positions and status ---------------------------------------------------

double Recorder::recordPositionKnown() const
{
    const WaveIo& w = deck_.waveIo;
    if (!recording_) {
        return deck_.tape.getTapeLength();
    }
    if (stopPending_) {
        return recStartTapePos_ + stopShownIn_ - recStartShownIn_;
    }
    // Measured from the shown start: tape start 10000, shown start 4000 and 9000 bytes delivered
    // give 15000; after a stop it is fixed at the shown stop.
    return recStartTapePos_ + std::max(w.inPosition(), w.inBytesTotal()) - recStartShownIn_;
}

double Recorder::getRecordPosition()
{
    if (recording_ && !stopPending_) {
        double pos = 0;
        if (!deck_.waveIo.getInputPosition(pos)) {
            positionLost_ = true;  // shown once: the stop does not ask again
            recStopCommand(RecordStop::now);
            positionLost_ = false;
        }
    }
    return recordPositionKnown();
}

double Recorder::currentTapeEnd() const
{
    double end = deck_.tape.getTapeLength();
    if (monitoring()) {
        const WaveIo& w = deck_.waveIo;
        // While monitoring, output bytes not yet counted as monitored and the player's held-back
        // bytes are added, so a delimiter lands at what is heard.
        end += (w.outBytesTotal() - w.monitorBytesTotal()) + deck_.player.savedBytesForMonitor();
    }
    return end;
}

RecordingState Recorder::recordingState() const
{
    // Checked in priority order: intermittent mode hides the armed states, an armed stop hides a
    // pending one, and so on.
    if (intermittentRecording_) {
        return recording_ ? RecordingState::intermittentRecording : RecordingState::intermittentWaiting;
    }
    if (recStopArmed_) {
        return RecordingState::stopArmed;
    }
    if (recStartArmed_) {
        return levelCheck_ ? RecordingState::levelCheck : RecordingState::startArmed;
    }
    if (stopPending_) {
        return RecordingState::stopping;
    }
    if (recording_) {
        return pingPongRecording_ ? RecordingState::pingPongRecording : RecordingState::recording;
    }
    return RecordingState::idle;
}

void Recorder::recordingStateChanged()
{
    deck_.view.recordingStateChanged();
}

// --- the buffer paths -------------------------------------------------------

// Appends what of one buffer lies between the start and the stop on its scale
// (input bytes, or monitored bytes while monitoring); total already counts it.
void Recorder::appendOnScale(const std::uint8_t* a, std::uint32_t n, double prevTotal, double total, double start,
                             double stop)
{
    Tape& tape = deck_.tape;
    if (waitForStart_) {
        // k is how many bytes of this buffer lie at or past the start: n 4000, total 10000, start
        // 7000 give k 3000, taken from offset 1000.
        const std::int32_t k = std::min<std::int32_t>(byteCount(total - start), static_cast<std::int32_t>(n));
        if (k <= 0) {
            return;
        }
        waitForStart_ = false;
        const std::int32_t length = byteCount(stop - start);
        // When the stop falls in this same buffer, only stop minus start bytes are taken and the
        // recording ends.
        if (stopPending_ && k >= length) {
            tape.appendBytes(a + (n - static_cast<std::uint32_t>(k)), std::max(length, 0));
            stopRecordingFinal();
        } else {
            tape.appendBytes(a + (n - static_cast<std::uint32_t>(k)), k);
        }
        return;
    }
    if (!stopPending_) {
        tape.appendBytes(a, static_cast<std::int32_t>(n));
        return;
    }
    // An empty buffer under a pending stop ends the recording.
    if (n == 0) {
        stopRecordingFinal();
        return;
    }
    // m is the bytes before the stop in this buffer: prevTotal 20000 and stop 21500 give 1500; a
    // buffer reaching the stop is cut there and the recording ends.
    const std::int32_t m = byteCount(stop - prevTotal);
    if (static_cast<std::int64_t>(n) < m) {
        tape.appendBytes(a, static_cast<std::int32_t>(n));
    } else {
        tape.appendBytes(a, std::max(m, 0));
        stopRecordingFinal();
    }
}

Recorder::StartPoint Recorder::currentBufferStart() const
{
    const WaveIo& w = deck_.waveIo;
    return {w.inBytesTotal() - currentBufferBytes_, w.outBytesTotal() + deck_.player.savedBytesForMonitor()};
}

void Recorder::appendAndResume(const std::uint8_t* a, std::uint32_t n, double prevTotal, double total, bool monitored)
{
    const auto append = [&] {
        if (monitored) {
            appendOnScale(a, n, prevTotal, total, recStartMon_, stopMon_);
        } else {
            appendOnScale(a, n, prevTotal, total, recStartIn_, stopIn_);
        }
    };
    // The detector has judged this buffer already (and, while monitoring, the
    // ones after it): the re-arming must not undo that.
    const SilenceDetector judged = silence_;
    // Copied because stopRecordingFinal inside append clears resumeAt_.
    const std::optional<StartPoint> resume = resumeAt_;
    append();
    if (recording_ || !resume) {
        return;
    }
    // Only an intermittent recording whose end re-armed the start begins again, at the resume
    // point, appending this same buffer from there.
    if (recStartArmed_ && intermittentRecording_) {
        resumeAt_ = resume;
        startRecording(true, 0, false);
        // startRecording reset the detector to started; the saved judgement is put back.
        silence_ = judged;
        if (recording_) {
            append();
        }
    }
    resumeAt_.reset();
}

void Recorder::processInputBuffer(int i)
{
    WaveIo& w = deck_.waveIo;
    const Settings& s = deck_.program.settings;
    const std::uint32_t n = w.recordedBytes(i);
    const double prevTotal = w.inBytesTotal() - n;
    currentBufferBytes_ = n;
    std::uint8_t* a = w.inBuffers[static_cast<std::size_t>(i)];

    // The buffers a stop collects after closing the input are recorded too,
    // so they get the gain and the meter like every other.
    if (n > 0 && (w.inputOpen() || recording_)) {
        if (s.useRecVolume) {
            doVolume(w.format(), a, static_cast<std::int32_t>(n), s.recVolume);
        }
        const LevelUpdate u = w.levelMeter(recMeter).updateLevelDisplay(w.format(), a, static_cast<std::int32_t>(n));
        deck_.view.levelDisplayChanged(recMeter);
        // Beeps, mixer events and silence detection act only while the input is open, not on
        // buffers drained after a stop closed it.
        if (w.inputOpen()) {
            if (u.reading.over && s.inputOverBeep) {
                deck_.view.beep();
            }
            if (u.lowerRecLevel && deck_.program.mixerEvents) {
                deck_.program.mixerEvents->overLevelOccured();
            }
            updateBlankStateMachine(u.reading.blank);
        }
    }

    // Exactly one route per buffer: through the monitor, appended and handed back, held for the
    // time machine, or handed back while armed.
    if (monitoring()) {
        deck_.player.monitorInputBuffer(i);
    } else if (recording_) {
        appendAndResume(a, n, prevTotal, w.inBytesTotal(), false);
        w.sendForWaveInput(i);
    } else if (s.timeMachineOn) {
        w.holdForTimeMachine(i);
    } else if (recStartArmed_) {
        w.sendForWaveInput(i);
    }
}

void Recorder::processMonitoredBuffer(int index)
{
    WaveIo& w = deck_.waveIo;
    const std::uint32_t n = w.countMonitored(index);
    // monitorBytesTotal already includes this buffer, so prevTotal is the count before it.
    const double prevTotal = w.monitorBytesTotal() - n;
    if (recording_) {
        appendAndResume(w.inBuffers[static_cast<std::size_t>(index)], n, prevTotal, w.monitorBytesTotal(), true);
        w.sendForWaveInput(index);
    } else if (deck_.program.settings.timeMachineOn) {
        w.holdForTimeMachine(index);
    } else {
        w.sendForWaveInput(index);
    }
}

// --- modes ------------------------------------------------------------------

void Recorder::startRecStartArm(bool isLevelCheckOnly)
{
    Tape& tape = deck_.tape;
    if (recording_ || !tape.fileOpened) {
        return;
    }
    if (tape.tapeFileReadOnly) {
        deck_.port.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly | vbExclamation, "");
        return;
    }
    recStartArmed_ = true;
    levelCheck_ = isLevelCheckOnly;
    // Intermittent mode starts in silence, so the first sound starts a recording; otherwise the
    // first buffer decides between sound and silence.
    silence_.blankState = intermittentRecording_ ? SilenceDetector::silence : SilenceDetector::undecided;
    silence_.blankCount = 0;
    if (!deck_.waveIo.inputOpen() && !deck_.waveIo.startWaveInput()) {
        recStartArmed_ = false;
        levelCheck_ = false;
        deck_.waveIo.stopWaveInputIfNecessary();
        recordingStateChanged();
        return;
    }
    deck_.view.deckChanged();
    recordingStateChanged();
}

void Recorder::stopRecStartArm()
{
    if (recStartArmed_) {
        recStartArmed_ = false;
        levelCheck_ = false;
        deck_.waveIo.stopWaveInputIfNecessary();
        deck_.view.deckChanged();
    }
    recordingStateChanged();
}

void Recorder::startRecStopArm()
{
    if (!recording_ || recStopArmed_ || stopPending_) {
        return;
    }
    recStopArmed_ = true;
    deck_.view.deckChanged();
    recordingStateChanged();
}

void Recorder::stopRecStopArm()
{
    if (!recording_ || !recStopArmed_) {
        return;
    }
    recStopArmed_ = false;
    deck_.view.deckChanged();
    recordingStateChanged();
}

void Recorder::stopIntermittentRecording()
{
    intermittentRecording_ = false;
    deck_.view.deckChanged();
}

void Recorder::startPingPongRecording()
{
    // The playing side is the first deck other than this one.
    Deck* player = nullptr;
    for (Deck* d : deck_.program.decks) {
        if (d != &deck_) {
            player = d;
            break;
        }
    }
    if (!player) {
        deck_.port.myMsgBox("ピンポン録音をしようとしましたが再生側のウインドウが存在しません。", vbOKOnly | vbExclamation,
                            "");
        return;
    }
    if (!player->tape.fileOpened) {
        deck_.port.myMsgBox("ピンポン録音をしようとしましたが、再生側のウインドウでテープファイルが開かれていません。",
                            vbOKOnly | vbExclamation, "");
        return;
    }
    // Playback starts only when the recording did.
    if (startRecording(false, 0, true)) {
        player->startPingPongPlaying();
    }
}

// --- silence detection ------------------------------------------------------

void Recorder::updateBlankStateMachine(bool blank)
{
    using Action = SilenceDetector::Action;
    const Settings& s = deck_.program.settings;
    // Sound after the silence that placed a still pending stop: this buffer
    // belongs to the next stretch, so the stop moves back to its start. The
    // device position the stop was read from lies inside it, and a delimiter
    // here would make a song of the few bytes before the stop.
    const bool resumed = recording_ && stopPending_ && stopBySilence_ &&
                         silence_.blankState == SilenceDetector::silence && !blank;
    const Action action = silence_.updateBlankStateMachine(blank, recStartArmed_ && !levelCheck_, recording_,
                                                           recStopArmed_, s);
    if (resumed) {
        const StartPoint at = currentBufferStart();
        // min keeps the stop from moving later than where it was placed.
        stopIn_ = std::min(stopIn_, at.in);
        stopShownIn_ = std::min(stopShownIn_, at.in);
        stopMon_ = std::min(stopMon_, at.mon);
        resumeAt_ = at;
        // The detector's action, such as a delimiter, is dropped for this buffer.
        return;
    }
    switch (action) {
    case Action::startRecording:
        startRecording(true, 0, false);
        // Set after startRecording, which resets the state to started, so the triggering buffer
        // already counts as sound.
        silence_.blankState = SilenceDetector::sound;
        break;
    case Action::stopRecording:
        stopBySilence(false);
        break;
    case Action::insertDelimiter:
        insertSongDelimiter();
        break;
    case Action::autoStop:
        stopBySilence(true);
        break;
    case Action::none:
        break;
    }
}

void Recorder::stopBySilence(bool automatic)
{
    const bool pending = stopPending_;
    if (automatic) {
        autoStopRecording();
    } else {
        stopRecording();
    }
    // Only a stop this call placed counts as placed by silence; one already pending from a command
    // keeps its kind.
    if (!pending && stopPending_) {
        stopBySilence_ = true;
    }
}

void Recorder::insertSongDelimiter()
{
    const int i = deck_.markers.insertMarker(MARKER_SONG, currentTapeEnd(), false, false, true);
    if (i >= 0) {
        songDelimiterPlaced(i);
    }
}

void Recorder::songDelimiterPlaced(int marker)
{
    Markers& m = deck_.markers;
    if (!streamTitle_.empty()) {
        m.setComment(marker, streamTitle_);
    }
    lastDelimiterPos_ = m.tape().markers[marker].pos;
    lastDelimiterName_ = m.getComment(marker);
}

void Recorder::streamTitle(const std::string& title, double atByte)
{
    streamTitle_ = title;
    if (!recording_ || lastDelimiterPos_ < 0) {
        return;
    }
    // Stations send a song's title a little before or after the song
    // begins; one arriving within this much sound of the last delimiter is
    // taken as that song's.
    constexpr double titleWindowSeconds = 20;
    // Maps the input byte to a tape position the way recordPositionKnown does.
    const double at = recStartTapePos_ + atByte - recStartShownIn_;
    // At 176400 bytes per second the window is 3528000 bytes.
    const double window = titleWindowSeconds * deck_.tape.format.nAvgBytesPerSec;
    // A title before the delimiter or beyond the window only names later delimiters through
    // streamTitle_.
    if (at < lastDelimiterPos_ || at - lastDelimiterPos_ > window) {
        return;
    }
    Markers& m = deck_.markers;
    for (int i = 0; i < deck_.tape.numMarkers; ++i) {
        const Marker& k = deck_.tape.markers[i];
        // Only while the song still has the name this recording gave it.
        if (k.kind == MARKER_SONG && k.pos == lastDelimiterPos_ && m.getComment(i) == lastDelimiterName_) {
            m.setComment(i, title);
            lastDelimiterName_ = m.getComment(i);
            return;
        }
    }
}

void Recorder::checkAutoSongDelimiterInterval()
{
    const double now = clock_();
    if (now < nextIntervalDelimiterTime_) {
        return;
    }
    insertSongDelimiter();
    // Counted from now, not from the missed time; an interval of 60 adds 60/1440 = 0.0417 days.
    nextIntervalDelimiterTime_ = now + deck_.program.settings.autoSongDelimiterInterval / 1440.0;
}

bool Recorder::keepsMachineAwake() const
{
    return recording_ || recStartArmed_ || intermittentRecording_ || deck_.player.monitoring();
}

}  // namespace tavisto
