/*
 * Exposes the MPRIS Player interface on D-Bus through Qt's adaptor mechanism. The Q_CLASSINFO
 * names the interface, each Q_PROPERTY maps a D-Bus property name to a getter, and the public
 * slots become D-Bus methods under their own names. Rate, MinimumRate and MaximumRate all read the
 * same fixed 1.0, so clients are shown no speed range. Shuffle is always false and CanControl
 * always true.
 */
#pragma once
// org.mpris.MediaPlayer2.Player: the transport of the window used last.

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace tavisto {

class MprisPlayer;

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    // The deck plays at normal speed only; fast play is a mode of its own.
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool Shuffle READ shuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    // The program's own playback gain; the volume dialog sets it.
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisPlayer& player);

    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    double rate() const { return 1.0; }
    bool shuffle() const { return false; }
    QVariantMap metadata() const;
    double volume() const;
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // Offset and Position are in microseconds, as MPRIS counts time.
    void Seek(qlonglong Offset);
    // TrackId names the track the position refers to, as the Metadata's mpris:trackid gives it.
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void OpenUri(const QString& Uri);

signals:
    // A D-Bus signal for position jumps that playing alone would not explain.
    void Seeked(qlonglong Position);

private:
    MprisPlayer& player_;
};

}  // namespace tavisto
