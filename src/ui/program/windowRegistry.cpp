/*
 * Derives the list of open windows from program_.decks, mapping each deck to its window through
 * its view, so a deck with no window view is skipped. The recordable role is stored as a deck in
 * program_; the current window is held here. leave() drops a closing window's deck and hands both
 * roles to the oldest window left. setCurrent writes handOverName to the ini file and tells the
 * currentChanged listener.
 */
#include "ui/program/windowRegistry.h"

#include "base/iniFileLib.h"
#include "engine/deck.h"
#include "engine/programState.h"
#include "ui/window/frmMain.h"

#include <QString>

#include <algorithm>

namespace tavisto {

frmMain* WindowRegistry::windowOf(const Deck* deck)
{
    // Only a deck whose view is a WindowDeckView has a window; a null deck or any other view gives
    // null.
    auto* view = deck ? dynamic_cast<WindowDeckView*>(&deck->view) : nullptr;
    return view ? &view->window() : nullptr;
}

std::vector<frmMain*> WindowRegistry::all() const
{
    std::vector<frmMain*> open;
    for (const Deck* d : program_.decks) {
        if (frmMain* w = windowOf(d)) {
            open.push_back(w);
        }
    }
    return open;
}

frmMain* WindowRegistry::recordable() const
{
    return windowOf(program_.recordableWindow);
}

void WindowRegistry::setCurrent(frmMain* w)
{
    current_ = w;
    // Only a real window with a nonempty handOverName is written; clearing the current window
    // writes nothing.
    if (w && !handOverName.empty()) {
        ini_.writeIniString("General", "HWND", handOverName);
    }
    if (currentChanged) {
        currentChanged();
    }
}

void WindowRegistry::setRecordable(frmMain* w)
{
    frmMain* old = recordable();
    program_.recordableWindow = w ? &w->deck : nullptr;
    // Both the old and the new recordable window refresh. A null one is skipped, and the same
    // window in both places refreshes twice.
    for (frmMain* each : {old, w}) {
        if (each) {
            each->refreshCommands();
        }
    }
}

void WindowRegistry::leave(frmMain& w)
{
    // Taken before the deck leaves, while recordable() still names this window.
    const bool wasRecordable = recordable() == &w;
    auto& decks = program_.decks;
    decks.erase(std::remove(decks.begin(), decks.end(), &w.deck), decks.end());
    if (wasRecordable) {
        program_.recordableWindow = nullptr;
    }
    const std::vector<frmMain*> others = all();
    // With no window left the current window is cleared and the recordable role is already empty.
    if (others.empty()) {
        setCurrent(nullptr);
        return;
    }
    // Example: windows A, B and C, with B recordable. When B closes, A becomes current and
    // recordable. When C closes instead, A becomes current and B stays recordable.
    setCurrent(others.front());
    if (wasRecordable) {
        setRecordable(others.front());
    }
}

frmMain* WindowRegistry::findByTape(const std::string& path) const
{
    // Both names are lowered, so "Song.TAP" matches "song.tap". Only windows with a file open are
    // compared.
    const QString wanted = QString::fromStdString(path).toLower();
    for (frmMain* w : all()) {
        if (w->deck.tape.fileOpened && QString::fromStdString(w->deck.tape.tapeFname).toLower() == wanted) {
            return w;
        }
    }
    return nullptr;
}

bool WindowRegistry::anyBusy() const
{
    const std::vector<frmMain*> open = all();
    return std::any_of(open.begin(), open.end(), [](frmMain* w) { return w->isBusy(); });
}

void WindowRegistry::showHelp(const QString& topic) const
{
    if (current_) {
        current_->showHelpTopic(topic);
    }
}

void WindowRegistry::closeAll()
{
    // Newest first, so the first window is the last and saves the settings.
    const std::vector<frmMain*> open = all();
    // Copied first, so closing a window, which removes its deck from the list, does not disturb
    // the iteration.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        (*it)->close();
    }
}

}  // namespace tavisto
