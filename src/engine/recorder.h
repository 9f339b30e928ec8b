#pragma once
// Recording into the deck's tape: start and stop placed to the byte, the
// time machine, silence detection with automatic song splitting, and the
// armed, intermittent and ping-pong modes.

#include "engine/silenceDetector.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tavisto {

class Deck;

class Recorder {
public:
    explicit Recorder(Deck& deck);

    bool recording = false;
    bool stopPending = false;
    bool waitForStart = false;
    bool recStartArmed = false;
    bool recStopArmed = false;
    bool levelCheck = false;
    bool intermittentRecording = false;
    bool pingPongRecording = false;

    double recStartTapePos = 0;
    double recStartIn = 0;
    double recStartShownIn = 0;
    double recStartMon = 0;
    double stopIn = 0;
    double stopMon = 0;
    double stopShownIn = 0;
    // Timer minutes at which a timed recording stops; 0 none.
    double recStopDateRounded = 0;
    double nextIntervalDelimiterTime = 0;
    // The automatic export after this stop should power off afterwards.
    bool shouldShutdownAfterExport = false;

    SilenceDetector silence;
    std::string recStatus;

    // The date now (days); the command line runs it on the sound clock.
    std::function<double()> clock;

    // --- commands (menus, buttons, keys)
    // F5 / the record button: disarms an armed stop, else starts; the button
    // refuses a read-only tape and takes Shift (arm) and Ctrl (ping-pong).
    void recStartCommand(bool fromButton, bool shift, bool ctrl);
    // F6 / the stop button: ends intermittent recording, then disarms an
    // armed start or stops; the button with Shift arms the stop.
    void recStopCommand(bool fromButton, bool shift);
    void startIntermittentRecording();

    // --- recording
    bool startRecording(bool isAutoStart, std::int16_t periodMinutes, bool isPingPong);
    void stopRecording();
    void stopRecordingFinal();
    void abortRecording();
    void autoStopRecording();
    // The recording position on the tape: the device is asked, and a failing
    // query stops the recording.
    double getRecordPosition();
    // The same from what is known, without asking the device.
    double recordPositionKnown() const;
    // Where a song delimiter for the buffer being processed goes.
    double currentTapeEnd() const;
    void setRecStatusDisplay();

    // --- the buffer paths (engine tick, wave layer, monitoring)
    void processInputBuffer();
    void processMonitoredBuffer(int index);
    bool holdForTimeMachine(int index);
    // Monitoring begins while recording: appending moves to the heard stream.
    void monitoringStarts();
    // After wave-in closed under a pending stop whose position was never
    // reached, the recording ends with what was written.
    void finishIfDrained();

    // --- modes
    void startRecStartArm(bool isLevelCheckOnly);
    void stopRecStartArm();
    void startRecStopArm();
    void stopRecStopArm();
    void stopIntermittentRecording();
    void startPingPongRecording();

    // --- silence detection
    void updateBlankStateMachine(bool blank);
    void checkAutoSongDelimiterInterval();

    // Whether the deck needs the machine awake.
    bool keepsMachineAwake() const;

private:
    void appendOnScale(const std::uint8_t* a, std::uint32_t n, double prevTotal, double total, double start,
                       double stop);
    void insertSongDelimiter();
    double lagBytes(double inPos, double outPos) const;
    bool monitoring() const;
    void startFailed();

    Deck& deck_;
    // Recorded bytes of the input buffer being processed (an automatic start
    // begins at its start).
    std::uint32_t currentBufferBytes_ = 0;
    // Follow-ups of an automatic stop (export, power-off) run once per recording.
    bool autoStopFollowedUp_ = false;
    bool positionLost_ = false;
};

}  // namespace tavisto
