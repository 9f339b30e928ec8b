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
    return std::nearbyint(x);
}

std::int32_t byteCount(double x)
{
    return static_cast<std::int32_t>(std::clamp(roundEven(x), -2147483648.0, 2147483647.0));
}

}  // namespace

Recorder::Recorder(Deck& deck) : clock(nowDate), deck_(deck) {}

bool Recorder::monitoring() const
{
    return deck_.player.monitoring;
}

// The bytes between capture and hearing while monitoring.
double Recorder::lagBytes(double inPos, double outPos) const
{
    const WaveIo& w = deck_.waveIo;
    return (w.outBytesTotal - outPos) + (inPos - w.inBytesTotal) + deck_.player.savedBytesForMonitor();
}

// --- commands ---------------------------------------------------------------

void Recorder::recStartCommand(bool fromButton, bool shift, bool ctrl)
{
    if (fromButton && deck_.tape.fileOpened && deck_.tape.tapeFileReadOnly) {
        deck_.port.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly | vbExclamation, "");
        return;
    }
    if (recStopArmed) {
        stopRecStopArm();
    } else if (fromButton && shift) {
        startRecStartArm(false);
    } else if (fromButton && ctrl) {
        startPingPongRecording();
    } else {
        startRecording(false, 0, false);
    }
}

void Recorder::recStopCommand(bool fromButton, bool shift)
{
    if (fromButton && shift) {
        startRecStopArm();
        return;
    }
    if (intermittentRecording) {
        stopIntermittentRecording();
    }
    if (recStartArmed) {
        stopRecStartArm();
    } else {
        stopRecording();
    }
}

void Recorder::startIntermittentRecording()
{
    if (recording || recStartArmed) {
        return;
    }
    intermittentRecording = true;
    startRecStartArm(false);
    if (!recStartArmed) {
        stopIntermittentRecording();
    }
}

// --- start ------------------------------------------------------------------

void Recorder::startFailed()
{
    deck_.tape.finishRecordBlock();
    deck_.waveIo.stopWaveInputIfNecessary();
}

bool Recorder::startRecording(bool isAutoStart, std::int16_t periodMinutes, bool isPingPong)
{
    Tape& tape = deck_.tape;
    WaveIo& w = deck_.waveIo;
    const Settings& s = deck_.program.settings;
    if (recording || !tape.fileOpened) {
        return false;
    }
    // Timers and ping-pong start here without the button's guard.
    if (tape.tapeFileReadOnly) {
        deck_.port.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly | vbExclamation, "");
        return false;
    }
    if (tape.recordingBlock >= 0) {
        deck_.port.myMsgBox("現在は録音できません。", vbOKOnly | vbExclamation, "");
        return false;
    }
    if (!tape.beginAppend(static_cast<std::int32_t>(w.bufferBytes), APPEND_RECORDING)) {
        return false;
    }
    const WaveFormat& f = tape.format;
    double heldBytes = 0;
    for (int k = 0; k < w.heldCount; ++k) {
        heldBytes += w.recordedBytes((w.heldFirst + k) % w.numInBuffers);
    }
    double preroll = 0;
    if (!isAutoStart && s.timeMachineOn && f.nBlockAlign > 0) {
        preroll = (roundEven(roundEven(s.timeMachineValueInSecond * f.nAvgBytesPerSec) / f.nBlockAlign) + 1) *
                  f.nBlockAlign;
        preroll = std::min(preroll, heldBytes);
    }

    double inPos = 0;
    if (!w.inputOpen) {
        recStartIn = 0;
        if (!w.startWaveInput()) {
            startFailed();
            return false;
        }
    } else if (!isAutoStart) {
        if (!w.getInputPosition(inPos)) {
            startFailed();
            return false;
        }
        recStartIn = std::max(0.0, inPos - preroll);
    } else {
        recStartIn = w.inBytesTotal - currentBufferBytes_;
    }
    recStartShownIn = recStartIn;

    double d = 0;
    if (isAutoStart) {
        if (monitoring()) {
            recStartMon = w.outBytesTotal + deck_.player.savedBytesForMonitor();
        }
        d = -1;
    } else if (monitoring()) {
        double outPos = 0;
        if (!w.getOutputPosition(outPos)) {
            startFailed();
            return false;
        }
        recStartMon = std::max(0.0, outPos - preroll);
        const double lag = lagBytes(inPos, outPos);
        if (s.useMonitorTime) {
            recStartIn -= lag;
        } else {
            recStartMon += lag;
        }
        d = roundEven(w.monitorBytesTotal - recStartMon);
    } else {
        d = roundEven(w.inBytesTotal - recStartIn);
    }

    recStartTapePos = tape.getTapeLength();
    deck_.markers.insertMarker(MARKER_SONG, recStartTapePos, true, false, false);
    silence.blankState = SilenceDetector::started;
    recording = true;
    waitForStart = d < 0;
    stopPending = false;
    autoStopFollowedUp_ = false;

    // The time machine's buffers, oldest first: the last d bytes they hold.
    double after = heldBytes;
    const int held = w.heldCount;
    w.heldCount = 0;
    for (int k = 0; k < held; ++k) {
        const int i = (w.heldFirst + k) % w.numInBuffers;
        const std::uint32_t n = w.recordedBytes(i);
        after -= n;
        const double e = d - after;
        if (e >= n) {
            tape.appendBytes(w.inBuffers[i], static_cast<std::int32_t>(n));
        } else if (e > 0) {
            const auto take = static_cast<std::uint32_t>(e);
            tape.appendBytes(w.inBuffers[i] + (n - take), static_cast<std::int32_t>(take));
        }
        w.sendForWaveInput(i);
    }
    if (!recording) {
        return false;  // the tape could take no more: the store aborted it
    }

    pingPongRecording = isPingPong;
    recStartArmed = false;
    levelCheck = false;

    deck_.view.deckChanged();

    const double now = clock();
    recStopDateRounded = periodMinutes >= 1 ? toTimerMinutes(now + periodMinutes / 1440.0) : 0;
    nextIntervalDelimiterTime = now + s.autoSongDelimiterInterval / 1440.0;

    deck_.view.updateTimerLabels();
    if (intermittentRecording) {
        startRecStopArm();
    }
    setRecStatusDisplay();
    deck_.undo.clearUndo();
    return true;
}

// --- stop -------------------------------------------------------------------

void Recorder::stopRecording()
{
    if (!recording || stopPending) {
        return;
    }
    WaveIo& w = deck_.waveIo;
    recStopDateRounded = 0;
    deck_.program.timerAutoNameLabel.clear();
    deck_.view.recordingStopped();
    recStopArmed = false;

    // A failed query was shown; the stop then falls where the delivered audio ends.
    double inPos = std::max(w.inPosition, w.inBytesTotal);
    if (w.inputOpen && !positionLost_ && w.getInputPosition(inPos)) {
        inPos = std::max(inPos, w.inBytesTotal);
    }
    stopIn = inPos;
    stopShownIn = stopIn;
    if (monitoring()) {
        double outPos = w.outPosition;
        w.getOutputPosition(outPos);
        stopMon = outPos;
        const double lag = lagBytes(inPos, outPos);
        if (deck_.program.settings.useMonitorTime) {
            stopIn -= lag;
        } else {
            stopMon += lag;
        }
    }
    stopPending = true;
    deck_.view.deckChanged();
    w.stopWaveInputIfNecessary();

    if (pingPongRecording) {
        for (Deck* other : deck_.program.decks) {
            if (other != &deck_ && other->player.pingPongPlaying) {
                other->player.stopPlaying();
            }
        }
        pingPongRecording = false;
    }
    setRecStatusDisplay();
    finishIfDrained();
}

void Recorder::monitoringStarts()
{
    // The monitored count starts at 0 with wave-out: what the input delivers
    // from now on is heard in order, so the positions move to that scale and
    // the appending switches streams without losing or repeating a buffer.
    if (!recording) {
        return;
    }
    const double delivered = deck_.waveIo.inBytesTotal;
    if (waitForStart) {
        recStartMon = recStartIn - delivered;
    } else {
        recStartMon = 0;
        waitForStart = true;
    }
    if (stopPending) {
        stopMon = stopIn - delivered;
    }
}

void Recorder::finishIfDrained()
{
    const WaveIo& w = deck_.waveIo;
    if (recording && stopPending && !w.inputOpen && !w.inputBusy && !monitoring()) {
        stopRecordingFinal();
    }
}

void Recorder::stopRecordingFinal()
{
    if (!recording) {
        return;
    }
    deck_.tape.finishRecordBlock();
    recording = false;
    deck_.waveIo.stopWaveInputIfNecessary();

    stopPending = false;
    waitForStart = false;
    deck_.view.deckChanged();
    deck_.view.updateRecPosDisplay();
    deck_.view.updatePlayPosDisplay();
    deck_.view.refreshSongList();
    deck_.tape.headerIsModified = true;
    if (intermittentRecording) {
        startRecStartArm(false);
    }
    setRecStatusDisplay();
}

void Recorder::abortRecording()
{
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
    if (s.recStopExport) {
        stopRecordingFinal();
        shouldShutdownAfterExport = s.recStopShutdown;
    } else if (s.recStopShutdown) {
        deck_.armPowerOff();
    }
    deck_.view.recordingStoppedByItself();
}

// --- positions and status ---------------------------------------------------

double Recorder::recordPositionKnown() const
{
    const WaveIo& w = deck_.waveIo;
    if (!recording) {
        return deck_.tape.getTapeLength();
    }
    if (stopPending) {
        return recStartTapePos + stopShownIn - recStartShownIn;
    }
    return recStartTapePos + std::max(w.inPosition, w.inBytesTotal) - recStartShownIn;
}

double Recorder::getRecordPosition()
{
    if (recording && !stopPending) {
        double pos = 0;
        if (!deck_.waveIo.getInputPosition(pos)) {
            positionLost_ = true;  // shown once: the stop does not ask again
            recStopCommand(false, false);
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
        end += (w.outBytesTotal - w.monitorBytesTotal) + deck_.player.savedBytesForMonitor();
    }
    return end;
}

void Recorder::setRecStatusDisplay()
{
    std::string text;
    if (intermittentRecording) {
        text = recording ? "間欠録音：録音中" : "間欠録音：録音開始待機中";
    } else if (recStopArmed) {
        text = "録音停止待機中";
    } else if (recStartArmed) {
        text = levelCheck ? "録音レベルチェック" : "録音開始待機中";
    } else if (stopPending) {
        text = "録音停止処理中";
    } else if (recording) {
        text = pingPongRecording ? "ピンポン録音中" : "録音中";
    }
    recStatus = text;
    deck_.view.setRecStatus(text);
}

// --- the buffer paths -------------------------------------------------------

// Appends what of one buffer lies between the start and the stop on its scale
// (input bytes, or monitored bytes while monitoring); total already counts it.
void Recorder::appendOnScale(const std::uint8_t* a, std::uint32_t n, double prevTotal, double total, double start,
                             double stop)
{
    Tape& tape = deck_.tape;
    if (waitForStart) {
        const std::int32_t k = std::min<std::int32_t>(byteCount(total - start), static_cast<std::int32_t>(n));
        if (k <= 0) {
            return;
        }
        waitForStart = false;
        const std::int32_t length = byteCount(stop - start);
        if (stopPending && k >= length) {
            tape.appendBytes(a + (n - static_cast<std::uint32_t>(k)), std::max(length, 0));
            stopRecordingFinal();
        } else {
            tape.appendBytes(a + (n - static_cast<std::uint32_t>(k)), k);
        }
        return;
    }
    if (!stopPending) {
        tape.appendBytes(a, static_cast<std::int32_t>(n));
        return;
    }
    if (n == 0) {
        stopRecordingFinal();
        return;
    }
    const std::int32_t m = byteCount(stop - prevTotal);
    if (static_cast<std::int64_t>(n) < m) {
        tape.appendBytes(a, static_cast<std::int32_t>(n));
    } else {
        tape.appendBytes(a, std::max(m, 0));
        stopRecordingFinal();
    }
}

void Recorder::processInputBuffer()
{
    WaveIo& w = deck_.waveIo;
    const Settings& s = deck_.program.settings;
    const int i = w.inHead;
    w.unprepareWaveInHeader(i);
    --w.inQueued;
    const std::uint32_t n = w.recordedBytes(i);
    const double prevTotal = w.inBytesTotal;
    w.inBytesTotal += n;
    currentBufferBytes_ = n;
    std::uint8_t* a = w.inBuffers[static_cast<std::size_t>(i)];

    if (n > 0 && w.inputOpen) {
        if (s.useRecVolume) {
            doVolume(w.format(), a, static_cast<std::int32_t>(n), s.recVolume);
        }
        const LevelUpdate u = w.levelMeter(recMeter).updateLevelDisplay(w.format(), a, static_cast<std::int32_t>(n));
        deck_.view.levelDisplayChanged(recMeter);
        if (u.reading.over && s.inputOverBeep) {
            deck_.view.beep();
        }
        updateBlankStateMachine(u.reading.blank);
    }

    if (monitoring()) {
        deck_.player.monitorInputBuffer(i);
    } else if (recording) {
        appendOnScale(a, n, prevTotal, w.inBytesTotal, recStartIn, stopIn);
        w.sendForWaveInput(i);
    } else if (s.timeMachineOn) {
        holdForTimeMachine(i);
    } else if (recStartArmed) {
        w.sendForWaveInput(i);
    }
    w.inHead = static_cast<std::int16_t>((i + 1) % w.numInBuffers);
}

void Recorder::processMonitoredBuffer(int index)
{
    WaveIo& w = deck_.waveIo;
    const std::uint32_t n = w.recordedBytes(index);
    const double prevTotal = w.monitorBytesTotal;
    w.monitorBytesTotal += n;
    if (recording) {
        appendOnScale(w.inBuffers[static_cast<std::size_t>(index)], n, prevTotal, w.monitorBytesTotal, recStartMon,
                      stopMon);
        w.sendForWaveInput(index);
    } else if (deck_.program.settings.timeMachineOn) {
        holdForTimeMachine(index);
    } else {
        w.sendForWaveInput(index);
    }
}

bool Recorder::holdForTimeMachine(int index)
{
    WaveIo& w = deck_.waveIo;
    if (w.heldCount < 1) {
        w.heldCount = 1;
        w.heldFirst = static_cast<std::int16_t>(index);
    } else {
        ++w.heldCount;
    }
    while (w.heldCount > w.maxHeldBuffers) {
        if (!w.sendForWaveInput(w.heldFirst)) {
            return false;
        }
        w.heldFirst = static_cast<std::int16_t>((w.heldFirst + 1) % w.numInBuffers);
        --w.heldCount;
    }
    return true;
}

// --- modes ------------------------------------------------------------------

void Recorder::startRecStartArm(bool isLevelCheckOnly)
{
    Tape& tape = deck_.tape;
    if (recording || !tape.fileOpened) {
        return;
    }
    if (tape.tapeFileReadOnly) {
        deck_.port.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly | vbExclamation, "");
        return;
    }
    recStartArmed = true;
    levelCheck = isLevelCheckOnly;
    silence.blankState = intermittentRecording ? SilenceDetector::silence : SilenceDetector::undecided;
    silence.blankCount = 0;
    if (!deck_.waveIo.inputOpen && !deck_.waveIo.startWaveInput()) {
        recStartArmed = false;
        levelCheck = false;
        deck_.waveIo.stopWaveInputIfNecessary();
        setRecStatusDisplay();
        return;
    }
    deck_.view.deckChanged();
    setRecStatusDisplay();
}

void Recorder::stopRecStartArm()
{
    if (recStartArmed) {
        recStartArmed = false;
        levelCheck = false;
        deck_.waveIo.stopWaveInputIfNecessary();
        deck_.view.deckChanged();
    }
    setRecStatusDisplay();
}

void Recorder::startRecStopArm()
{
    if (!recording || recStopArmed || stopPending) {
        return;
    }
    recStopArmed = true;
    deck_.view.deckChanged();
    setRecStatusDisplay();
}

void Recorder::stopRecStopArm()
{
    if (!recording || !recStopArmed) {
        return;
    }
    recStopArmed = false;
    deck_.view.deckChanged();
    setRecStatusDisplay();
}

void Recorder::stopIntermittentRecording()
{
    intermittentRecording = false;
    deck_.view.deckChanged();
}

void Recorder::startPingPongRecording()
{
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
    if (startRecording(false, 0, true)) {
        player->startPingPongPlaying();
    }
}

// --- silence detection ------------------------------------------------------

void Recorder::updateBlankStateMachine(bool blank)
{
    using Action = SilenceDetector::Action;
    const Settings& s = deck_.program.settings;
    switch (silence.updateBlankStateMachine(blank, recStartArmed && !levelCheck, recording, recStopArmed, s)) {
    case Action::startRecording:
        startRecording(true, 0, false);
        silence.blankState = SilenceDetector::sound;
        break;
    case Action::stopRecording:
        stopRecording();
        break;
    case Action::insertDelimiter:
        insertSongDelimiter();
        break;
    case Action::autoStop:
        autoStopRecording();
        break;
    case Action::none:
        break;
    }
}

void Recorder::insertSongDelimiter()
{
    deck_.markers.insertMarker(MARKER_SONG, currentTapeEnd(), false, false, true);
}

void Recorder::checkAutoSongDelimiterInterval()
{
    const double now = clock();
    if (now < nextIntervalDelimiterTime) {
        return;
    }
    insertSongDelimiter();
    nextIntervalDelimiterTime = now + deck_.program.settings.autoSongDelimiterInterval / 1440.0;
}

bool Recorder::keepsMachineAwake() const
{
    return recording || recStartArmed || intermittentRecording || deck_.player.monitoring;
}

}  // namespace tavisto
