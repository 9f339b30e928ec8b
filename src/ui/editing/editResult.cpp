/*
 * Builds the spoken summary of an edit. An EditResult is made before a command and records the
 * window's song count, its undo snapshot count and the selected song numbers. After the command,
 * changedTape compares snapshot counts, and tell speaks the result and stores on the window the
 * undo phrase and the snapshot count. The static undo later uses that pair to name what it takes
 * back, but only when no snapshot was taken since.
 */
#include "ui/editing/editResult.h"

#include "ui/window/frmMain.h"

#include <algorithm>

namespace tavisto {

int songCount(const Tape& tape)
{
    // Counts only the first numMarkers entries, clamped at zero, so a negative count gives 0
    // instead of a reversed range.
    return static_cast<int>(std::count_if(tape.markers.begin(), tape.markers.begin() + std::max<int>(tape.numMarkers, 0),
                                          [](const Marker& m) { return m.kind == MARKER_SONG; }));
}

std::string songsPhrase(const std::vector<int>& songNumbers)
{
    switch (songNumbers.size()) {
    case 0:
        return "曲";
    case 1:
        return std::to_string(songNumbers[0]) + "曲目";
    case 2:
        return std::to_string(songNumbers[0]) + "曲目と" + std::to_string(songNumbers[1]) + "曲目";
    default:
        // Three or more numbers are told only as a count: {1,4,7} gives "3曲".
        return songCountPhrase(static_cast<int>(songNumbers.size()));
    }
}

std::string songCountPhrase(int count)
{
    return std::to_string(count) + "曲";
}

std::string editResultText(const std::string& done, int songCount)
{
    return done + "。全" + std::to_string(songCount) + "曲";
}

std::string undoResultText(const std::string& undone, int songCount)
{
    return editResultText(undone.empty() ? "元に戻しました" : undone + "を元に戻しました", songCount);
}

EditResult::EditResult(frmMain& window)
    : window_(window),
      songsBefore_(songCount(window.deck.tape)),
      snapshotsBefore_(window.deck.undo.snapshotsTaken())
{
    const Tape& tape = window.deck.tape;
    const SongSelection& selection = window.deck.markers.selection();
    std::vector<int> markers = selection.markers(tape);
    if (markers.empty()) {
        // With no marked songs, the current marker stands for the selection; the check below still
        // applies, so a current marker that is out of range or not a song adds nothing.
        markers.push_back(selection.current());
    }
    for (const int i : markers) {
        if (i >= 0 && i < tape.numMarkers && tape.markers[static_cast<std::size_t>(i)].kind == MARKER_SONG) {
            selected_.push_back(tape.markers[static_cast<std::size_t>(i)].songNo + 1);  // songNo counts from 0
        }
    }
}

int EditResult::songsNow() const
{
    return songCount(window_.deck.tape);
}

bool EditResult::changedTape() const
{
    // An undo that is turned off counts as no change, whatever the snapshot counter says.
    return window_.deck.undo.undoEnabled && window_.deck.undo.snapshotsTaken() != snapshotsBefore_;
}

void EditResult::tell(const std::string& done, const std::string& undone)
{
    // Both are read back by undo; the snapshot count lets it tell whether a later edit came in
    // between.
    window_.lastEditUndone = undone;
    window_.lastEditSnapshot = window_.deck.undo.snapshotsTaken();
    window_.speakText(editResultText(done, songsNow()));
}

void EditResult::undo(frmMain& window)
{
    Undo& u = window.deck.undo;
    if (!u.undoEnabled) {
        return;
    }
    // Example: tell stored snapshot 5 with "2曲目の削除"; if the counter is still 5, undo says
    // "2曲目の削除を元に戻しました。全N曲"; if another edit made it 6, the plain "元に戻しました" is used.
    const std::string undone = u.snapshotsTaken() == window.lastEditSnapshot ? window.lastEditUndone : "";
    u.undo();
    // Cleared so that a second undo at the same count does not repeat the same phrase.
    window.lastEditUndone.clear();
    window.speakText(undoResultText(undone, songCount(window.deck.tape)));
}

}  // namespace tavisto
