/*
 * Puts the MPRIS Player interface on the bus by handing each property and method to the
 * MprisPlayer it belongs to. Each getter builds a fresh state() from the target window, so reads
 * give current values rather than the last announced ones. The methods leave ability checks to the
 * player, and OpenUri turns a refusal into a D-Bus error reply.
 */
#include "ui/mpris/mprisPlayerAdaptor.h"

#include "ui/mpris/mprisPlayer.h"

namespace tavisto {

// The player becomes the adaptor's QObject parent, so the player owns it and exports it when it
// registers its object path.
MprisPlayerAdaptor::MprisPlayerAdaptor(MprisPlayer& player) : QDBusAbstractAdaptor(&player), player_(player) {}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return player_.state().playbackStatus;
}

QString MprisPlayerAdaptor::loopStatus() const
{
    return player_.state().loopStatus;
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    player_.setLoopStatus(status);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return mprisMetadata(player_.state());
}

double MprisPlayerAdaptor::volume() const
{
    return player_.state().volume;
}

qlonglong MprisPlayerAdaptor::position() const
{
    return player_.position();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return player_.state().canGoNext;
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return player_.state().canGoPrevious;
}

bool MprisPlayerAdaptor::canPlay() const
{
    return player_.state().canPlay;
}

bool MprisPlayerAdaptor::canPause() const
{
    return player_.state().canPause;
}

bool MprisPlayerAdaptor::canSeek() const
{
    return player_.state().canSeek;
}

void MprisPlayerAdaptor::Next()
{
    player_.next();
}

void MprisPlayerAdaptor::Previous()
{
    player_.previous();
}

void MprisPlayerAdaptor::Pause()
{
    player_.pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    player_.playPause();
}

void MprisPlayerAdaptor::Stop()
{
    player_.stop();
}

void MprisPlayerAdaptor::Play()
{
    player_.play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    player_.seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    // Only the path string of TrackId is compared with the current track's id.
    player_.setPosition(TrackId.path(), Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri)
{
    QString error;
    if (!player_.openUri(Uri, error)) {
        // The error reply is sent only when a bus call is being answered, and it carries the
        // reason openUri gave.
        player_.refuseCall(error);
    }
}

}  // namespace tavisto
