#pragma once
// What the settings dialog reads and changes besides its own controls: the
// program's settings and their file, the sound server's devices, the open
// windows (buffers, fast play and the current window's song names), and the
// keypad and media controls that follow the settings.

#include <functional>
#include <string>

namespace tavisto {

class AudioBackend;
class IniFile;
class WindowRegistry;
struct Settings;

struct SettingsServices {
    Settings& settings;
    IniFile& ini;
    AudioBackend& audio;
    WindowRegistry& windows;
    // How the keypad comes on this desktop, as the dialog says it.
    std::function<std::string()> keypadWay;
    // After OK: the keypad and the media controls follow the new settings.
    std::function<void()> applied;
};

}  // namespace tavisto
