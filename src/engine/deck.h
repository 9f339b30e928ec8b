#pragma once
// One window's deck: its tape with markers and undo, its wave devices, the
// recorder and the player, and the engine tick that drives them. The window
// owns a deck and shows it; the deck never reaches for the window.

#include "base/messagePort.h"
#include "engine/deckView.h"
#include "engine/player.h"
#include "engine/playListInfo.h"
#include "engine/programState.h"
#include "engine/recorder.h"
#include "engine/waveIo.h"
#include "engine/waveIoHost.h"
#include "tape/deckState.h"
#include "tape/markerCommands.h"
#include "tape/markers.h"
#include "tape/tape.h"
#include "tape/undo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tavisto {

class Deck : public DeckState, public WaveIoHost {
public:
    Deck(ProgramState& program, MessagePort& port, DeckView& view);
    ~Deck() override;
    Deck(const Deck&) = delete;
    Deck& operator=(const Deck&) = delete;

    ProgramState& program;
    MessagePort& port;
    DeckView& view;
    Tape tape;
    Markers markers;
    Undo undo;
    MarkerCommands markerCommands;
    WaveIo waveIo;
    Recorder recorder;
    Player player;

    // Where playback stands in the marker table: the marker at or before the
    // play position and the song it belongs to (kept by the play display).
    std::int16_t currentMarker = 0;
    std::int16_t currentSong = 0;
    // The checked songs, recounted whenever a check or the table changes.
    PlayListInfo playList;

    // The recording timer of the recordable window (set by the window; may
    // start or stop a recording). Empty: no timer.
    std::function<void()> checkTimer;

    // One engine tick, in its fixed order.
    void tick();
    // The interval of the ticks in milliseconds, set from the wave buffer time.
    int tickInterval = 200;
    // Playback asks for its next run; the next tick starts it.
    void requestRestart() { restartRequested_ = true; }
    bool restartRequested() const { return restartRequested_; }
    // Ticks between display refreshes while idle (2 s) and between header
    // writes (10 s), following the interval: a 1 ms tick counting 50 ticks
    // would make the header durable twenty times a second.
    int positionRefreshDivider = 10;
    int headerWriteDivider = 50;

    // Intermittent recording, monitoring, playback, recording, an armed start,
    // then wave-in: stopped in that order.
    void stopAllActivities() override;

    // Plays this deck's tape for a ping-pong recording in another deck.
    bool startPingPongPlaying();

    // Takes or gives back the keep-awake lock as the deck's activity changed.
    void updateSleepInhibitor();

    // The recorder's side of ping-pong and monitoring, called by the player.
    // stopRecording: a ping-pong partner's playback ended. processMonitoredBuffer:
    // input buffer i has been heard and goes to the recording side.
    // monitoringStarts: a running recording switches to the monitored stream.
    void stopRecording();
    void processMonitoredBuffer(int index);
    void monitoringStarts();

    // --- DeckState
    bool isRecording() const override;
    double recordingPosition() const override;
    double unheardRecordedBytes() const override;
    bool isPlaying() const override;
    double playingPosition() const override;
    std::string timerAutoNameLabel() const override { return program.timerAutoNameLabel; }
    void repairPlaybackForEdit(const EditRecord& edit, double oldPlayPosition) override;
    void shiftRecordingPosition(double delta) override;

    // --- TapeOwner (the rest of it)
    void abortRecording() override;
    // Endless recording: the editing layer's drop of the oldest songs, which
    // the program installs in ProgramState.
    bool dropOldestForEndless() override;
    void armPowerOff() override;
    bool isOpenInAnotherWindow(const std::string& path) override;
    TapeLocation* playCursor() override;
    void tapeOpened() override;
    void tapeClosed() override;
    void formatChanged() override;

    // --- WaveIoHost
    void inputBufferDone(int index) override;
    void outputBufferDone(int index) override;
    void waveInputStoppedLate() override;
    void finishRecordBlockIfHeld() override;
    void passHeldMonitorBuffer() override;
    void levelDisplayChanged(int meter) override { view.levelDisplayChanged(meter); }
    void waveOutputStarted() override
    {
        if (program.mixerEvents) {
            program.mixerEvents->waveOutputStarted();
        }
    }
    void waveOutputStopped() override
    {
        if (program.mixerEvents) {
            program.mixerEvents->waveOutputStopped();
        }
    }
    bool isRecordableWindow() const override { return program.recordableWindow == this; }
    void setTickInterval(int milliseconds) override;
    WaveInputUse waveInputUse() const override;
    // Faults and returns of a stream go to the error log and are spoken;
    // titles name the recording's songs.
    void streamNotice(const StreamNotice& notice) override;

private:

    bool restartRequested_ = false;
    int positionRefreshCount_ = 0;
    bool holdsSleepLock_ = false;
    int headerWriteCount_ = 0;
};

}  // namespace tavisto
