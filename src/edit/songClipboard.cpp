/*
 * Keeps the shared song clipboard. Cut and copy both record the source tape and its file name,
 * then collect the selection, and differ only in the copy flag. A paste checks that the offered
 * source window still holds that tape, moves songs within one tape or transfers them between two,
 * and clears the source so each collection serves one paste.
 */
#include "edit/songClipboard.h"

#include "edit/songMove.h"
#include "edit/songTransfer.h"
#include "tape/songListText.h"

namespace tavisto {

SongClipboard& songClipboard()
{
    static SongClipboard clip;
    return clip;
}

void collectSelectedSongs(EditDeck& w, const std::vector<int>& selected, SongClipboard& clip)
{
    clip.indexes.clear();
    clip.markerCounts.clear();
    clip.description.clear();
    w.markers.linkMarkers();
    std::size_t s = 0;
    bool counting = false;
    // One pass over the markers: a selected song delimiter starts a count of 1 and each mark after
    // it adds one until the next delimiter, while s walks the ascending selection alongside.
    for (int i = 0; i < w.tape.numMarkers; ++i) {
        if (w.tape.markers[i].kind != MARKER_SONG) {
            if (counting) {
                ++clip.markerCounts.back();
            }
            continue;
        }
        while (s < selected.size() && selected[s] < i) {
            ++s;
        }
        counting = s < selected.size() && selected[s] == i;
        if (!counting) {
            continue;
        }
        clip.indexes.push_back(static_cast<std::int16_t>(i));
        clip.markerCounts.push_back(1);
        // The first ten songs are listed line by line; the eleventh adds the suffix once, and
        // later ones add nothing.
        const int n = clip.count();
        if (n == 1) {
            clip.description = getSongDescription(w.markers, i);
        } else if (n <= 10) {
            clip.description += "\r\n" + getSongDescription(w.markers, i);
        } else if (n == 11) {
            clip.description += " その他";
        }
    }
}

void cutSongs(EditDeck& w, const std::vector<int>& selected, SongClipboard& clip)
{
    clip.pasteSource = &w.tape;
    clip.pasteSourceFile = w.tape.tapeFname;
    collectSelectedSongs(w, selected, clip);
    clip.copy = false;
}

void copySongs(EditDeck& w, const std::vector<int>& selected, SongClipboard& clip)
{
    clip.pasteSource = &w.tape;
    clip.pasteSourceFile = w.tape.tapeFname;
    collectSelectedSongs(w, selected, clip);
    clip.copy = true;
}

bool pasteSongs(EditDeck& w, EditDeck* source, SongClipboard& clip, int t, ProgressPort& progress)
{
    if (!source || !clip.pasteSource || &source->tape != clip.pasteSource) {
        return false;
    }
    t = std::max(t, 0);
    bool ok = false;
    if (&source->tape == &w.tape) {
        ok = inUndoBracket(w, [&] { return moveSongsWithinTape(w, clip, t); });
    } else {
        // Both tapes' undo preparations are closed with the same outcome.
        w.undo.startPrepareForUndo(false);
        source->undo.startPrepareForUndo(false);
        ok = transferSongsBetweenTapes(w, *source, clip, t, clip.copy, progress);
        w.undo.endPrepareForUndo(ok);
        source->undo.endPrepareForUndo(ok);
    }
    clip.pasteSource = nullptr;
    return ok;
}

}  // namespace tavisto
