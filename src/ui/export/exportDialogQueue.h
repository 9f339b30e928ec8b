#pragma once
// The one export dialog serves one window at a time. A request that comes
// while it serves another (an automatic export after a second window's
// recording stopped by itself, a -export handed over) waits its turn instead
// of being dropped, and what was to follow it (closing a batch window, the
// power-off) follows it still.

#include <QPointer>

#include <deque>
#include <functional>

namespace tavisto {

class frmMain;

class ExportDialogQueue {
public:
    using Run = std::function<void(frmMain& window, bool automatic)>;

    // Runs the export through run now, or after the ones before it. then, if
    // set, runs after this export, or in its place when the window has
    // closed while it waited.
    void request(Run run, frmMain& window, bool automatic, std::function<void()> then = {});
    bool running() const { return running_; }

private:
    struct Waiting {
        Run run;
        QPointer<frmMain> window;
        bool automatic = false;
        std::function<void()> then;
    };
    std::deque<Waiting> waiting_;
    bool running_ = false;
};

}  // namespace tavisto
