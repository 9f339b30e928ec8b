/*
 * Connects a main window's edit command ids to actions on its tape. Each action builds a
 * WindowEdit, meaning speech bound to the window and the shared voice plus an EditDeck over the
 * window's deck, runs an edit function, and then refreshes the commands of every open window. Cut,
 * copy and paste go through the single program-wide song clipboard. That clipboard names its
 * source tape by address and file name, so pasteSourceWindow checks that the source still holds
 * those songs before a paste. Fade and blank insertion open a dialog whose command runs the edit.
 */
#include "ui/editCommands.h"

#include "edit/fadeInOut.h"
#include "edit/insertBlank.h"
#include "edit/songClipboard.h"
#include "edit/songDelete.h"
#include "edit/songJoin.h"
#include "ui/dialogProgress.h"
#include "ui/frmFadeInOut.h"
#include "ui/frmInsertBlank.h"
#include "ui/frmMain.h"
#include "ui/mainCommands.h"
#include "ui/tavistoApp.h"

#include <QCoreApplication>

#include <functional>

namespace tavisto {

void WindowSpeech::speakText(const std::string& text)
{
    window_.speakText(text);
}

// edit is handed the address of speech, so the edit speaks through this window.
WindowEdit::WindowEdit(frmMain& window, TavistoApp& app)
    : speech(window, app.voice), edit(editDeckOf(window.deck, &speech))
{
    // Long batches keep the window drawn and the deck ticking, but take no
    // input that could start another edit of the same tape half way.
    edit.processEvents = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
}

namespace {

using C = CommandId;

// Commands that depend on the clipboard or on another tape must be refreshed in every window, not
// only the edited one.
void refreshAll(TavistoApp& app)
{
    for (frmMain* w : app.windows()) {
        w->refreshCommands();
    }
}

// Runs an edit of the window's tape and shows the window's new state.
void runEdit(frmMain& window, TavistoApp& app, const std::function<void(EditDeck&)>& command)
{
    {
        // The inner block ends the WindowEdit's life before the refresh, so whatever its
        // destruction does happens first.
        WindowEdit e(window, app);
        command(e.edit);
    }
    refreshAll(app);
}

void takeSongs(frmMain& window, TavistoApp& app, bool copy)
{
    WindowEdit e(window, app);
    SongClipboard& clip = songClipboard();
    if (copy) {
        copySongs(e.edit, clip);
    } else {
        cutSongs(e.edit, clip);
    }
    // Every window's paste follows the clipboard.
    refreshAll(app);
}

void paste(frmMain& window, TavistoApp& app, bool atTapeEnd)
{
    SongClipboard& clip = songClipboard();
    frmMain* source = pasteSourceWindow(app, clip);
    if (!source) {
        // A stale source is dropped from the clipboard, and the refresh then updates every
        // window's paste commands.
        clip.pasteSource = nullptr;
        refreshAll(app);
        return;
    }
    // The end of the tape is numMarkers, one past the last marker index. Otherwise the paste goes
    // to the selected marker.
    const int t = atTapeEnd ? window.deck.tape.numMarkers : window.deck.markers.selectedMarker;
    pasteIntoWindow(window, *source, app, clip, t);
}

void deleteAll(frmMain& window, TavistoApp& app)
{
    SongClipboard& clip = songClipboard();
    runEdit(window, app, [&clip](EditDeck& e) {
        // The source is cleared only when the delete succeeded and the clipboard's songs came from
        // this very tape.
        if (deleteAllSongs(e) && clip.pasteSource == &e.tape) {
            // The songs it named are gone with the file.
            clip.pasteSource = nullptr;
        }
    });
}

void fade(frmMain& window, TavistoApp& app)
{
    frmMain::setCurrentWindow(app, &window);
    WindowEdit e(window, app);
    // The dialog is refused before it is built, by a rule on how many songs are selected, reported
    // through the window's messages.
    if (!frmFadeInOut::mayOpen(static_cast<int>(e.edit.selectedSongIndexes().size()), window.messages())) {
        return;
    }
    frmFadeInOut dialog(app.voice, window.messages(), &app.ini, &window);
    // The dialog passes its seconds as a double, but the fade is given whole seconds. For example,
    // 2.7 becomes 2.
    dialog.setCommand([&e](bool fadeOut, double seconds) { return fadeInOut(e.edit, fadeOut, static_cast<int>(seconds)); });
    dialog.exec();
    refreshAll(app);
}

void blank(frmMain& window, TavistoApp& app)
{
    frmMain::setCurrentWindow(app, &window);
    WindowEdit e(window, app);
    frmInsertBlank dialog(app.voice, window.messages(), &app.ini, &window);
    // Blank insertion, unlike fade, keeps the seconds as a double.
    dialog.setCommand([&e](bool atEnd, double seconds) { return insertBlank(e.edit, atEnd, seconds); });
    dialog.exec();
    refreshAll(app);
}

}  // namespace

frmMain* pasteSourceWindow(TavistoApp& app, const SongClipboard& clip)
{
    // There is nothing to paste without a source tape or with an empty clipboard.
    if (!clip.pasteSource || clip.count() == 0) {
        return nullptr;
    }
    for (frmMain* w : app.windows()) {
        const Tape& tape = w->deck.tape;
        // The source is matched by the address of the Tape object, so only the window that owns
        // that object qualifies.
        if (&tape != clip.pasteSource) {
            continue;
        }
        // A closed tape, or another file loaded into the same window, makes the stored song
        // indexes meaningless.
        if (!tape.fileOpened || tape.tapeFname != clip.pasteSourceFile) {
            return nullptr;
        }
        // The tape may have lost songs since they were collected.
        for (const int i : clip.indexes) {
            // For example, indexes {2, 5} on a tape that now has 5 markers fail, because 5 >= 5.
            // So does an index whose marker is no longer a song.
            if (i >= tape.numMarkers || tape.markers[i].kind != MARKER_SONG) {
                return nullptr;
            }
        }
        return w;
    }
    // The source tape belongs to no open window.
    return nullptr;
}

bool pasteIntoWindow(frmMain& w, frmMain& source, TavistoApp& app, SongClipboard& clip, int t)
{
    bool ok = false;
    {
        WindowEdit dest(w, app);
        // A paste within one window uses the same EditDeck as both source and destination, with no
        // progress box.
        if (&source == &w) {
            ok = pasteSongs(dest.edit, &dest.edit, clip, t, quietProgress());
        } else {
            WindowEdit from(source, app);
            // The destination becomes the current window before the progress box opens over it.
            frmMain::setCurrentWindow(app, &w);
            DialogProgress progress(dest.speech, w.messages(), &w);
            ok = pasteSongs(dest.edit, &from.edit, clip, t, progress);
        }
    }
    // The refresh comes after both WindowEdits are gone, and for every window, because the source
    // tape may have changed too.
    refreshAll(app);
    return ok;
}

void installEditCommands(frmMain& window, TavistoApp& app)
{
    MainCommands& c = *window.commands;
    frmMain* w = &window;
    TavistoApp* a = &app;
    // The command must be a plain function pointer, so only lambdas without captures fit. The
    // window and app are captured by pointer, so both must outlive the commands.
    const auto edit = [w, a](void (*command)(EditDeck&)) {
        return [w, a, command] { runEdit(*w, *a, command); };
    };

    // Deleting the delimiter of the selected song is the same action as joining that song with the
    // previous one. The pairs below likewise map two ids to one action.
    c.define(C::DeleteSelectedSongDelimiter, edit([](EditDeck& e) { joinWithPrevSong(e); }));
    c.define(C::JoinWithPrevSong, edit([](EditDeck& e) { joinWithPrevSong(e); }));
    c.define(C::DeleteNextOfSelectedSongDelimiter, edit([](EditDeck& e) { joinWithNextSong(e); }));
    c.define(C::JoinWithNextSong, edit([](EditDeck& e) { joinWithNextSong(e); }));
    c.define(C::JoinSelectedSongs, edit([](EditDeck& e) { joinSelectedSongs(e); }));
    c.define(C::JoinSongs, edit([](EditDeck& e) { joinSelectedSongs(e); }));
    c.define(C::JoinCheckedSongs, edit([](EditDeck& e) { joinCheckedSongs(e); }));
    c.define(C::DeleteSelectedSong, edit([](EditDeck& e) { deleteSelectedSongs(e); }));
    c.define(C::DeleteThisSong, edit([](EditDeck& e) { deleteSelectedSongs(e); }));
    c.define(C::DeleteSongsInPlayList, edit([](EditDeck& e) { deleteSongsByPlayList(e, true); }));
    c.define(C::DeleteSongsOutPlayList, edit([](EditDeck& e) { deleteSongsByPlayList(e, false); }));
    c.define(C::DeleteAll, [w, a] { deleteAll(*w, *a); });

    c.define(C::Cut, [w, a] { takeSongs(*w, *a, false); });
    c.define(C::Copy, [w, a] { takeSongs(*w, *a, true); });
    c.define(C::Paste, [w, a] { paste(*w, *a, false); });
    c.define(C::PasteToTapeEnd, [w, a] { paste(*w, *a, true); });

    c.define(C::FadeInOutSelectedSong, [w, a] { fade(*w, *a); });
    c.define(C::FadeInOutThisSong, [w, a] { fade(*w, *a); });
    c.define(C::InsertBlankToSelectedSong, [w, a] { blank(*w, *a); });
    c.define(C::InsertBlankToThisSong, [w, a] { blank(*w, *a); });
}

}  // namespace tavisto
