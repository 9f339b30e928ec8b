#pragma once
// The power-off after an unattended recording or playback: the countdown,
// every tape and the settings brought to disk, then logind asked.

#include <functional>

namespace tavisto {

class ErrorLog;
class SpeechPort;
class WindowRegistry;
class frmMain;
struct Settings;

class PowerOff {
public:
    // clock: the program's day count, which tests move; ending: the program
    // is closing, and no power-off may start any more.
    PowerOff(SpeechPort& voice, const Settings& settings, ErrorLog& log, const WindowRegistry& windows,
             const std::function<double()>& clock, const bool& ending)
        : voice_(voice), settings_(settings), log_(log), windows_(windows), clock_(clock), ending_(ending)
    {
    }

    // The 30-second countdown; power-off when nobody cancelled it. A second
    // call while a countdown runs does nothing.
    void arm(frmMain& window);
    bool armed() const { return armed_; }

    // Every window's tape made durable and its settings saved, then the
    // power request; a refusal is shown in window and gives false.
    bool powerOff(frmMain& window);

private:
    SpeechPort& voice_;
    const Settings& settings_;
    ErrorLog& log_;
    const WindowRegistry& windows_;
    const std::function<double()>& clock_;
    const bool& ending_;
    bool armed_ = false;
};

}  // namespace tavisto
