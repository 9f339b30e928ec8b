#pragma once
// The deck on the desktop's media controls: one MPRIS player per running
// program (org.mpris.MediaPlayer2.tavisto), speaking for the window used
// last, as the global keypad does. Media keys, headset buttons, the
// desktop's media applet, playerctl and phone remotes all end in the
// window's own commands, so they are enabled, spoken and refused as the
// menu items are. What the player shows follows the window's change
// notifications; nothing is polled.

#include "ui/commands/commandId.h"
#include "ui/mpris/mprisState.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace tavisto {

class frmMain;
class MprisPlayerAdaptor;
class TimerSchedule;
class WindowRegistry;
struct Settings;

// The bus tells the object that carries the adaptors, not the adaptors,
// which call is being answered.
class MprisPlayer : public QObject, public QDBusContext {
    Q_OBJECT
public:
    // On bus, offered while the setting "UseMediaControls" is on.
    // timers: a timer waiting to start keeps the program from quitting.
    MprisPlayer(WindowRegistry& windows, const Settings& settings, const TimerSchedule& timers, const QDBusConnection& bus);
    ~MprisPlayer() override;

    // Registers the player, or takes it off the bus. A name taken by
    // another running program gets the instance suffix MPRIS gives for it
    // (".instance" and the process id).
    void offer(bool on);
    bool registered() const { return !serviceName_.isEmpty(); }
    const QString& serviceName() const { return serviceName_; }

    // The window the player speaks for: the one used last; null when none.
    frmMain* target() const;
    MprisState state() const;
    // Microseconds into the current song of what is heard now.
    qlonglong position() const;
    // No recording would end and no timer start would be lost, and no
    // dialog waits for an answer.
    bool canQuit() const;

    // The methods of the two interfaces. A method whose ability is false
    // does nothing, as a disabled menu item does.
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seek(qlonglong offset);
    void setPosition(const QString& trackId, qlonglong position);
    // Opens a local tape file as a second start does (in the window that
    // has it open, else in a new window, or in the last used window when
    // that holds no tape) and plays it. Anything but an existing local tape
    // is refused: false, with the reason in error.
    bool openUri(const QString& uri, QString& error);
    // The D-Bus call being answered fails with why (invalid arguments).
    void refuseCall(const QString& why);
    void setLoopStatus(const QString& status);
    void raise();
    void quit();

private:
    void follow();
    void announceLater();
    void announce();
    // A change of the track's length alone is told at most once a second,
    // the last one always: true when this one waits.
    bool lengthWaits();
    void propertiesChanged(const QString& interface, const QVariantMap& changed);
    // A method's command runs in the target window, unless a dialog is up
    // (its answer is awaited; a long operation lets events in meanwhile).
    bool mayAct() const;
    void run(CommandId command);

    WindowRegistry& windows_;
    const Settings& settings_;
    const TimerSchedule& timers_;
    QDBusConnection bus_;
    QString serviceName_;
    MprisPlayerAdaptor* player_ = nullptr;
    QPointer<frmMain> watched_;
    bool announcing_ = false;
    // What was last announced: the player's properties, CanQuit, and for
    // Seeked the window, its play position (where a run started, or where
    // the next one starts) and whether it played.
    QVariantMap shown_;
    bool shownCanQuit_ = false;
    const frmMain* shownWindow_ = nullptr;
    double shownPlayPosition_ = -1;
    bool shownPlaying_ = false;
    QElapsedTimer lengthTold_;
    bool lengthPending_ = false;
    // The state shown_ was made of, while it is exactly that: a tick that
    // changes nothing, or only a length that waits, builds no properties.
    MprisState toldState_;
    bool toldStateValid_ = false;
};

// Without a session's bus, asking for one would start a bus of its own
// (D-Bus's autolaunch) that outlives the program.
bool sessionBusKnown();

}  // namespace tavisto
