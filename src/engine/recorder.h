#pragma once
// Recording into the deck's tape: start and stop placed to the byte, the
// time machine, silence detection with automatic song splitting, and the
// armed, intermittent and ping-pong modes.

#include "engine/deckStatus.h"
#include "engine/silenceDetector.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavisto {

class Deck;

// How a start or a stop command asks for it: at once, or armed (the start
// waits for sound, the stop for silence); a start may record ping-pong.
enum class RecordStart { now, armed, pingPong };
enum class RecordStop { now, armed };

class Recorder {
public:
    explicit Recorder(Deck& deck);

    // --- state the window and the other decks read
    bool recording() const { return recording_; }
    // The stop is placed; the recording ends when the buffer holding it arrives.
    bool stopPending() const { return stopPending_; }
    // The start lies ahead of what has been appended.
    bool waitForStart() const { return waitForStart_; }
    bool recStartArmed() const { return recStartArmed_; }
    bool recStopArmed() const { return recStopArmed_; }
    bool levelCheck() const { return levelCheck_; }
    bool intermittentRecording() const { return intermittentRecording_; }
    bool pingPongRecording() const { return pingPongRecording_; }
    // Where the recording began on the tape (bytes).
    double recStartTapePos() const { return recStartTapePos_; }
    // Start and stop on the input scale: bytes the input delivered since
    // wave-in opened (the device position). "Shown" is where the displays put
    // them, before any shift for the monitor's lag.
    double recStartIn() const { return recStartIn_; }
    double recStartShownIn() const { return recStartShownIn_; }
    double stopIn() const { return stopIn_; }
    double stopShownIn() const { return stopShownIn_; }
    // Start and stop on the monitored scale: input bytes that passed the
    // monitor since wave-out opened; appending follows it while monitoring.
    double recStartMon() const { return recStartMon_; }
    double stopMon() const { return stopMon_; }
    // Timer minutes at which a timed recording stops; 0 none.
    double recStopDateRounded() const { return recStopDateRounded_; }
    // A timer start during the recording gives it a new stop minute.
    void setRecStopDateRounded(double minutes) { recStopDateRounded_ = minutes; }
    double nextIntervalDelimiterTime() const { return nextIntervalDelimiterTime_; }
    // The automatic export after this stop should power off afterwards.
    bool shouldShutdownAfterExport() const { return shouldShutdownAfterExport_; }
    const SilenceDetector& silence() const { return silence_; }
    // What the recording side is doing, as its status shows it.
    RecordingState recordingState() const;

    // An edit moved the tape before the recording by delta bytes.
    void shiftRecStartTapePos(double delta) { recStartTapePos_ += delta; }

    // The date now (days); the command line runs it on the sound clock.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

    // --- commands
    // Disarms an armed stop, else starts the recording as asked.
    void recStartCommand(RecordStart how);
    // Arms the stop; or ends intermittent recording, then disarms an armed
    // start or stops.
    void recStopCommand(RecordStop how);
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
    // The recording side changed its state: the window shows it anew.
    void recordingStateChanged();

    // --- the buffer paths (engine tick, wave layer, monitoring)
    void processInputBuffer(int index);
    void processMonitoredBuffer(int index);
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

    // --- stream titles
    // The input's stream says its title changed at input byte atByte. The
    // song this recording began shortly before (its start, a pause, an
    // interval) is named by it; later songs are named by the latest title.
    void streamTitle(const std::string& title, double atByte);
    const std::string& currentStreamTitle() const { return streamTitle_; }

    // --- silence detection
    void updateBlankStateMachine(bool blank);
    void checkAutoSongDelimiterInterval();

    // Whether the deck needs the machine awake.
    bool keepsMachineAwake() const;

private:
    void appendOnScale(const std::uint8_t* a, std::uint32_t n, double prevTotal, double total, double start,
                       double stop);
    // appendOnScale on the input scale (monitored false) or the monitored one;
    // where a stop placed by silence is reached at the buffer where sound
    // resumed, an intermittent recording starts again with that buffer.
    void appendAndResume(const std::uint8_t* a, std::uint32_t n, double prevTotal, double total, bool monitored);
    // Where the input buffer being processed begins on the input scale and
    // on the monitored one; an automatic start begins there.
    struct StartPoint {
        double in = 0;
        double mon = 0;
    };
    StartPoint currentBufferStart() const;
    void stopBySilence(bool automatic);
    void insertSongDelimiter();
    // A delimiter this recording placed: named by the stream's title when
    // one is known, and remembered for a title that comes a moment later.
    void songDelimiterPlaced(int marker);
    double lagBytes(double inPos, double outPos) const;
    bool monitoring() const;
    void startFailed();
    // The parts of startRecording, in its order. Whether a recording may
    // start now (a refusal is reported).
    bool mayStartRecording();
    // The held bytes a manual start takes from before the press (the time machine).
    double prerollBytes(bool isAutoStart, double heldBytes) const;
    // Where the recording starts in the input and monitor streams; d as
    // startRecording keeps it. False when the device fails.
    bool placeRecordingStart(bool isAutoStart, double preroll, double& d);
    // The recording's song delimiter, on the disk before its audio.
    bool writeStartDelimiter();
    // Appends the last d bytes of the held buffers and hands them back to the input.
    void appendHeldSound(double d, double heldBytes);

    Deck& deck_;
    std::function<double()> clock_;

    bool recording_ = false;
    bool stopPending_ = false;
    bool waitForStart_ = false;
    bool recStartArmed_ = false;
    bool recStopArmed_ = false;
    bool levelCheck_ = false;
    bool intermittentRecording_ = false;
    bool pingPongRecording_ = false;
    double recStartTapePos_ = 0;
    double recStartIn_ = 0;
    double recStartShownIn_ = 0;
    double recStartMon_ = 0;
    double stopIn_ = 0;
    double stopMon_ = 0;
    double stopShownIn_ = 0;
    double recStopDateRounded_ = 0;
    double nextIntervalDelimiterTime_ = 0;
    bool shouldShutdownAfterExport_ = false;
    SilenceDetector silence_;

    // Recorded bytes of the input buffer being processed (an automatic start
    // begins at its start).
    std::uint32_t currentBufferBytes_ = 0;
    // Follow-ups of an automatic stop (export, power-off) run once per recording.
    bool autoStopFollowedUp_ = false;
    bool positionLost_ = false;
    // The pending stop was placed by silence, not by a command.
    bool stopBySilence_ = false;
    // Sound resumed while a stop placed by silence was pending: the stop moved
    // back to the start of that buffer, where the next intermittent recording
    // begins once the stop is reached.
    std::optional<StartPoint> resumeAt_;
    std::string streamTitle_;
    // The last delimiter this recording placed and the name it gave it; -1 none.
    double lastDelimiterPos_ = -1;
    std::string lastDelimiterName_;
};

}  // namespace tavisto
