/*
 * Drives a deck's playback side: normal play, fast forward and rewind runs, play-list bounds,
 * marker navigation and input monitoring. startPlayingCommon fixes the play-list song and
 * position, then startPlayingCommonSub opens wave-out and prefills buffers. Each finished output
 * buffer comes back through processOutputBuffer, which refills it until the tape or song runs out
 * and then calls stopPlaying(true). stopPlaying decides where the position goes next, which status
 * is shown, and whether the deck is asked to restart. While monitoring, the same output headers
 * carry input buffers instead.
 */
#include "engine/player.h"

#include "engine/deck.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavisto {

Player::Player(Deck& deck) : deck_(deck) {}

double Player::tapeEnd() const
{
    return currentTapeEnd(deck_, deck_.tape);
}

void Player::setPlayStatus(PlayStatus status)
{
    // Each status change records the fast rate in force at that moment and bumps playStatusShown_
    // before the view hears of it.
    playStatus_ = status;
    playStatusRate_ = fastRate_;
    ++playStatusShown_;
    deck_.view.playStatusChanged(status, fastRate_);
}

// Play-list summary -----------------------------------------------------------

int Player::playListCount() const
{
    const Tape& t = deck_.tape;
    int count = 0;
    for (int i = 0; i < t.numMarkers; ++i) {
        // Counts only song delimiters checked into the play list; marks never count.
        count += t.markers[i].kind == MARKER_SONG && t.markers[i].inPlayList;
    }
    return count;
}

int Player::firstPlayListSong() const
{
    return searchNextPlayListItem(-1);
}

int Player::lastPlayListSong() const
{
    return searchPrevPlayListItem(deck_.tape.numMarkers);
}

int Player::searchNextPlayListItem(int i) const
{
    const Tape& t = deck_.tape;
    // Searches from just after i; an i of -1 or below starts at marker 0. Returns -1 when nothing
    // is found.
    for (int k = std::max(i + 1, 0); k < t.numMarkers; ++k) {
        if (t.markers[k].kind == MARKER_SONG && t.markers[k].inPlayList) {
            return k;
        }
    }
    return -1;
}

int Player::searchPrevPlayListItem(int i) const
{
    const Tape& t = deck_.tape;
    // Searches from just before i, with i capped at numMarkers so that lastPlayListSong can pass
    // numMarkers.
    for (int k = std::min<int>(i, t.numMarkers) - 1; k >= 0; --k) {
        if (t.markers[k].kind == MARKER_SONG && t.markers[k].inPlayList) {
            return k;
        }
    }
    return -1;
}

bool Player::reportEmptyPlayList()
{
    if (playListCount() > 0) {
        return false;
    }
    setPlayStatus(PlayStatus::playListEmpty);
    deck_.port.myMsgBox("プレイリストが空です", vbOKOnly, "");
    return true;
}

bool Player::reportEmptyTape()
{
    // A tape counts as empty when it has no markers or when the marker layer reports it empty.
    if (deck_.tape.numMarkers > 0 && !deck_.markers.isTapeEmpty()) {
        return false;
    }
    setPlayStatus(PlayStatus::tapeEmpty);
    return true;
}

// Start and stop ----------------------------------------------------------------

void Player::startPlaying(bool isPingPong)
{
    // Already playing at normal speed, nothing changes; a fast run is stopped and replaced by
    // normal play.
    if (playing_ && !fastPlaying_) {
        return;
    }
    if (playing_) {
        stopPlaying(false);
    }
    fastPlaying_ = false;
    // Normal play drops any pending resume after fast play.
    resumeAfterFastPlay_ = false;
    startPlayingCommon(isPingPong);
}

bool Player::startPlayingCommon(bool isPingPong)
{
    // Commands reach here whatever the window shows enabled.
    if (!deck_.tape.fileOpened) {
        setPlayStatus(PlayStatus::noTape);
        deck_.port.myMsgBox("テープファイルが開かれていません。", vbOKOnly, "");
        return false;
    }
    if (monitoring_) {
        stopMonitoring();
    }
    pingPongPlaying_ = isPingPong;
    showPlayingStatus();
    Tape& t = deck_.tape;
    if (deck_.program.settings.usePlayList) {
        if (reportEmptyPlayList()) {
            return false;
        }
        // Finds the song delimiter at playPosition, searching from the current play-list song, or
        // from 0 when there is none.
        int s = deck_.markers.posToSongDelimiter(t.playPosition, std::max<int>(playListSong_, 0));
        // When the position lies outside any song or in an unchecked one, a rewind lands at the
        // end of the previous checked song and any other run at the start of the next one. When
        // there is no such song, the list's head or end is reported.
        if (s < 0 || !t.markers[s].inPlayList) {
            if (rewinding()) {
                s = searchPrevPlayListItem(s < 0 ? 0 : s);
                if (s >= 0) {
                    t.playPosition = deck_.markers.getNextSongPos(s);
                }
            } else {
                s = searchNextPlayListItem(s);
                if (s >= 0) {
                    t.playPosition = t.markers[s].pos;
                }
            }
            if (s < 0) {
                setPlayStatus(rewinding() ? PlayStatus::playListHead : PlayStatus::playListEnd);
                return false;
            }
            // The moved position is saved with the tape header.
            t.headerIsModified = true;
        }
        playListSong_ = static_cast<std::int16_t>(s);
        playListSongStart_ = t.markers[s].pos;
        // The song's start and end bound reading and fast skips for the whole run. Example: for a
        // song from 1000 to 5000, a position of 300 becomes 1000 and 6000 becomes 5000.
        playListSongEnd_ = deck_.markers.getNextSongPos(s);
        // Audio before the tape's first song delimiter belongs to no song.
        t.playPosition = std::clamp(t.playPosition, playListSongStart_, std::max(playListSongStart_, playListSongEnd_));
    }
    return startPlayingCommonSub();
}

bool Player::startPlayingCommonSub()
{
    Tape& t = deck_.tape;
    WaveIo& w = deck_.waveIo;
    if (t.numMarkers <= 0) {
        setPlayStatus(PlayStatus::tapeEmpty);
        return false;
    }
    if (!w.startWaveOutput()) {
        return false;
    }
    // Turns the position into a block cursor, from which reads go on.
    playCursor_ = t.tapePosToBlock(t.playPosition);
    playing_ = true;
    endOfData_ = false;
    deck_.view.deckChanged();
    // Prefills as many buffers as both the setting and the allocated buffers allow, stopping early
    // when data runs out. For example, a setting of 8 with 4 buffers fills 4.
    const int n = std::min<int>(deck_.program.settings.numWaveOutBuffers, static_cast<int>(w.playBuffers.size()));
    for (int i = 0; i < n && !endOfData_; ++i) {
        if (!refillPlayBuffer(i)) {
            stopPlaying(false);
            return false;
        }
    }
    // Nothing queued means no data was left, so the run ends at once as an end of data.
    if (w.outQueued() == 0) {
        stopPlaying(true);
    }
    return true;
}

void Player::showPlayingStatus()
{
    if (fastPlaying_) {
        setPlayStatus(fastDirection_ > 0 ? PlayStatus::forwarding : PlayStatus::rewinding);
    } else {
        setPlayStatus(pingPongPlaying_ ? PlayStatus::pingPongPlaying : PlayStatus::playing);
    }
}

void Player::restartPlaying()
{
    // The stop at the previous song's end cleared the status.
    showPlayingStatus();
    startPlayingCommonSub();
}

void Player::stopPlaying(bool isEndOfData)
{
    if (!playing_) {
        return;
    }
    // The status is cleared first; the end-of-data branches below may then set a head, end or list
    // status that stays shown.
    setPlayStatus(PlayStatus::none);
    Tape& t = deck_.tape;
    const Settings& settings = deck_.program.settings;
    if (!isEndOfData) {
        // A user stop keeps the position heard, not the position read ahead.
        t.playPosition = getPlayPosition();
    } else if (settings.usePlayList) {
        int s = -1;
        // A rewind that reaches the song's head goes on at the end of the previous checked song;
        // with none left, it parks at this song's start.
        if (rewinding()) {
            s = searchPrevPlayListItem(playListSong_);
            if (s < 0) {
                t.playPosition = playListSongStart_;
                setPlayStatus(PlayStatus::playListHead);
            } else {
                t.playPosition = deck_.markers.getNextSongPos(s);
            }
        } else {
            // Forward moves on to the next checked song and wraps to the first with repeat. With
            // no song left, the position stays at this song's end, and power-off may be armed, but
            // never after a fast run.
            s = searchNextPlayListItem(playListSong_);
            if (s < 0 && settings.useRepeat) {
                s = firstPlayListSong();
            }
            if (s < 0) {
                t.playPosition = playListSongEnd_;
                setPlayStatus(PlayStatus::playListEnd);
                if (!fastPlaying_ && settings.playStopShutdown) {
                    deck_.armPowerOff();
                }
            } else {
                t.playPosition = t.markers[s].pos;
            }
        }
        if (s >= 0) {
            playListSong_ = static_cast<std::int16_t>(s);
            playListSongStart_ = t.markers[s].pos;
            playListSongEnd_ = deck_.markers.getNextSongPos(s);
            // The next run is requested from the deck rather than started here, while playing_ is
            // still true and wave-out is still open.
            deck_.requestRestart();
        }
    } else if (rewinding()) {
        // Without a play list, a rewind that runs out parks at the tape head.
        t.playPosition = 0;
        setPlayStatus(PlayStatus::tapeHead);
    } else if (settings.useRepeat && t.getTapeLength() > 0) {
        // (A tape without audio would be restarted on every tick.)
        t.playPosition = 0;
        deck_.requestRestart();
    } else {
        // Playing off the end parks at the tape length.
        t.playPosition = t.getTapeLength();
        setPlayStatus(PlayStatus::tapeEnd);
        if (settings.playStopShutdown) {
            deck_.armPowerOff();
        }
    }
    playing_ = false;
    deck_.waveIo.stopWaveOutput();
    deck_.view.updatePlayPosDisplay();
    endOfData_ = false;
    showIdle();
    t.headerIsModified = true;
    // Ending a ping-pong run also stops recording on each other deck that is ping-pong recording.
    if (pingPongPlaying_) {
        for (Deck* d : deck_.program.decks) {
            if (d != &deck_ && d->recorder.pingPongRecording()) {
                d->stopRecording();
            }
        }
        pingPongPlaying_ = false;
    }
}

void Player::showIdle()
{
    deck_.view.deckChanged();
}

void Player::stopPlayingOrMonitoring()
{
    if (playing_) {
        stopPlaying(false);
    } else if (monitoring_) {
        stopMonitoring();
    }
}

// Reading and the output path -----------------------------------------------------

std::int32_t Player::readFromFileForPlay(std::uint8_t* buffer, std::int32_t count)
{
    // Reads stop at the play-list song end. Example: cursor 4800, song end 5000 and count 1024
    // read 200 bytes; at or past the end the count is 0.
    if (deck_.program.settings.usePlayList && playCursor_.pos + count > playListSongEnd_) {
        count = static_cast<std::int32_t>(std::max(0.0, std::nearbyint(playListSongEnd_ - playCursor_.pos)));
    }
    return deck_.tape.readFromFile(playCursor_, buffer, count);
}

bool Player::refillPlayBuffer(int index)
{
    WaveIo& w = deck_.waveIo;
    std::uint8_t* buffer = w.playBuffers[static_cast<std::size_t>(index)];
    const std::int32_t n =
        fastPlaying_ ? readForFastPlay(buffer) : readFromFileForPlay(buffer, static_cast<std::int32_t>(w.bufferBytes));
    // A negative read fails the refill. Zero marks end of data and sends nothing, so the run ends
    // once the queue drains.
    if (n < 0) {
        return false;
    }
    if (n == 0) {
        endOfData_ = true;
        return true;
    }
    return w.sendForWaveOutput(*w.outHeaders[static_cast<std::size_t>(index)], buffer, static_cast<std::uint32_t>(n));
}

void Player::processOutputBuffer(int i)
{
    const WaveIo& w = deck_.waveIo;
    // While only monitoring, output headers carry input buffers, so a finished one goes to the
    // recording side.
    if (monitoring_ && !playing_) {
        // Monitoring sends input buffer i through output header i.
        deck_.processMonitoredBuffer(i);
        return;
    }
    if (!playing_) {
        return;  // the drain after a stop
    }
    if (!endOfData_) {
        if (!refillPlayBuffer(i)) {
            stopPlaying(false);
        }
    } else if (w.outQueued() < 1) {
        // After end of data nothing more is sent, and the run stops when the last queued buffer
        // comes back.
        stopPlaying(true);
    }
}

double Player::getPlayPosition() const
{
    const Tape& t = deck_.tape;
    if (!playing_) {
        return t.playPosition;
    }
    double o = 0;
    // Falls back to WaveIo's outPosition when the device position cannot be read.
    if (!deck_.waveIo.getOutputPosition(o)) {
        o = deck_.waveIo.outPosition();
    }
    const bool list = deck_.program.settings.usePlayList;
    if (!fastPlaying_) {
        // Normal play: the start position plus the bytes heard.
        return t.playPosition + o;
    }
    // Skips run ahead of what is heard: the position never leaves the tape
    // (or the play-list song).
    if (fastDirection_ > 0) {
        // Example: a start of 10000 with 2000 bytes heard at rate 4 gives 18000, capped at the
        // song end or the tape end.
        return std::min(t.playPosition + o * fastRate_, list ? playListSongEnd_ : tapeEnd());
    }
    return std::max(t.playPosition - o * fastRate_, list ? playListSongStart_ : 0.0);
}

// Navigation ------------------------------------------------------------------------

void Player::moveToMarker(int target, bool select)
{
    Tape& t = deck_.tape;
    // Targets outside the markers are ignored.
    if (target < 0 || target >= t.numMarkers) {
        return;
    }
    const bool wasPlaying = playing_;
    // A running play is stopped and started again at the marker, always at normal speed and
    // without ping-pong.
    if (wasPlaying) {
        stopPlaying(false);
    }
    t.playPosition = t.markers[target].pos;
    t.headerIsModified = true;
    if (select) {
        deck_.markers.selection().setCurrent(target);
        deck_.view.selectMarkerRow(target);
    }
    deck_.view.updatePlayPosDisplay();
    if (wasPlaying) {
        startPlaying(false);
    }
}

int Player::currentPlayListSong(double position, double& start) const
{
    // While playing, the run's own play-list song is used.
    if (playing_ && playListSong_ >= 0) {
        start = playListSongStart_;
        return playListSong_;
    }
    const Tape& t = deck_.tape;
    int s = deck_.markers.posToSongDelimiter(position, 0);
    if (s >= 0 && !t.markers[s].inPlayList) {
        // Inside a song that is not in the play list: the play-list song before it counts.
        s = searchPrevPlayListItem(s);
    }
    start = s >= 0 ? t.markers[s].pos : 0;
    return s;
}

void Player::playPrev()
{
    setPlayStatus(PlayStatus::none);
    if (reportEmptyTape()) {
        return;
    }
    const Tape& t = deck_.tape;
    const double p = getPlayPosition();
    const double second = t.format.nAvgBytesPerSec;
    int target = 0;
    std::optional<PlayStatus> status;
    if (deck_.program.settings.usePlayList) {
        if (reportEmptyPlayList()) {
            return;
        }
        double start = 0;
        const int cur = currentPlayListSong(p, start);
        // Within one second (nAvgBytesPerSec bytes) of the song start, or outside any song, the
        // target is the previous checked song; otherwise it is the start of this song. With no
        // previous song, the target is the first song and the head status is shown.
        if (cur < 0 || p <= start + second) {
            target = cur < 0 ? -1 : searchPrevPlayListItem(cur);
            if (target < 0) {
                target = firstPlayListSong();
                status = PlayStatus::playListHead;
            }
        } else {
            target = cur;
        }
    } else {
        target = deck_.markers.posToMarkerNo(p, deck_.markers.selection().current());
        // Steps back over markers lying less than one second behind p. Example: p 5000, one second
        // 4000, marker at 2000: 5000 > 6000 fails, so the marker before it is taken.
        while (target > 0 && !(p > t.markers[target].pos + second)) {
            --target;
        }
    }
    moveToMarker(target, true);
    // The head status is set only when no run restarted, because a restart shows its own status.
    if (status && !playing_) {
        setPlayStatus(*status);
    }
}

void Player::playNext()
{
    setPlayStatus(PlayStatus::none);
    if (reportEmptyTape()) {
        return;
    }
    const Tape& t = deck_.tape;
    const double p = getPlayPosition();
    int target = 0;
    if (deck_.program.settings.usePlayList) {
        if (reportEmptyPlayList()) {
            return;
        }
        double start = 0;
        const int cur = currentPlayListSong(p, start);
        const int last = lastPlayListSong();
        // At or after the last checked song nothing moves; a cur of -1 still moves on, since the
        // list is not empty.
        if (cur >= last) {
            setPlayStatus(PlayStatus::playListEnd);
            return;
        }
        target = searchNextPlayListItem(cur);
        if (target < 0) {
            target = last;
        }
    } else {
        const int current = deck_.markers.posToMarkerNo(p, deck_.markers.selection().current());
        if (p < t.markers[0].pos) {
            target = 0;  // before the first marker, the next one is the first
        } else if (current >= t.numMarkers - 1) {
            // At the last marker there is no next one, so nothing moves.
            return;
        } else {
            target = current + 1;
        }
    }
    moveToMarker(target, true);
}

void Player::playHead()
{
    setPlayStatus(PlayStatus::none);
    if (deck_.tape.numMarkers <= 0) {
        return;
    }
    int target = 0;
    if (deck_.program.settings.usePlayList) {
        if (reportEmptyPlayList()) {
            return;
        }
        target = firstPlayListSong();
    }
    moveToMarker(target, true);
}

void Player::playTail()
{
    setPlayStatus(PlayStatus::none);
    Tape& t = deck_.tape;
    if (t.numMarkers <= 0) {
        return;
    }
    // Unlike moveToMarker, this stops a run and does not restart it.
    if (playing_) {
        stopPlaying(false);
    }
    const int last = t.numMarkers - 1;
    deck_.markers.selection().setCurrent(last);
    deck_.view.selectMarkerRow(last);
    // The position goes to the end given by currentTapeEnd, not to the last marker.
    t.playPosition = tapeEnd();
    t.headerIsModified = true;
    deck_.view.updatePlayPosDisplay();
}

void Player::movePlayPos()
{
    const int i = deck_.markers.selection().current();
    if (i >= 0 && i < deck_.tape.numMarkers) {
        moveToMarker(i, false);
    }
}

void Player::movePlayPosTo(double position)
{
    Tape& t = deck_.tape;
    if (!t.fileOpened) {
        return;
    }
    // Clamps the position to the range from 0 to the tape end, then rounds it to block alignment.
    position = t.roundToNBlockAlign(std::clamp(position, 0.0, tapeEnd()));
    if (playing_) {
        // A running play restarts here and keeps its fast run or ping-pong state.
        restartAt(position);
    } else {
        t.playPosition = position;
        t.headerIsModified = true;
    }
    deck_.view.updatePlayPosDisplay();
}

// Program-wide switches ---------------------------------------------------------------

void Player::setRepeatAll(bool on)
{
    deck_.program.settings.useRepeat = on;
    // The setting is program-wide, so every deck's window refreshes.
    for (Deck* d : deck_.program.decks) {
        d->view.deckChanged();
    }
}

void Player::setPlayListAll(bool on)
{
    deck_.program.settings.usePlayList = on;
    for (Deck* d : deck_.program.decks) {
        d->view.deckChanged();
        d->view.updatePlayListInfo();
        d->view.refreshSongList();
    }
}

void Player::setFastPlayAccelAll(bool on)
{
    deck_.program.settings.fastPlayAccel = on;
    for (Deck* d : deck_.program.decks) {
        d->view.deckChanged();
        // Each deck takes the new rate; a deck in a fast run restarts at that rate.
        d->player.updateCurFastPlayRate();
    }
}

void Player::setFastPlayMomentalAll(bool on)
{
    deck_.program.settings.isFastPlayMomental = on;
    for (Deck* d : deck_.program.decks) {
        d->view.deckChanged();
    }
}

// Fast play -------------------------------------------------------------------------

void Player::setCellBytes()
{
    const WaveFormat& f = deck_.tape.format;
    // The cell length is clamped to 50..10000 ms, turned into bytes and rounded to whole blocks,
    // at least one. Example: 200 ms at 44100 bytes/s is 8820 bytes; with 1024-byte blocks, 8.61
    // rounds to 9, giving 9216.
    const double ms = std::clamp<double>(deck_.program.settings.fastPlayCellTimeInMilliSecond, 50, 10000);
    const double align = std::max<double>(f.nBlockAlign, 1);
    const double c = std::nearbyint(ms / 1000 * f.nAvgBytesPerSec);
    cellBytes_ = static_cast<std::int32_t>(std::max(1.0, std::nearbyint(c / align)) * align);
}

void Player::setFastPlayParam(double cellMilliseconds, std::int16_t rate, std::int16_t acceleratedRate)
{
    Settings& s = deck_.program.settings;
    s.fastPlayCellTimeInMilliSecond = static_cast<std::int32_t>(std::clamp(std::nearbyint(cellMilliseconds), 50.0, 10000.0));
    s.fastPlayRate = std::max<std::int16_t>(rate, 1);
    s.fastPlayRate2 = std::max<std::int16_t>(acceleratedRate, 1);
    updateCurFastPlayRate();
    setCellBytes();
}

void Player::updateCurFastPlayRate()
{
    const Settings& s = deck_.program.settings;
    // The accelerated rate applies while accelerating or when acceleration is on; a rate below 1
    // becomes 1.
    const std::int16_t r = std::max<std::int16_t>(accelerating_ || s.fastPlayAccel ? s.fastPlayRate2 : s.fastPlayRate, 1);
    // Outside a fast run the rate is only stored.
    if (!(playing_ && fastPlaying_)) {
        fastRate_ = r;
        return;
    }
    if (r == fastRate_) {
        return;
    }
    // The run stops where it is heard and goes on at the new rate from there;
    // normal playback, if it is to resume afterwards, still does.
    const int direction = fastDirection_;
    const bool resume = resumeAfterFastPlay_;
    stopPlaying(false);
    fastRate_ = r;
    resumeAfterFastPlay_ = resume;
    beginFastPlay(direction);
}

void Player::beginFastPlay(int direction)
{
    fastDirection_ = static_cast<std::int16_t>(direction > 0 ? 1 : -1);
    // Forward starts with a full cell to read. Rewind starts with an empty cell, so its first step
    // skips back before anything is read.
    cellLeft_ = direction > 0 ? cellBytes_ : 0;
    fastPlaying_ = true;
    startPlayingCommon(false);
}

void Player::startFast(int direction)
{
    const int dir = direction > 0 ? 1 : -1;
    if (playing_) {
        if (fastPlaying_ && fastDirection_ == dir) {
            return;
        }
        // Going from normal play to fast sets a resume of normal play for when the fast run stops;
        // going from one fast direction to the other sets no resume.
        resumeAfterFastPlay_ = !fastPlaying_;
        stopPlaying(false);
    } else {
        resumeAfterFastPlay_ = false;
    }
    beginFastPlay(dir);
}

void Player::startForward()
{
    startFast(1);
}

void Player::startRewind()
{
    startFast(-1);
}

void Player::stopFastPlayCommon()
{
    if (playing_ && fastPlaying_) {
        stopPlaying(false);
    }
    if (resumeAfterFastPlay_) {
        resumeAfterFastPlay_ = false;
        startPlaying(false);
    }
}

void Player::fastPlayPressed(int direction)
{
    if (direction > 0) {
        startForward();
    } else {
        startRewind();
    }
}

void Player::fastPlayReleased(bool mayPlayAfter)
{
    // Only momentary fast play stops on release, and with mayPlayAfter and nothing playing there
    // is nothing to stop.
    if (!deck_.program.settings.isFastPlayMomental || (mayPlayAfter && !playing_)) {
        return;
    }
    stopFastPlayCommon();
    // With playAfterRewind set, normal play follows the release.
    if (mayPlayAfter && deck_.program.settings.playAfterRewind) {
        startPlaying(false);
    }
}

void Player::setAccelerating(bool held)
{
    // A repeated held signal does nothing, while a release always recomputes the rate.
    if (held && accelerating_) {
        return;
    }
    accelerating_ = held;
    updateCurFastPlayRate();
}

bool Player::moveCursor(double n, bool forward)
{
    Tape& t = deck_.tape;
    if (deck_.program.settings.usePlayList) {
        // A skip past the song end stops at that end and returns false, which ends the run; a
        // backward skip does the same at the song start.
        if (forward && playCursor_.pos + n > playListSongEnd_) {
            t.moveCursorForward(playCursor_, std::max(0.0, playListSongEnd_ - playCursor_.pos));
            return false;
        }
        if (!forward && playCursor_.pos - n < playListSongStart_) {
            t.moveCursorBackward(playCursor_, std::max(0.0, playCursor_.pos - playListSongStart_));
            return false;
        }
    }
    return forward ? t.moveCursorForward(playCursor_, n) : t.moveCursorBackward(playCursor_, n);
}

std::int32_t Player::readForFastPlay(std::uint8_t* buffer)
{
    std::int32_t remaining = static_cast<std::int32_t>(deck_.waveIo.bufferBytes);
    std::int32_t sum = 0;
    const bool forward = fastDirection_ > 0;
    // Reads whole cells and skips between them until the buffer cannot take the rest of a cell.
    // The partial cell is read last, and cellLeft_ keeps what is left of it for the next buffer.
    while (remaining >= cellLeft_) {
        const std::int32_t n = readFromFileForPlay(buffer + sum, cellLeft_);
        if (n < 0) {
            return -1;
        }
        if (n == 0 && forward) {
            // At the end a skip of nothing (rate 1) would never fail.
            endOfData_ = true;
            return sum;
        }
        cellLeft_ = cellBytes_;
        // Forward skips rate − 1 cells after each cell read, so rate 4 plays 1 cell in 4. Backward
        // skips rate + 1 cells: one undoes the cell just read, and the rest move back.
        const double skip = static_cast<double>(cellBytes_) * (forward ? fastRate_ - 1 : fastRate_ + 1);
        sum += n;
        if (!moveCursor(skip, forward)) {
            endOfData_ = true;
            return sum;
        }
        remaining -= n;
        if (remaining <= 0) {
            return sum;
        }
    }
    const std::int32_t n = readFromFileForPlay(buffer + sum, remaining);
    if (n < 0) {
        return -1;
    }
    if (n == 0 && forward) {
        endOfData_ = true;
    }
    cellLeft_ -= n;
    return sum + n;
}

// Monitoring -------------------------------------------------------------------------

bool Player::startMonitoring()
{
    if (monitoring_) {
        return true;
    }
    if (playing_) {
        stopPlaying(false);
    }
    WaveIo& w = deck_.waveIo;
    setPlayStatus(PlayStatus::monitoring);
    // A recording in progress is told before monitoring starts.
    if (deck_.recorder.recording()) {
        deck_.monitoringStarts();
    }
    // Input is opened only when not already open; a failure clears the status.
    if (!w.inputOpen() && !w.startWaveInput()) {
        setPlayStatus(PlayStatus::none);
        return false;
    }
    // Without an output every input buffer would fail to queue again and
    // again; monitoring does not start and the input goes on as before.
    if (!w.startWaveOutput()) {
        setPlayStatus(PlayStatus::none);
        w.stopWaveInputIfNecessary();
        return false;
    }
    monitoring_ = true;
    // The first input buffer after the start is held back.
    monitorFirstHold_ = true;
    monitorHeldIndex_ = -1;
    deck_.view.deckChanged();
    return true;
}

void Player::stopMonitoring()
{
    if (!monitoring_) {
        return;
    }
    setPlayStatus(PlayStatus::none);
    deck_.waveIo.stopWaveOutput();
    monitoring_ = false;
    // stopWaveInputIfNecessary decides whether input stays open, for example when recording still
    // uses it.
    deck_.waveIo.stopWaveInputIfNecessary();
    deck_.view.deckChanged();
}

void Player::sendMonitored(int index)
{
    WaveIo& w = deck_.waveIo;
    const auto i = static_cast<std::size_t>(index);
    if (!w.outputOpen() || !w.sendForWaveOutput(*w.outHeaders[i], w.inBuffers[i], w.recordedBytes(index))) {
        // Not heard, but never lost: the recording side still gets it.
        deck_.processMonitoredBuffer(index);
    }
}

void Player::monitorInputBuffer(int index)
{
    if (monitorFirstHold_) {
        monitorFirstHold_ = false;
        // The first buffer waits; the next one sends the held buffer and then itself.
        monitorHeldIndex_ = static_cast<std::int16_t>(index);
        return;
    }
    if (monitorHeldIndex_ >= 0) {
        const int held = monitorHeldIndex_;
        monitorHeldIndex_ = -1;
        sendMonitored(held);
    }
    sendMonitored(index);
}

void Player::passHeldMonitorBuffer()
{
    if (monitorHeldIndex_ >= 0) {
        const int held = monitorHeldIndex_;
        monitorHeldIndex_ = -1;
        deck_.processMonitoredBuffer(held);
    }
}

double Player::savedBytesForMonitor() const
{
    // The held buffer's recorded bytes count as not yet heard.
    return monitorHeldIndex_ >= 0 ? deck_.waveIo.recordedBytes(monitorHeldIndex_) : 0;
}

double Player::unheardRecordedBytes() const
{
    // Returns 0 unless monitoring with useMonitorTime, and also 0 when either device position
    // cannot be read.
    if (!monitoring_ || !deck_.program.settings.useMonitorTime) {
        return 0;
    }
    WaveIo& w = deck_.waveIo;
    double in = w.inPosition();
    double out = w.outPosition();
    if (!w.getInputPosition(in) || !w.getOutputPosition(out)) {
        return 0;
    }
    // Sums the output still queued (outBytesTotal − out), the input difference (in − inBytesTotal)
    // and the held buffer, with a floor of 0.
    return std::max(0.0, (w.outBytesTotal() - out) + (in - w.inBytesTotal()) + savedBytesForMonitor());
}

// Edits while playing ----------------------------------------------------------------

void Player::restartAt(double position)
{
    // The same run goes on elsewhere: a ping-pong partner keeps recording.
    const bool pingPong = pingPongPlaying_;
    pingPongPlaying_ = false;
    const bool fast = fastPlaying_;
    const int direction = fastDirection_;
    const bool resume = resumeAfterFastPlay_;
    stopPlaying(false);
    deck_.tape.playPosition = position;
    if (fast) {
        resumeAfterFastPlay_ = resume;
        beginFastPlay(direction);
    } else {
        startPlayingCommon(pingPong);
    }
}

void Player::repairForEdit(const EditRecord& edit, double oldPlayPosition)
{
    if (!playing_) {
        return;
    }
    const bool list = deck_.program.settings.usePlayList;
    if (list) {
        // The play-list song bounds shift with the edit, and the song index is found again from
        // the shifted start.
        playListSongStart_ += Undo::shiftForEdit(edit, playListSongStart_);
        playListSongEnd_ += Undo::shiftForEdit(edit, playListSongEnd_);
        if (deck_.tape.numMarkers > 0) {
            playListSong_ = static_cast<std::int16_t>(deck_.markers.posToSongDelimiter(playListSongStart_, playListSong_));
        }
    }
    if (edit.kind != EDIT_REMOVED) {
        return;
    }
    const double end = edit.start + edit.length;
    const bool overlaps = list ? edit.start < playListSongEnd_ && end > playListSongStart_
                               : playCursor_.pos > edit.start && oldPlayPosition < end;
    // Only removals restart play. With a play list, any overlap with the song counts; without one,
    // the cursor must lie past the edit start while the position before the edit lay before its
    // end. Play then restarts at the edit's start.
    if (overlaps) {
        restartAt(edit.start);
    }
}

}  // namespace tavisto
