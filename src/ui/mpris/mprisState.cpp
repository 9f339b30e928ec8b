/*
 * Builds the MPRIS view of one deck from its status and the settings, and renders it as D-Bus
 * values. mprisStateOf fills an MprisState, and operator== lets a caller see whether anything
 * changed. mprisMetadata and mprisPlayerProperties turn a state into a{sv} maps. mprisMicroseconds
 * and mprisBytes convert between tape byte positions and MPRIS microseconds at the state's
 * bytesPerSecond.
 */
#include "ui/mpris/mprisState.h"
#include "ui/controls/statusTexts.h"

#include "base/settings.h"
#include "engine/deck.h"
#include "engine/deckStatus.h"
#include "tape/tapeTime.h"
#include "ui/commands/commandRules.h"

#include <QDBusObjectPath>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tavisto {

MprisState mprisStateOf(const Deck& deck, const Settings& settings)
{
    MprisState m;
    const DeckStatus s = deckStatusOf(deck);
    // Fast forward and rewind count as heard, so the status stays Playing through them.
    const bool heard = s.activity == DeckActivity::playing || s.activity == DeckActivity::forwarding ||
                       s.activity == DeckActivity::rewinding;
    if (heard) {
        m.playbackStatus = QStringLiteral("Playing");
    } else if (s.tapeOpen) {
        m.playbackStatus = QStringLiteral("Paused");
    }
    m.loopStatus = settings.useRepeat ? QStringLiteral("Playlist") : QStringLiteral("None");
    // playVolume is treated as decibels and turned into a linear gain: -6 dB gives about 0.50 and
    // 0 dB gives 1.0. With the setting off, the gain is 1.
    m.volume = settings.usePlayVolume ? std::pow(10.0, settings.playVolume / 20.0) : 1.0;
    // Also true while heard, so play/pause stays live during playback even where the start command
    // is not enabled.
    m.canPlay = commandEnabled(CommandId::PlayStart, s) || heard;
    m.canPause = m.canPlay;
    m.canGoNext = commandEnabled(CommandId::PlayNext, s);
    m.canGoPrevious = commandEnabled(CommandId::PlayPrev, s);
    // Seeking is offered only with an open tape that has markers.
    m.canSeek = s.tapeOpen && s.hasMarkers;
    // Without a tape the track fields keep their defaults: empty url, no track, bytesPerSecond 1.
    if (!s.tapeOpen) {
        return m;
    }

    const Tape& tape = deck.tape;
    const QString path = QString::fromStdString(tape.tapeFname);
    m.url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    m.album = tape.autoNameLabel.empty() ? QFileInfo(path).completeBaseName() : QString::fromStdString(tape.autoNameLabel);
    // A format without a byte rate falls back to 1, so the conversions below never divide by zero.
    m.bytesPerSecond = tape.format.nAvgBytesPerSec > 0 ? tape.format.nAvgBytesPerSec : 1;
    QString name;
    if (tape.numMarkers > 0) {
        m.hasTrack = true;
        const double end = currentTapeEnd(deck, tape);
        const int song = deck.currentSong;
        // For a valid song index, the song runs from its own marker to the next song's marker, or
        // to the tape's end when it is the last song.
        if (song >= 0 && song < tape.numMarkers) {
            const Marker& marker = tape.markers[static_cast<std::size_t>(song)];
            m.songNo = marker.songNo;
            m.songStart = marker.pos;
            m.songEnd = marker.nextSong >= 0 ? tape.markers[static_cast<std::size_t>(marker.nextSong)].pos : end;
            name = QString::fromStdString(deck.markers.getComment(song));
            if (name.isEmpty()) {
                // A song without a comment is named by its number.
                name = QString::fromStdString(formatSongNo(marker.songNo));
            }
        } else {
            // Marks before the first song (a tape from elsewhere) play as
            // song 000 from the tape's start.
            m.songEnd = end;
            // songStart stays 0, so the span runs from the tape's start to the first MARKER_SONG
            // mark. For example, song marks at 8000 and 20000 bytes give 0 to 8000.
            for (int i = 0; i < tape.numMarkers; ++i) {
                if (tape.markers[static_cast<std::size_t>(i)].kind == MARKER_SONG) {
                    m.songEnd = tape.markers[static_cast<std::size_t>(i)].pos;
                    break;
                }
            }
            name = QString::fromStdString(formatSongNo(-1));
        }
        // A next mark lying before this one would give a negative span; it is clamped to length 0.
        m.songEnd = std::max(m.songEnd, m.songStart);
    }
    // A recording is told first: a media applet shows the title, and the
    // user must not take the deck for idle.
    const QString recording = QString::fromStdString(recStatusText(deck.recorder.recordingState()));
    // With recording text R and song name S, the title becomes R：S. With no name it is R alone,
    // and when not recording it is S alone.
    if (recording.isEmpty()) {
        m.title = name;
    } else {
        m.title = name.isEmpty() ? recording : recording + QStringLiteral("：") + name;
    }
    return m;
}

bool operator==(const MprisState& a, const MprisState& b)
{
    // Every field takes part, so any change to a property or to the metadata makes two states
    // unequal.
    return a.playbackStatus == b.playbackStatus && a.loopStatus == b.loopStatus && a.volume == b.volume &&
           a.canPlay == b.canPlay && a.canPause == b.canPause && a.canSeek == b.canSeek && a.canGoNext == b.canGoNext &&
           a.canGoPrevious == b.canGoPrevious && a.hasTrack == b.hasTrack && a.songNo == b.songNo &&
           a.songStart == b.songStart && a.songEnd == b.songEnd && a.bytesPerSecond == b.bytesPerSecond &&
           a.title == b.title && a.album == b.album && a.url == b.url;
}

qlonglong mprisMicroseconds(const MprisState& state, double bytes)
{
    // For example, 176400 bytes at 176400 bytes per second gives 1000000 µs. llround rounds to the
    // nearest microsecond.
    return static_cast<qlonglong>(std::llround(bytes / state.bytesPerSecond * 1e6));
}

double mprisBytes(const MprisState& state, qlonglong microseconds)
{
    // The inverse of mprisMicroseconds, left unrounded so byte positions keep their fraction.
    return static_cast<double>(microseconds) / 1e6 * state.bytesPerSecond;
}

QString mprisTrackId(const MprisState& state)
{
    if (!state.hasTrack) {
        return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    }
    // The path counts from 1 while songNo counts from 0, so song 0 becomes .../song/1 and songNo
    // -1 (before the first song) becomes .../song/0.
    return QStringLiteral("/org/tavisto/Tavisto/song/%1").arg(state.songNo + 1);
}

QVariantMap mprisMetadata(const MprisState& state)
{
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(mprisTrackId(state))));
    // url is set only once a tape is open, so without a tape the map holds just the trackid.
    if (!state.url.isEmpty()) {
        m.insert(QStringLiteral("xesam:url"), state.url);
        m.insert(QStringLiteral("xesam:album"), state.album);
        m.insert(QStringLiteral("xesam:title"), state.title);
    }
    if (state.hasTrack) {
        // The song's byte span as microseconds: 441000 bytes at 176400 per second gives 2500000.
        m.insert(QStringLiteral("mpris:length"), mprisMicroseconds(state, state.songEnd - state.songStart));
        m.insert(QStringLiteral("xesam:trackNumber"), state.songNo + 1);
    }
    return m;
}

QVariantMap mprisPlayerProperties(const MprisState& state)
{
    return {
        {QStringLiteral("PlaybackStatus"), state.playbackStatus},
        {QStringLiteral("LoopStatus"), state.loopStatus},
        {QStringLiteral("Volume"), state.volume},
        {QStringLiteral("Metadata"), mprisMetadata(state)},
        {QStringLiteral("CanPlay"), state.canPlay},
        {QStringLiteral("CanPause"), state.canPause},
        {QStringLiteral("CanSeek"), state.canSeek},
        {QStringLiteral("CanGoNext"), state.canGoNext},
        {QStringLiteral("CanGoPrevious"), state.canGoPrevious},
    };
}

}  // namespace tavisto
