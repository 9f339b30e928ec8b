#pragma once
// The global numeric keypad: the window activated last receives the keypad
// keys pressed anywhere, while the setting "UseKeyHook" is on. The keys come
// one of three ways (see keypadWay.h) and all end in keyArrived. Keys handed
// over by `tavisto --key` are the user's own desktop binding and reach that
// window whatever the setting.

#include "ui/desktop/keypadWay.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <string>

namespace tavisto {

class frmMain;
class PortalShortcuts;
class SpeechPort;
struct Settings;
class WindowRegistry;

class KeypadLink : public QObject {
    Q_OBJECT
public:
    // bus: where the desktop portal is looked for on a Wayland session.
    KeypadLink(SpeechPort& voice, const Settings& settings, const WindowRegistry& windows, const DesktopSession& session,
               const QDBusConnection& bus);
    ~KeypadLink() override;

    // Makes window the keypad's receiver, or gives the keypad back to the
    // focused program when the setting is off or window is null (the window
    // activated last stays the receiver of keys handed over).
    void setTarget(frmMain* window);

    // Keypad key digit pressed or released, whichever way it came: handled
    // by the receiver as its own keypad key, with no shift state.
    void keyArrived(int digit, bool released);

    // Whether a window is there to take keyArrived's keys.
    bool hasReceiver() const;

    KeypadWay way() const;
    PortalState portalState() const;
    // What the settings dialog says of the way.
    std::string wayText() const;

private:
    void watchX11Connection();
    frmMain* receiver() const;

    SpeechPort& voice_;
    const Settings& settings_;
    const WindowRegistry& windows_;
    DesktopSession session_;
    PortalShortcuts* portal_ = nullptr;
    QPointer<frmMain> target_;
    bool x11EverGrabbed_ = false;
};

}  // namespace tavisto
