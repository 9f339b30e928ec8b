/*
 * Connects a main window's edit command ids to actions on its tape. Each action edits through a
 * WindowEdit (an EditDeck plus speech bound to the window and voice), refreshes every window, and
 * then says what changed. EditResult is built before the edit to capture the window's state, and
 * it later speaks the outcome with an undo wording. Actions on selected songs take the selection
 * as it stands when the command runs. Clipboard commands share one program-wide SongClipboard, and
 * pasteSourceWindow checks that its source tape still holds the songs. Fade and blank insertion
 * run their edit from a dialog.
 */
#include "ui/editing/editCommands.h"

#include "edit/fadeInOut.h"
#include "edit/insertBlank.h"
#include "edit/songClipboard.h"
#include "edit/songDelete.h"
#include "edit/songJoin.h"
#include "ui/dialogs/dialogProgress.h"
#include "ui/editing/editResult.h"
#include "ui/editing/frmFadeInOut.h"
#include "ui/editing/frmInsertBlank.h"
#include "ui/window/frmMain.h"
#include "ui/commands/mainCommands.h"
#include "base/iniFileLib.h"
#include "ui/editing/editServices.h"
#include "ui/program/windowRegistry.h"
#include "ui/speech/voice.h"

#include <QCoreApplication>

#include <functional>
#include <vector>

namespace tavisto {

void WindowSpeech::speakText(const std::string& text)
{
    window_.speakText(text);
}

// The EditDeck speaks through this window's speech, whose address it is given.
WindowEdit::WindowEdit(frmMain& window, SpeechPort& reader)
    : speech(window, reader), edit(editDeckOf(window.deck, &speech))
{
    // Long batches keep the window drawn and the deck ticking, but take no
    // input that could start another edit of the same tape half way.
    edit.processEvents = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
}

namespace {

// The songs the user has selected in the window's list, ascending.
std::vector<int> selectedSongsOf(const frmMain& window)
{
    // The selection is turned into song indexes against the current tape, so the result reflects
    // the tape at the moment of the call.
    return window.deck.markers.selection().songs(window.deck.tape);
}

using C = CommandId;

void refreshAll(WindowRegistry& windows)
{
    // Paste availability depends on other tapes, so every window refreshes its commands, not only
    // the edited one.
    for (frmMain* w : windows.all()) {
        w->refreshCommands();
    }
}

// Runs an edit of the window's tape and shows the window's new state.
void runEdit(frmMain& window, const EditServices& services, const std::function<void(EditDeck&)>& command)
{
    {
        // The WindowEdit is gone before the refresh, so whatever its destruction does happens
        // first.
        WindowEdit e(window, services.voice);
        command(e.edit);
    }
    refreshAll(services.windows);
}

// What a command says it did to its songs: "…を削除しました", and for the
// undo "…の削除".
struct Verb {
    // This appears after the song phrase when the edit is spoken.
    const char* done;
    // This is the undo wording, handed to EditResult::tell together with the done text.
    const char* undone;
    bool join;  // n songs joined leave n - 1 fewer
};
// These constants live at namespace scope, which the reference capture in installEditCommands
// relies on.
constexpr Verb joined{"をつなげました", "の結合", true};
constexpr Verb removed{"を削除しました", "の削除", false};

// Runs an edit, then says what it did: to the selected songs, or to as many
// songs as it took away.
void runTold(frmMain& window, const EditServices& services, const std::function<bool(EditDeck&)>& command, const Verb& verb,
             bool selectedSongs)
{
    // The result is built before the edit so that it captures the song count and state beforehand.
    EditResult result(window);
    bool ok = false;
    runEdit(window, services, [&](EditDeck& e) { ok = command(e); });
    // Nothing is said when the edit failed or when it left the tape unchanged.
    if (!ok || !result.changedTape()) {
        return;
    }
    const int gone = result.songsBefore() - result.songsNow();
    // Joining n songs removes n - 1, so one is added back. For example, joining 3 of 10 songs
    // leaves 8: gone is 2, and 3 songs are named. A playlist delete from 10 down to 6 names gone,
    // which is 4.
    const std::string songs = selectedSongs ? result.selectedSongs() : songCountPhrase(verb.join ? gone + 1 : gone);
    result.tell(songs + verb.done, songs + verb.undone);
}

void takeSongs(frmMain& window, const EditServices& services, bool copy)
{
    EditResult result(window);
    WindowEdit e(window, services.voice);
    SongClipboard& clip = songClipboard();
    // The selection is read before the cut or copy, which may change it.
    const std::vector<int> selected = selectedSongsOf(window);
    if (copy) {
        copySongs(e.edit, selected, clip);
    } else {
        cutSongs(e.edit, selected, clip);
    }
    // Every window's paste follows the clipboard.
    refreshAll(services.windows);
    // Nothing is spoken when nothing reached the clipboard, for example when no song was selected.
    if (clip.count() > 0) {
        window.speakText(editResultText(result.selectedSongs() + (copy ? "をコピーしました" : "を切り取りました"),
                                        result.songsNow()));
    }
}

void paste(frmMain& window, const EditServices& services, bool atTapeEnd)
{
    SongClipboard& clip = songClipboard();
    frmMain* source = pasteSourceWindow(services.windows, clip);
    if (!source) {
        // A stale source is dropped, and every window's paste commands are refreshed to match.
        clip.pasteSource = nullptr;
        refreshAll(services.windows);
        return;
    }
    // The end of the tape is numMarkers, one past the last marker. Otherwise the paste goes to the
    // current item of the selection.
    const int t = atTapeEnd ? window.deck.tape.numMarkers : window.deck.markers.selection().current();
    EditResult result(window);
    // The count is taken before pasting and is used only for the spoken phrase.
    const int count = clip.count();
    // A paste from another window says its end itself.
    if (pasteIntoWindow(window, *source, services, clip, t) && source == &window && result.changedTape()) {
        const std::string songs = songCountPhrase(count);
        result.tell(songs + "を移動しました", songs + "の移動");
    }
}

void deleteAll(frmMain& window, const EditServices& services)
{
    SongClipboard& clip = songClipboard();
    EditResult result(window);
    bool deleted = false;
    runEdit(window, services, [&clip, &deleted](EditDeck& e) {
        // The flag is set inside the edit so that the speech after it knows whether anything was
        // deleted.
        deleted = deleteAllSongs(e);
        if (deleted && clip.pasteSource == &e.tape) {
            // The songs it named are gone with the file.
            clip.pasteSource = nullptr;
        }
    });
    if (deleted) {
        // It cannot be undone: nothing is kept for the undo to say.
        window.lastEditUndone.clear();
        // The spoken text carries the song count after the delete.
        window.speakText(editResultText("全曲を削除しました", result.songsNow()));
    }
}

void fade(frmMain& window, const EditServices& services)
{
    // The window becomes current before its dialog opens.
    services.windows.setCurrent(&window);
    WindowEdit e(window, services.voice);
    const std::vector<int> selected = selectedSongsOf(window);
    // The dialog is refused before it is built, by a rule on the selected-song count, reported
    // through the window's messages.
    if (!frmFadeInOut::mayOpen(static_cast<int>(selected.size()), window.messages())) {
        return;
    }
    // The snapshot is taken after the check, so a refused dialog says nothing.
    EditResult result(window);
    bool out = false;
    frmFadeInOut dialog(services.voice, window.messages(), &services.ini, &window);
    // The dialog may run the command and then return. out records the direction of the last run,
    // for the spoken result.
    dialog.setCommand([&e, &out, &selected](bool fadeOut, double seconds) {
        out = fadeOut;
        // The seconds from the dialog are cut to whole seconds. For example, 2.7 becomes 2.
        return fadeInOut(e.edit, selected, fadeOut, static_cast<int>(seconds));
    });
    dialog.exec();
    refreshAll(services.windows);
    if (result.changedTape()) {
        const std::string songs = result.selectedSongs();
        const std::string what = out ? "フェードアウト" : "フェードイン";
        result.tell(songs + "を" + what + "しました", songs + "の" + what);
    }
}

void blank(frmMain& window, const EditServices& services)
{
    services.windows.setCurrent(&window);
    WindowEdit e(window, services.voice);
    EditResult result(window);
    frmInsertBlank dialog(services.voice, window.messages(), &services.ini, &window);
    // The selection is fixed before the dialog opens. Blank insertion keeps the seconds as a
    // double.
    const std::vector<int> selected = selectedSongsOf(window);
    dialog.setCommand([&e, &selected](bool atEnd, double seconds) { return insertBlank(e.edit, selected, atEnd, seconds); });
    dialog.exec();
    refreshAll(services.windows);
    if (result.changedTape()) {
        const std::string songs = result.selectedSongs();
        result.tell(songs + "に無音を挿入しました", songs + "への無音の挿入");
    }
}

}  // namespace

frmMain* pasteSourceWindow(const WindowRegistry& windows, const SongClipboard& clip)
{
    // There is nothing to paste without a source tape or with an empty clipboard.
    if (!clip.pasteSource || clip.count() == 0) {
        return nullptr;
    }
    for (frmMain* w : windows.all()) {
        const Tape& tape = w->deck.tape;
        // The source is matched by the Tape object's address, so only the window that owns it
        // qualifies.
        if (&tape != clip.pasteSource) {
            continue;
        }
        // A closed tape, or another file now in that window, makes the stored indexes meaningless.
        if (!tape.fileOpened || tape.tapeFname != clip.pasteSourceFile) {
            return nullptr;
        }
        // The tape may have lost songs since they were collected.
        for (const int i : clip.indexes) {
            // For example, indexes {2, 5} on a tape now holding 5 markers fail, since 5 >= 5. So
            // does any index whose marker is no longer a song.
            if (i >= tape.numMarkers || tape.markers[i].kind != MARKER_SONG) {
                return nullptr;
            }
        }
        return w;
    }
    // No open window holds the source tape.
    return nullptr;
}

bool pasteIntoWindow(frmMain& w, frmMain& source, const EditServices& services, SongClipboard& clip, int t)
{
    bool ok = false;
    {
        WindowEdit dest(w, services.voice);
        if (&source == &w) {
            // Within one window, the same EditDeck serves as source and destination, and no
            // progress box is shown.
            ok = pasteSongs(dest.edit, &dest.edit, clip, t, quietProgress());
        } else {
            WindowEdit from(source, services.voice);
            // The destination becomes current before the progress box opens over it.
            services.windows.setCurrent(&w);
            DialogProgress progress(dest.speech, w.messages(), &w);
            ok = pasteSongs(dest.edit, &from.edit, clip, t, progress);
        }
    }
    // The refresh runs after both WindowEdits are gone, in every window, since the source tape may
    // have changed as well.
    refreshAll(services.windows);
    return ok;
}

void installEditCommands(frmMain& window, const EditServices& services)
{
    MainCommands& c = *window.commands;
    frmMain* w = &window;
    // A copy of services is captured, so the commands do not refer to the caller's argument. w
    // must outlive them.
    const EditServices a = services;
    // An edit of the selected songs, or of songs counted from what it
    // changed, told by its verb.
    const auto edit = [w, a](bool (*command)(EditDeck&), const Verb& verb, bool selectedSongs) {
        // verb is captured by reference, so every Verb passed in has to outlive the command.
        // joined and removed are namespace-scope constants.
        return [w, a, command, &verb, selectedSongs] { runTold(*w, a, command, verb, selectedSongs); };
    };

    // The song the user is on.
    const auto joinPrev = [](EditDeck& e) { return joinWithPrevSong(e, e.markers.selection().current()); };
    // Only lambdas without captures fit the function-pointer parameter of edit.
    const auto joinNext = [](EditDeck& e) { return joinWithNextSong(e, e.markers.selection().current()); };
    // Deleting the selected song's delimiter is the same join as joining with the previous song.
    // Several ids below share one action in the same way.
    c.define(C::DeleteSelectedSongDelimiter, edit(joinPrev, joined, false));
    c.define(C::JoinWithPrevSong, edit(joinPrev, joined, false));
    c.define(C::DeleteNextOfSelectedSongDelimiter, edit(joinNext, joined, false));
    c.define(C::JoinWithNextSong, edit(joinNext, joined, false));
    const auto joinSelected = [](EditDeck& e) {
        // The text is the message shown when the selected songs cannot be joined as they stand.
        return joinSelectedSongs(e, e.markers.selection().songs(e.tape),
                                 "ShiftキーやControlキーを使って複数の連続した曲を選択してから実行してください。");
    };
    const auto deleteSelected = [](EditDeck& e) { return deleteSelectedSongs(e, e.markers.selection().songs(e.tape)); };
    c.define(C::JoinSelectedSongs, edit(joinSelected, joined, false));
    c.define(C::JoinSongs, edit(joinSelected, joined, false));
    c.define(C::JoinCheckedSongs, edit(joinCheckedSongs, joined, false));
    // Deletes of the selection name the songs that were selected. Playlist deletes name as many
    // songs as the tape lost.
    c.define(C::DeleteSelectedSong, edit(deleteSelected, removed, true));
    c.define(C::DeleteThisSong, edit(deleteSelected, removed, true));
    c.define(C::DeleteSongsInPlayList, edit([](EditDeck& e) { return deleteSongsByPlayList(e, true); }, removed, false));
    c.define(C::DeleteSongsOutPlayList, edit([](EditDeck& e) { return deleteSongsByPlayList(e, false); }, removed, false));
    c.define(C::DeleteAll, [w, a] { deleteAll(*w, a); });

    c.define(C::Cut, [w, a] { takeSongs(*w, a, false); });
    c.define(C::Copy, [w, a] { takeSongs(*w, a, true); });
    c.define(C::Paste, [w, a] { paste(*w, a, false); });
    c.define(C::PasteToTapeEnd, [w, a] { paste(*w, a, true); });

    c.define(C::FadeInOutSelectedSong, [w, a] { fade(*w, a); });
    c.define(C::FadeInOutThisSong, [w, a] { fade(*w, a); });
    c.define(C::InsertBlankToSelectedSong, [w, a] { blank(*w, a); });
    c.define(C::InsertBlankToThisSong, [w, a] { blank(*w, a); });
}

}  // namespace tavisto
