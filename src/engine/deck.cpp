/*
 * Drives one deck. The constructor wires the tape, markers, undo, wave I/O, recorder and player
 * together and registers the deck with the program; the destructor withdraws that registration.
 * tick runs every periodic duty in a fixed order. The remaining methods relay tape-owner and
 * wave-host callbacks to the recorder, player and view, and answer DeckState queries from the
 * recorder and player.
 */
#include "engine/deck.h"

#include <algorithm>
#include <cmath>

namespace tavisto {

Deck::Deck(ProgramState& programState, MessagePort& messagePort, DeckView& deckView)
    : program(programState),
      port(messagePort),
      view(deckView),
      tape(messagePort, *this, programState.settings, programState.newTape),
      markers(tape, *this, deckView, messagePort, programState.settings),
      undo(tape, markers, *this, deckView, messagePort),
      markerCommands(markers, undo, *this, messagePort),
      waveIo(programState.backend, messagePort, programState.errorLog, programState.settings, *this),
      recorder(*this),
      player(*this)
{
    // Members are built in declaration order, so the tape exists before markers, undo and the
    // others receive it; waveIo is given the tape only here, after construction.
    waveIo.setTape(&tape);
    program.decks.push_back(this);
}

Deck::~Deck()
{
    // Gives back the lock only if this deck still holds it.
    if (holdsSleepLock_ && program.sleepInhibitor) {
        program.sleepInhibitor->release();
    }
    auto& decks = program.decks;
    for (auto it = decks.begin(); it != decks.end(); ++it) {
        if (*it == this) {
            decks.erase(it);
            break;
        }
    }
    // A destroyed deck must not remain the recordable window that other decks compare themselves
    // against.
    if (program.recordableWindow == this) {
        program.recordableWindow = nullptr;
    }
}

void Deck::tick()
{
    // The backend's clock moves by the tick length in seconds: a 200 ms tick gives 0.2.
    program.backend.engineTick(tickInterval / 1000.0);
    waveIo.inputTick();
    if (isRecordableWindow() && checkTimer) {
        checkTimer();
    }
    if (recorder.recording()) {
        recorder.getRecordPosition();  // a device that cannot tell its position stops the recording
        view.updateRecPosDisplay();
    } else if (tape.fileOpened && ++positionRefreshCount_ >= positionRefreshDivider) {
        positionRefreshCount_ = 0;
        view.updateRecPosDisplay();
    }
    if (recorder.recording() || player.playing()) {
        view.updatePlayPosDisplay();
        tape.headerIsModified = true;
    }
    if (recorder.recording() && program.settings.useAutoSongDelimiterWithInterval) {
        recorder.checkAutoSongDelimiterInterval();
    }
    // Reading the positions keeps their unwrapping from missing a wrap.
    double position = 0;
    // The value read is discarded; only the reading itself matters here.
    if (waveIo.inputOpen() && !recorder.recording()) {
        waveIo.getInputPosition(position);
    }
    if (waveIo.outputOpen() && !player.playing()) {
        waveIo.getOutputPosition(position);
    }
    waveIo.collectDoneBuffers();
    // A timer's own source is given back once its recording is over: the
    // time machine goes on from the chosen device.
    if (waveIo.inputOpen() && !waveIo.inputIsChosen() && !recorder.recording() && !recorder.recStartArmed() &&
        !player.monitoring()) {
        // Once stopped, wave-in reopens only for the time machine of the recordable window with a
        // tape open; otherwise it stays closed.
        waveIo.stopWaveInput();
        if (program.settings.timeMachineOn && isRecordableWindow() && tape.fileOpened) {
            waveIo.startWaveInput();
        }
    }
    if (restartRequested_) {
        restartRequested_ = false;
        // The flag is cleared before the restart, so a restart that asks again runs on the next
        // tick rather than looping.
        player.restartPlaying();
    }
    // The counter advances only while a tape is open and its header is modified, so the header is
    // written once per headerWriteDivider such ticks.
    if (tape.fileOpened && tape.headerIsModified && ++headerWriteCount_ >= headerWriteDivider) {
        headerWriteCount_ = 0;
        tape.writeBackHeader();
    }
    updateSleepInhibitor();
}

void Deck::setTickInterval(int milliseconds)
{
    tickInterval = milliseconds;
    // Only the dividers use the clamped value. 200 ms gives 10 and 50 ticks, 1 ms gives 2000 and
    // 10000, and 3000 ms rounds 0.67 and 3.33 to 1 (after the max) and 3.
    const int ms = std::max(milliseconds, 1);
    positionRefreshDivider = std::max(1, static_cast<int>(std::lround(2000.0 / ms)));
    headerWriteDivider = std::max(1, static_cast<int>(std::lround(10000.0 / ms)));
}

bool Deck::startPingPongPlaying()
{
    player.startPlaying(true);
    // Success is read back from the player's state after the start.
    return player.playing();
}

void Deck::updateSleepInhibitor()
{
    const bool wanted = recorder.keepsMachineAwake();
    // Nothing changes when the held lock already matches what the recorder wants, or when the
    // program has no inhibitor.
    if (wanted == holdsSleepLock_ || !program.sleepInhibitor) {
        return;
    }
    if (wanted) {
        // A refused lock leaves holdsSleepLock_ false, so the next call, at the latest on the next
        // tick, asks again.
        holdsSleepLock_ = program.sleepInhibitor->acquire("録音中");
    } else {
        program.sleepInhibitor->release();
        holdsSleepLock_ = false;
    }
}

void Deck::stopAllActivities()
{
    if (recorder.intermittentRecording()) {
        recorder.stopIntermittentRecording();
    }
    if (player.monitoring()) {
        player.stopMonitoring();
    }
    if (player.playing()) {
        player.stopPlaying();
    }
    if (recorder.recording()) {
        recorder.abortRecording();
    }
    if (recorder.recStartArmed()) {
        recorder.stopRecStartArm();
    }
    if (waveIo.inputOpen()) {
        waveIo.stopWaveInput();
    }
    // finishIfDrained runs after everything that could still deliver input has been stopped.
    recorder.finishIfDrained();
    updateSleepInhibitor();
}

bool Deck::isRecording() const
{
    return recorder.recording();
}

double Deck::recordingPosition() const
{
    // A delimiter for audio captured but not yet written still lies on the tape.
    return std::max(recorder.recordPositionKnown(), recorder.currentTapeEnd());
}

double Deck::unheardRecordedBytes() const
{
    return player.unheardRecordedBytes();
}

bool Deck::isPlaying() const
{
    return player.playing();
}

double Deck::playingPosition() const
{
    return player.getPlayPosition();
}

void Deck::repairPlaybackForEdit(const EditRecord& edit, double oldPlayPosition)
{
    player.repairForEdit(edit, oldPlayPosition);
}

void Deck::shiftRecordingPosition(double delta)
{
    recorder.shiftRecStartTapePos(delta);
}

bool Deck::dropOldestForEndless()
{
    // Without an installed handler, nothing is dropped and the call reports false.
    return program.dropOldestForEndless && program.dropOldestForEndless(*this);
}

void Deck::abortRecording()
{
    recorder.abortRecording();
}

void Deck::armPowerOff()
{
    view.armPowerOff();
}

void Deck::stopRecording()
{
    recorder.stopRecording();
}

void Deck::processMonitoredBuffer(int index)
{
    recorder.processMonitoredBuffer(index);
}

void Deck::monitoringStarts()
{
    recorder.monitoringStarts();
}

bool Deck::isOpenInAnotherWindow(const std::string& path)
{
    for (const Deck* d : program.decks) {
        // Paths match only as identical strings, and decks with no tape open are skipped.
        if (d != this && d->tape.fileOpened && d->tape.tapeFname == path) {
            return true;
        }
    }
    return false;
}

TapeLocation* Deck::playCursor()
{
    return player.playCursor();
}

void Deck::tapeOpened()
{
    markers.linkMarkers();
    markers.updateSongSerial();
    // The format reaches wave I/O before the player derives its cell size from it; formatChanged
    // repeats these two steps in the same order.
    waveIo.setFormat(tape.format);
    player.setCellBytes();
    currentMarker = 0;
    currentSong = 0;
    // The list opens on the first song, so the first step through it starts there.
    markers.selection().setCurrent(tape.numMarkers > 0 ? 0 : -1);
    view.setFileOpened(true);
    view.refreshSongList();
    view.updatePlayListInfo();
    view.updateRecPosDisplay();
    view.updatePlayPosDisplay();
    view.updateCaption();
    // The time machine keeps the recordable window's wave-in running.
    if (program.settings.timeMachineOn && isRecordableWindow() && !waveIo.inputOpen()) {
        waveIo.startWaveInput();
    }
}

void Deck::tapeClosed()
{
    // Undo history belongs to the closed tape and is dropped first; the selection is cleared
    // before the markers are relinked.
    undo.clearUndo();
    markers.selection().setCurrent(-1);
    markers.linkMarkers();
    currentMarker = 0;
    currentSong = 0;
    view.setFileOpened(false);
    view.refreshSongList();
    view.updatePlayListInfo();
    view.updateRecPosDisplay();
    view.updatePlayPosDisplay();
    view.updateCaption();
}

void Deck::formatChanged()
{
    waveIo.setFormat(tape.format);
    player.setCellBytes();
}

void Deck::inputBufferDone(int index)
{
    // The recorder meters and watches for silence also while monitoring,
    // then hands the buffer to the player to be heard.
    recorder.processInputBuffer(index);
}

void Deck::outputBufferDone(int index)
{
    player.processOutputBuffer(index);
}

void Deck::waveInputStoppedLate()
{
    recorder.finishIfDrained();
}

void Deck::finishRecordBlockIfHeld()
{
    if (tape.recordingBlock >= 0) {
        tape.finishRecordBlock();
    }
}

void Deck::passHeldMonitorBuffer()
{
    player.passHeldMonitorBuffer();
}

WaveInputUse Deck::waveInputUse() const
{
    WaveInputUse use;
    use.recording = recorder.recording();
    use.stopPending = recorder.stopPending();
    use.monitoring = player.monitoring();
    // An armed stop counts as armed too, as well as an armed start.
    use.armed = recorder.recStartArmed() || recorder.recStopArmed();
    use.intermittent = recorder.intermittentRecording();
    return use;
}

void Deck::streamNotice(const StreamNotice& notice)
{
    // A title goes to the recorder with the input byte where it begins and is neither logged nor
    // spoken; every other kind is logged and spoken.
    if (notice.kind == StreamNotice::title) {
        recorder.streamTitle(notice.text, notice.atByte);
        return;
    }
    program.errorLog.writeErrorLog(notice.text);
    view.speakText(notice.text);
}

}  // namespace tavisto
