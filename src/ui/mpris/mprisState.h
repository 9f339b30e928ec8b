#pragma once
// What the desktop's media controls (MPRIS) are told of one deck: whether it
// plays, the song at the play position as the track, and which of the
// player's methods would act. The methods run the window's commands, so
// each ability is the rule of its command (commandRules.h).

#include <QString>
#include <QVariantMap>

namespace tavisto {

class Deck;
struct Settings;

struct MprisState {
    // "Playing" while the tape is heard (also fast); "Paused" while a tape
    // is open and nothing plays, a recording included, since playback goes
    // on from where it stopped; "Stopped" without a tape.
    QString playbackStatus = QStringLiteral("Stopped");
    // Repeat covers the whole tape or play list, never one song.
    QString loopStatus = QStringLiteral("None");
    double volume = 1.0;
    // As MPRIS means them: there is a song to play or pause, whether or not
    // it plays now. Play and Pause themselves act only where the menu's
    // 再生開始 and 停止 would.
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;
    bool canGoNext = false;
    bool canGoPrevious = false;

    // The track: the song at the play position. Positions in bytes.
    bool hasTrack = false;
    int songNo = -1;  // zero-based, as the tape counts; -1 before the first song
    double songStart = 0;
    double songEnd = 0;
    double bytesPerSecond = 1;
    QString title;  // the song's name, after what the recording side does
    QString album;  // the tape's label, else its file name
    QString url;
};

MprisState mprisStateOf(const Deck& deck, const Settings& settings);

bool operator==(const MprisState& a, const MprisState& b);
inline bool operator!=(const MprisState& a, const MprisState& b)
{
    return !(a == b);
}

// Microseconds of a byte count at the state's rate, and back.
qlonglong mprisMicroseconds(const MprisState& state, double bytes);
double mprisBytes(const MprisState& state, qlonglong microseconds);

// "/org/tavisto/Tavisto/song/N", or MPRIS's "no track" path.
QString mprisTrackId(const MprisState& state);
// The Metadata property (a{sv}).
QVariantMap mprisMetadata(const MprisState& state);
// Every property of the Player interface that is announced when it
// changes, by its D-Bus name (Position is read, never announced).
QVariantMap mprisPlayerProperties(const MprisState& state);

}  // namespace tavisto
