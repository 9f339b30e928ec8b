#pragma once
// The global numeric keypad: the window activated last receives the keypad
// keys pressed anywhere, while the setting "UseKeyHook" is on.

namespace tavisto {

class frmMain;
class TavistoApp;

// Makes window the keypad's receiver, or releases the keypad to the focused
// program when the setting is off or window is null.
void setKeyHookTarget(TavistoApp& app, frmMain* window);

}  // namespace tavisto
