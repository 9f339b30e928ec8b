#pragma once
// Playback of the deck's tape: the play list, repeat, navigation, audible
// fast forward and rewind, and monitoring of the input on wave-out.
//
// A playback run starts at the tape's playPosition, keeps NumWaveOutBuffers
// buffers queued and ends by a command or when the reader has no more data;
// play-list playback and repeat are chains of runs that the engine tick
// restarts. Fast play is the same machinery with the cell reader.

#include "engine/deckStatus.h"
#include "tape/tapeRecords.h"

#include <cstdint>
#include <string>

namespace tavisto {

class Deck;
struct EditRecord;

class Player {
public:
    explicit Player(Deck& deck);

    // --- state the other windows and the displays read
    bool playing() const { return playing_; }
    bool pingPongPlaying() const { return pingPongPlaying_; }
    bool monitoring() const { return monitoring_; }
    // Where the next buffer is read from, in tape order; nullptr unless playing.
    TapeLocation* playCursor() { return playing_ ? &playCursor_ : nullptr; }
    // The reader had no more data; the queued buffers are draining.
    bool endOfData() const { return endOfData_; }
    // Play-list playback: the song being played (marker index, -1 none), where
    // it starts and where the next song starts (bytes).
    std::int16_t playListSong() const { return playListSong_; }
    double playListSongStart() const { return playListSongStart_; }
    double playListSongEnd() const { return playListSongEnd_; }
    // Fast play: direction 1 forward, -1 rewind; rate in multiples of normal speed.
    bool fastPlaying() const { return fastPlaying_; }
    std::int16_t fastDirection() const { return fastDirection_; }
    std::int16_t fastRate() const { return fastRate_; }
    bool accelerating() const { return accelerating_; }
    // Bytes of one heard cell (whole blocks).
    std::int32_t cellBytes() const { return cellBytes_; }
    // The input buffer monitoring holds back as one buffer of margin, -1 none.
    std::int16_t monitorHeldIndex() const { return monitorHeldIndex_; }

    // --- normal playback
    void startPlaying(bool isPingPong);
    bool startPlayingCommon(bool isPingPong);
    bool startPlayingCommonSub();
    // The next run of a play-list or repeat chain (engine tick).
    void restartPlaying();
    // Ends a run; with isEndOfData it decides where the next one starts.
    void stopPlaying(bool isEndOfData = false);
    void stopPlayingOrMonitoring();
    // Bytes read in tape order at the play cursor, never past the play-list
    // song's end; 0 at the end, -1 on a read failure (reported).
    std::int32_t readFromFileForPlay(std::uint8_t* buffer, std::int32_t count);
    // Reads the next piece into playback buffer i and queues it on output header i.
    bool refillPlayBuffer(int index);
    // Takes the oldest finished output buffer off the queue (engine tick, drain).
    void processOutputBuffer(int index);
    // The tape position heard now (bytes).
    double getPlayPosition() const;

    // --- navigation; every target is a marker's position
    void playPrev();
    void playNext();
    void playHead();
    void playTail();
    // Moves the play position to the selected song list row's marker.
    void movePlayPos();
    // Moves the play position to a tape position (bytes, kept inside the
    // tape and on whole blocks); a running playback goes on from there.
    void movePlayPosTo(double position);
    // The next / previous song delimiter in the play list after / before marker i, or -1.
    int searchNextPlayListItem(int i) const;
    int searchPrevPlayListItem(int i) const;

    // --- program-wide switches, shown in every window
    void setRepeatAll(bool on);
    void setPlayListAll(bool on);
    void setFastPlayAccelAll(bool on);
    void setFastPlayMomentalAll(bool on);
    void setPlayStatus(PlayStatus status);
    // The play status last set, the fast play rate it was set with, and how
    // often one was set: the same status set again is news too (the end
    // reached once more).
    PlayStatus playStatus() const { return playStatus_; }
    int playStatusRate() const { return playStatusRate_; }
    std::uint64_t playStatusShown() const { return playStatusShown_; }

    // --- fast play
    void setCellBytes();
    void setFastPlayParam(double cellMilliseconds, std::int16_t rate, std::int16_t acceleratedRate);
    void updateCurFastPlayRate();
    void startForward();
    void startRewind();
    void stopForward() { stopFastPlayCommon(); }
    void stopRewind() { stopFastPlayCommon(); }
    void stopFastPlayCommon();
    // The cell reader: fills up to bufferBytes; bytes read, or -1.
    std::int32_t readForFastPlay(std::uint8_t* buffer);
    // Fast play was asked for / let go (direction 1 forward, -1 rewind).
    // Momentary fast play stops when let go; letting go may also start
    // playback, with PlayAfterRewind, when mayPlayAfter.
    void fastPlayPressed(int direction);
    void fastPlayReleased(bool mayPlayAfter);
    // The accelerator went down or up.
    void setAccelerating(bool held);

    // --- monitoring
    bool startMonitoring();
    void stopMonitoring();
    // The input path's share while monitoring: buffer i has been recorded
    // and goes to wave-out (or is held back as the margin).
    void monitorInputBuffer(int index);
    // Wave-out closed while a buffer was held back: it goes to the recording side.
    void passHeldMonitorBuffer();
    // Bytes of the held-back input buffer, 0 if none.
    double savedBytesForMonitor() const;
    // Bytes captured but not yet heard while monitoring with UseMonitorTime on.
    double unheardRecordedBytes() const;

    // The play-list bounds and a running playback follow an edit.
    void repairForEdit(const EditRecord& edit, double oldPlayPosition);

    // Play-list summary: count of songs in the play list, first and last (-1 none).
    int playListCount() const;
    int firstPlayListSong() const;
    int lastPlayListSong() const;

private:
    // "再生中", "ピンポン再生中" or the fast play's direction and rate.
    void showPlayingStatus();
    PlayStatus playStatus_ = PlayStatus::none;
    int playStatusRate_ = 0;
    std::uint64_t playStatusShown_ = 0;
    bool rewinding() const { return fastPlaying_ && fastDirection_ <= 0; }
    void beginFastPlay(int direction);
    void startFast(int direction);
    bool moveCursor(double n, bool forward);
    // The play-list song the play position belongs to for navigation, and its start.
    int currentPlayListSong(double position, double& start) const;
    bool reportEmptyPlayList();
    bool reportEmptyTape();
    void moveToMarker(int target, bool select);
    void restartAt(double position);
    void showIdle();
    void sendMonitored(int index);
    double tapeEnd() const;

    Deck& deck_;

    bool playing_ = false;
    bool pingPongPlaying_ = false;
    bool monitoring_ = false;
    TapeLocation playCursor_;
    bool endOfData_ = false;
    std::int16_t playListSong_ = -1;
    double playListSongStart_ = 0;
    double playListSongEnd_ = 0;
    bool fastPlaying_ = false;
    std::int16_t fastDirection_ = 1;
    std::int16_t fastRate_ = 4;
    bool accelerating_ = false;
    std::int32_t cellBytes_ = 17640;
    // What is left to read of the current cell.
    std::int32_t cellLeft_ = 0;
    bool resumeAfterFastPlay_ = false;
    // The first input buffer of a monitoring run is held back.
    bool monitorFirstHold_ = false;
    std::int16_t monitorHeldIndex_ = -1;
};

}  // namespace tavisto
