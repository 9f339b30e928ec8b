#include "ui/keyHookLink.h"

#include "native/keyHook.h"
#include "ui/frmMain.h"
#include "ui/tavistoApp.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>

namespace tavisto {
namespace {

TavistoApp* hookApp = nullptr;
QSocketNotifier* notifier = nullptr;
int watchedDescriptor = -1;
bool everInstalled = false;

void keyArrived(intptr_t target, int32_t x, int32_t y)
{
    if (!hookApp) {
        return;
    }
    // A window closed since it became the target gets nothing.
    const auto windows = hookApp->windows();
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [target](frmMain* w) { return reinterpret_cast<intptr_t>(w) == target; });
    if (it == windows.end()) {
        return;
    }
    if (x != 0) {
        (*it)->Form_KeyUp(y, 0);
    } else {
        (*it)->Form_KeyDown(y, 0);
    }
}

// The connection may be new after each install; watch the one there is.
void watchConnection()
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

}  // namespace

void setKeyHookTarget(TavistoApp& app, frmMain* window)
{
    hookApp = &app;
    const bool install = window && app.settings.useKeyHook;
    // Without the setting the display is never asked for anything.
    if (!install && !everInstalled) {
        return;
    }
    setKeyHookHandler(&keyArrived);
    if (install) {
        everInstalled = true;
        InstallKeyHook(reinterpret_cast<intptr_t>(window));
    } else {
        UninstallKeyHook();
    }
    watchConnection();
    processKeyHookEvents();
}

}  // namespace tavisto
