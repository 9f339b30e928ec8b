#pragma once
// The program's open windows and the two roles they play for each other: the
// current window (keys, the keypad, help and the media controls follow it)
// and the one window that may record. The decks are the one list; each deck's
// view is its window.

#include <functional>
#include <string>
#include <vector>

class QString;

namespace tavisto {

class Deck;
class IniFile;
class frmMain;
struct ProgramState;

class WindowRegistry {
public:
    WindowRegistry(ProgramState& program, IniFile& ini) : program_(program), ini_(ini) {}

    // In the order they were made.
    std::vector<frmMain*> all() const;
    frmMain* current() const { return current_; }
    frmMain* recordable() const;
    static frmMain* windowOf(const Deck* deck);

    void setCurrent(frmMain* w);
    // The old and the new recordable window refresh their commands.
    void setRecordable(frmMain* w);
    // A closing window leaves the list; its roles pass to the oldest one left.
    void leave(frmMain& w);

    // The window whose tape is this file (names compared without case).
    frmMain* findByTape(const std::string& path) const;
    bool anyBusy() const;

    // F1 in a dialog: its topic in the current window's help.
    void showHelp(const QString& topic) const;

    // Closes every window, newest first, as closing the last one by hand
    // does: tapes closed, settings saved.
    void closeAll();

    // The address kept in "General"/"HWND" whenever a window becomes current,
    // so a second start hands its command line to the current window.
    std::string handOverName;
    // Another window became the current one (or none is left).
    std::function<void()> currentChanged;

private:
    ProgramState& program_;
    IniFile& ini_;
    frmMain* current_ = nullptr;
};

}  // namespace tavisto
