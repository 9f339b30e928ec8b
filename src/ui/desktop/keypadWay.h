#pragma once
// Which of the three ways brings the keypad to the program while another
// program has the focus, on the desktop it runs on.

#include <functional>
#include <string>

namespace tavisto {

enum class KeypadWay {
    x11Grab,  // the X server's key grab (X11 sessions)
    portal,   // the desktop portal's global shortcuts (Wayland)
    command,  // `tavisto --key N` bound in the desktop's own shortcut settings
};

// What the desktop portal said of its global shortcuts.
enum class PortalState {
    unknown,  // not asked yet, or no answer yet
    absent,   // no portal, or one without global shortcuts
    offered,  // offered; no session of ours (yet)
    bound,    // our keypad shortcuts are bound
    refused,  // the user or the desktop declined the binding
};

struct DesktopSession {
    bool wayland = false;
    bool x11 = false;
};

// From XDG_SESSION_TYPE, WAYLAND_DISPLAY and DISPLAY as getenv gives them
// (nullptr when unset). A Wayland session also has DISPLAY for Xwayland,
// which sees only keys typed into X11 programs, so Wayland wins.
DesktopSession desktopSessionOf(const std::function<const char*(const char*)>& getenv);

KeypadWay chooseKeypadWay(const DesktopSession& session, PortalState portal);

// Said with the keypad option of the settings dialog.
std::string keypadWayText(KeypadWay way, PortalState portal);

}  // namespace tavisto
