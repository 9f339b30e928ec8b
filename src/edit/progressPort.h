#pragma once
// How a long operation (transfer, fade, export, import) shows its progress and
// hears a cancel. The window implements it with its progress dialog; the tool
// and tests use the quiet default, which never cancels.

#include <string>

namespace tavisto {

class ProgressPort {
public:
    virtual ~ProgressPort() = default;

    // Item i of n (one-based) is being worked on; UI thread; n 1 hides the count.
    virtual void setItem(int /*i*/, int /*n*/) {}

    // What is being worked on now (a song name, a file); UI thread.
    virtual void setCaption(const std::string& /*text*/) {}

    // Says, for the ear, which item begins; the window adds how to cancel.
    virtual void announceItem(const std::string& /*text*/) {}

    // The current item is percent (0 … 100) done; lets pending events run and
    // may speak the figure; UI thread.
    virtual void setProgress(int /*percent*/) {}

    // True once the user asked to stop; polled between chunks; UI thread.
    virtual bool cancelled() { return false; }
};

// A progress that shows nothing and never cancels.
ProgressPort& quietProgress();

}  // namespace tavisto
