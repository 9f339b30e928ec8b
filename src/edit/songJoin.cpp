/*
 * Joins songs by removing song delimiters, leaving audio and marks in place so each removed song
 * becomes the end of the one before. Each join collects the delimiters to drop, then removeJoined
 * prepares one undo step and removes them from the highest index down, refreshing after each.
 */
#include "edit/songJoin.h"

#include <vector>

namespace tavisto {

namespace {

bool isSongDelimiter(EditDeck& w, int i)
{
    // Links are refreshed here because the callers read prevSong or nextSong right after.
    w.markers.linkMarkers();
    return i >= 0 && i < w.tape.numMarkers && w.tape.markers[i].kind == MARKER_SONG;
}

void removeJoined(EditDeck& w, const std::vector<int>& collected)
{
    w.undo.prepareForUndo(false);
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        if (it != collected.rbegin()) {
            w.letEventsRun();
        }
        w.markers.removeMarker(*it);
        w.markers.refreshAfterChange();
    }
}

}  // namespace

bool joinWithPrevSong(EditDeck& w, int i)
{
    if (!isSongDelimiter(w, i) || w.tape.markers[i].prevSong < 0) {
        return false;
    }
    removeJoined(w, {i});
    return true;
}

bool joinWithNextSong(EditDeck& w, int i)
{
    if (!isSongDelimiter(w, i) || w.tape.markers[i].nextSong < 0) {
        return false;
    }
    // The next song's delimiter goes, so i's delimiter stays.
    removeJoined(w, {w.tape.markers[i].nextSong});
    return true;
}

bool joinSelectedSongs(EditDeck& w, const std::vector<int>& selected, const std::string& refusal)
{
    std::vector<int> collected;
    bool inRun = false;
    // Only the first run is taken: the first selected song opens it and stays, each adjacent
    // selected one adds its delimiter, and an unselected one ends the search. Selecting songs 2,
    // 3, 4 and 7 drops the delimiters of 3 and 4.
    for (int i = 0, s = 0; i < w.tape.numMarkers; ++i) {
        if (w.tape.markers[i].kind != MARKER_SONG) {
            continue;
        }
        while (s < static_cast<int>(selected.size()) && selected[s] < i) {
            ++s;
        }
        const bool isSelected = s < static_cast<int>(selected.size()) && selected[s] == i;
        if (!inRun) {
            inRun = isSelected;
        } else if (isSelected) {
            collected.push_back(i);
        } else {
            break;
        }
    }
    if (collected.empty()) {
        w.port.myMsgBox(refusal, vbOKOnly, "");
        return false;
    }
    removeJoined(w, collected);
    return true;
}

bool joinCheckedSongs(EditDeck& w)
{
    std::vector<int> collected;
    bool previousChecked = false;
    for (int i = 0; i < w.tape.numMarkers; ++i) {
        const Marker& m = w.tape.markers[i];
        if (m.kind != MARKER_SONG) {
            continue;
        }
        // Every run is joined, not only the first.
        if (m.inPlayList && previousChecked) {
            collected.push_back(i);
        }
        previousChecked = m.inPlayList;
    }
    if (collected.empty()) {
        w.port.myMsgBox("プレイリストに複数の連続した曲が入っていませんでした。", vbOKOnly, "");
        return false;
    }
    removeJoined(w, collected);
    return true;
}

}  // namespace tavisto
