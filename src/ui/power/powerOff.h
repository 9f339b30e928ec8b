#pragma once
// The power-off after an unattended recording or playback: the countdown,
// every tape and the settings brought to disk, then logind asked.

namespace tavisto {

class TavistoApp;
class frmMain;

// The 30-second countdown; power-off when nobody cancelled it. A second
// call while a countdown runs does nothing.
void armShutdown(TavistoApp& app, frmMain& window);

// One window's tape made durable and its settings saved.
void shutdownSub(TavistoApp& app, frmMain& window);

// Every window's shutdownSub, then the power request; a refusal is shown
// in window and gives false.
bool powerOff(TavistoApp& app, frmMain& window);

}  // namespace tavisto
