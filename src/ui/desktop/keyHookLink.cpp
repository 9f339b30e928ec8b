#include "ui/desktop/keyHookLink.h"

#include "native/keyHook.h"
#include "ui/window/frmMain.h"
#include "ui/desktop/portalShortcuts.h"
#include "base/settings.h"
#include "base/speechPort.h"
#include "ui/program/windowRegistry.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdlib>

namespace tavisto {
namespace {

constexpr int kVirtualKeyPad0 = 96;

// The native hook is one per process and calls back without context.
KeypadLink* x11Link = nullptr;
QSocketNotifier* notifier = nullptr;
int watchedDescriptor = -1;

void x11KeyArrived(intptr_t, int32_t x, int32_t y)
{
    if (x11Link) {
        x11Link->keyArrived(y - kVirtualKeyPad0, x != 0);
    }
}

}  // namespace

KeypadLink::KeypadLink(SpeechPort& voice, const Settings& settings, const WindowRegistry& windows,
                       const DesktopSession& session, const QDBusConnection& bus)
    : voice_(voice), settings_(settings), windows_(windows), session_(session)
{
    if (session_.wayland) {
        portal_ = new PortalShortcuts(bus, this);
        connect(portal_, &PortalShortcuts::keypadKey, this, &KeypadLink::keyArrived);
        connect(portal_, &PortalShortcuts::stateChanged, this, [this](PortalState state) {
            // Said once, right after the user answered the desktop's dialog.
            if (state == PortalState::refused) {
                voice_.speakText(wayText());
            }
        });
        // Asked at once, so the settings dialog can tell the way before
        // the keypad is ever switched on.
        portal_->probe();
    }
}

KeypadLink::~KeypadLink()
{
    if (x11Link == this) {
        setKeyHookHandler(nullptr);
        x11Link = nullptr;
    }
}

void KeypadLink::setTarget(frmMain* window)
{
    const bool on = window && settings_.useKeyHook;
    if (window) {
        target_ = window;
    }
    if (session_.x11) {
        // Without the setting the display is never asked for anything.
        if (!on && !x11EverGrabbed_) {
            return;
        }
        x11Link = this;
        setKeyHookHandler(&x11KeyArrived);
        if (on) {
            x11EverGrabbed_ = true;
            InstallKeyHook(reinterpret_cast<intptr_t>(window));
        } else {
            UninstallKeyHook();
        }
        watchX11Connection();
        processKeyHookEvents();
    } else if (portal_) {
        if (on) {
            portal_->open();
        } else {
            portal_->close();
        }
    }
    // Otherwise the keys come as `tavisto --key` over the hand-over socket.
}

frmMain* KeypadLink::receiver() const
{
    // A window closed since it became the target gets nothing; before any
    // window was activated, the current one takes the keys.
    frmMain* window = target_ ? target_.data() : windows_.current();
    const auto windows = windows_.all();
    if (!window || std::find(windows.begin(), windows.end(), window) == windows.end()) {
        return nullptr;
    }
    return window;
}

bool KeypadLink::hasReceiver() const
{
    return receiver() != nullptr;
}

void KeypadLink::keyArrived(int digit, bool released)
{
    frmMain* window = receiver();
    if (digit < 0 || digit > 9 || !window) {
        return;
    }
    if (released) {
        window->Form_KeyUp(kVirtualKeyPad0 + digit, 0);
    } else {
        window->Form_KeyDown(kVirtualKeyPad0 + digit, 0);
    }
}

PortalState KeypadLink::portalState() const
{
    return portal_ ? portal_->state() : PortalState::absent;
}

KeypadWay KeypadLink::way() const
{
    return chooseKeypadWay(session_, portalState());
}

std::string KeypadLink::wayText() const
{
    return keypadWayText(way(), portalState());
}

// The connection may be new after each install; watch the one there is.
void KeypadLink::watchX11Connection()
{
    const int fd = keyHookFileDescriptor();
    if (fd == watchedDescriptor) {
        return;
    }
    delete notifier;
    notifier = nullptr;
    watchedDescriptor = fd;
    if (fd >= 0) {
        notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [] { processKeyHookEvents(); });
    }
}

}  // namespace tavisto
