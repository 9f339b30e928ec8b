#include "engine/deck.h"

namespace tavisto {

Deck::Deck(ProgramState& programState, MessagePort& messagePort, DeckView& deckView)
    : program(programState),
      port(messagePort),
      view(deckView),
      tape(messagePort, *this, programState.settings, programState.newTape),
      markers(tape, *this, deckView, messagePort, programState.settings),
      undo(tape, markers, *this, deckView, messagePort),
      markerCommands(markers, undo, *this, deckView, messagePort),
      waveIo(programState.backend, messagePort, programState.errorLog, programState.settings, *this),
      recorder(*this),
      player(*this)
{
    waveIo.setTape(&tape);
    program.decks.push_back(this);
}

Deck::~Deck()
{
    auto& decks = program.decks;
    for (auto it = decks.begin(); it != decks.end(); ++it) {
        if (*it == this) {
            decks.erase(it);
            break;
        }
    }
    if (program.recordableWindow == this) {
        program.recordableWindow = nullptr;
    }
}

void Deck::timer1Tick()
{
    program.backend.engineTick(tickInterval / 1000.0);
    if (isRecordableWindow() && checkTimer) {
        checkTimer();
    }
    if (recorder.recording) {
        view.updateRecPosDisplay();
    } else if (tape.fileOpened && ++positionRefreshCount_ >= positionRefreshDivider) {
        positionRefreshCount_ = 0;
        view.updateRecPosDisplay();
    }
    if (recorder.recording || player.playing) {
        view.updatePlayPosDisplay();
        tape.headerIsModified = true;
    }
    if (recorder.recording && program.settings.useAutoSongDelimiterWithInterval) {
        recorder.checkAutoSongDelimiterInterval();
    }
    // Reading the positions keeps their unwrapping from missing a wrap.
    double position = 0;
    if (waveIo.inputOpen && !recorder.recording) {
        waveIo.getInputPosition(position);
    }
    if (waveIo.outputOpen && !player.playing) {
        waveIo.getOutputPosition(position);
    }
    blinkArmedButtons();
    collectBuffers();
    if (restartRequested) {
        restartRequested = false;
        player.restartPlaying();
    }
    if (tape.fileOpened && tape.headerIsModified && ++headerWriteCount_ >= headerWriteDivider) {
        headerWriteCount_ = 0;
        tape.writeBackHeader();
    }
}

void Deck::blinkArmedButtons()
{
    blinkPhase_ = !blinkPhase_;
    if (recorder.stopPending || recorder.recStopArmed) {
        view.setRecStopPicture(blinkPhase_ ? "stop" : "stopBlink");
    } else if (recorder.recStartArmed) {
        view.setRecStartPicture(blinkPhase_ ? "recording" : "record");
    }
}

void Deck::collectBuffers()
{
    // Until a pass finds nothing, so a late tick catches up on every buffer,
    // input and output alternating, oldest first.
    for (bool found = true; found;) {
        found = false;
        if (waveIo.inQueued > 0 && waveIo.inHeaders[waveIo.inHead]->isDone()) {
            waveIo.inputBusy = true;
            processInputBuffer();
            waveIo.inputBusy = false;
            if (waveIo.stopInputRequested) {
                waveIo.stopInputRequested = false;
                waveIo.stopWaveInput();
            } else {
                found = true;
            }
        }
        if (waveIo.outQueued > 0 && waveIo.outHeaders[waveIo.outHead]->isDone()) {
            processOutputBuffer();
            found = true;
        }
    }
}

void Deck::stopAllActivities()
{
    if (recorder.intermittentRecording) {
        recorder.stopIntermittentRecording();
    }
    if (player.monitoring) {
        player.stopMonitoring();
    }
    if (player.playing) {
        player.stopPlaying();
    }
    if (recorder.recording) {
        recorder.abortRecording();
    }
    if (recorder.recStartArmed) {
        recorder.stopRecStartArm();
    }
    if (waveIo.inputOpen) {
        waveIo.stopWaveInput();
    }
}

bool Deck::isRecording() const
{
    return recorder.recording;
}

double Deck::recordingPosition() const
{
    return recorder.getRecordPosition();
}

double Deck::unheardRecordedBytes() const
{
    return player.unheardRecordedBytes();
}

bool Deck::isPlaying() const
{
    return player.playing;
}

double Deck::playingPosition() const
{
    return player.getPlayPosition();
}

void Deck::repairPlaybackForEdit(const EditRecord& edit, double oldPlayPosition)
{
    player.repairForEdit(edit, oldPlayPosition);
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
    // Until the recorder has its two-phase stop, the partner ends at once.
    recorder.abortRecording();
}

void Deck::processMonitoredBuffer(int index)
{
    // Not recording: the heard buffer is counted and goes back to wave-in.
    // The recorder takes this over to append what was heard.
    waveIo.monitorBytesTotal += waveIo.recordedBytes(index);
    if (waveIo.inputOpen) {
        waveIo.sendForWaveInput(index);
    }
}

void Deck::monitoringStarts() {}

bool Deck::isOpenInAnotherWindow(const std::string& path)
{
    for (const Deck* d : program.decks) {
        if (d != this && d->tape.fileOpened && d->tape.tapeFname == path) {
            return true;
        }
    }
    return false;
}

TapeLocation* Deck::playCursor()
{
    return player.playing ? &player.playCursor : nullptr;
}

void Deck::tapeOpened()
{
    markers.linkMarkers();
    markers.updateSongSerial();
    waveIo.setFormat(tape.format);
    player.setCellBytes();
    currentMarker = 0;
    currentSong = 0;
    view.setFileOpened(true);
    view.refreshSongList();
    view.updatePlayListInfo();
    view.updateRecPosDisplay();
    view.updatePlayPosDisplay();
    view.updateCaption();
}

void Deck::tapeClosed()
{
    undo.clearUndo();
    markers.selectedMarker = -1;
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

void Deck::processInputBuffer()
{
    if (player.monitoring && !recorder.recording) {
        // Monitoring only: the buffer is heard first and comes back to the
        // recording side through processMonitoredBuffer.
        const int i = waveIo.inHead;
        waveIo.unprepareWaveInHeader(i);
        --waveIo.inQueued;
        waveIo.inBytesTotal += waveIo.recordedBytes(i);
        waveIo.inHead = static_cast<std::int16_t>((i + 1) % waveIo.numInBuffers);
        player.monitorInputBuffer(i);
        return;
    }
    recorder.processInputBuffer();
}

void Deck::processOutputBuffer()
{
    player.processOutputBuffer();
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
    use.recording = recorder.recording;
    use.stopPending = recorder.stopPending;
    use.monitoring = player.monitoring;
    use.armed = recorder.recStartArmed || recorder.recStopArmed;
    use.intermittent = recorder.intermittentRecording;
    return use;
}

}  // namespace tavisto
