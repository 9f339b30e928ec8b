/*
 * Runs export requests in order. A request made while another runs, from inside its run or its
 * then, is only queued, and the outermost call drains the queue.
 */
#include "ui/export/exportDialogQueue.h"

#include "ui/window/frmMain.h"

#include <utility>

namespace tavisto {

void ExportDialogQueue::request(Run run, frmMain& window, bool automatic, std::function<void()> then)
{
    waiting_.push_back({std::move(run), &window, automatic, std::move(then)});
    if (running_) {
        return;  // the run below, further up this stack, takes it in turn
    }
    running_ = true;
    while (!waiting_.empty()) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        // A window that closed while waiting has its run skipped, but its then still runs.
        if (next.window && next.run) {
            next.run(*next.window, next.automatic);
        }
        if (next.then) {
            next.then();
        }
    }
    running_ = false;
}

}  // namespace tavisto
