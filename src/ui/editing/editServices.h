#pragma once
// What the song editing and import commands use of the program: the other
// windows (a paste or a drag reaches across them), the reader, the settings
// file that keeps the dialogs' last choices, and the file question.

#include "ui/dialogs/askFileName.h"

namespace tavisto {

class IniFile;
class Voice;
class WindowRegistry;

struct EditServices {
    WindowRegistry& windows;
    Voice& voice;
    IniFile& ini;
    const AskFileName& askFileName;
};

}  // namespace tavisto
