/*
 * Declares the root MPRIS interface as a Qt D-Bus adaptor over one MprisPlayer: each Q_PROPERTY
 * maps a D-Bus property to a getter, and the slots Raise and Quit become its methods. CanRaise is
 * always true, while Fullscreen, CanSetFullscreen and HasTrackList are always false.
 */
#pragma once
// org.mpris.MediaPlayer2: the program as a media player.

#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace tavisto {

class MprisPlayer;

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool Fullscreen READ fullscreen)
    Q_PROPERTY(bool CanSetFullscreen READ fullscreen)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisPlayer& player);

    bool canQuit() const;
    bool canRaise() const { return true; }
    bool fullscreen() const { return false; }
    // False tells clients not to look for a TrackList interface.
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    MprisPlayer& player_;
};

}  // namespace tavisto
