#pragma once
// SIGTERM and SIGHUP end the program the orderly way (tapes closed, settings
// saved) instead of killing it: the handler only writes a byte to a pipe, the
// event loop does the rest.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tavisto {

class EndSignals : public QObject {
    Q_OBJECT
public:
    // onSignal runs on the event loop once per signal received.
    explicit EndSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~EndSignals() override;

    bool installed() const { return notifier_ != nullptr; }

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tavisto
