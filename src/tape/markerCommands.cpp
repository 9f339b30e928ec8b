/*
 * Turns the deck's marker commands into calls on Markers. Each add command returns -1 on an empty
 * tape. Otherwise it takes an undo snapshot before Markers changes the table, so the snapshot
 * holds the table as it was. Adding at the recording position goes through
 * Markers::addMarkAtRecPos. Adding at the play position passes the deck's current play position to
 * insertMarker and selects the new marker.
 */
#include "tape/markerCommands.h"

#include <vector>

namespace tavisto {

MarkerCommands::MarkerCommands(Markers& markers, Undo& undo, DeckState& deck, MessagePort& port)
    : markers_(markers), undo_(undo), deck_(deck), port_(port)
{
}

int MarkerCommands::addMarkAtRecPos()
{
    if (markers_.isTapeEmpty()) {
        return -1;
    }
    undo_.prepareForUndo(false);
    return markers_.addMarkAtRecPos(MARKER_MARK);
}

int MarkerCommands::addSongDelimiterAtRecPos()
{
    if (markers_.isTapeEmpty()) {
        return -1;
    }
    undo_.prepareForUndo(false);
    return markers_.addMarkAtRecPos(MARKER_SONG);
}

int MarkerCommands::addMarkAtPlayPos()
{
    if (markers_.isTapeEmpty()) {
        return -1;
    }
    undo_.prepareForUndo(false);
    return markers_.insertMarker(MARKER_MARK, currentPlayPosition(deck_, markers_.tape()), true, false, false);
}

int MarkerCommands::addSongDelimiterAtPlayPos()
{
    if (markers_.isTapeEmpty()) {
        return -1;
    }
    undo_.prepareForUndo(false);
    // inheritName is true here, so the new delimiter takes the name of the song it splits. At the
    // recording position it gets an automatic name instead.
    return markers_.insertMarker(MARKER_SONG, currentPlayPosition(deck_, markers_.tape()), true, true, false);
}

bool MarkerCommands::deleteSelectedMark()
{
    Tape& tape = markers_.tape();
    // Only deletion checks for a read-only file here; the add commands do not.
    if (tape.tapeFileReadOnly) {
        port_.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly, "");
        return false;
    }
    // The snapshot is taken even when no mark is selected, and the command still returns true.
    undo_.prepareForUndo(false);
    std::vector<int> marks;
    for (const int i : markers_.selection().markers(tape)) {
        if (tape.markers[i].kind == MARKER_MARK) {
            marks.push_back(i);
        }
    }
    // From the highest index down, so the indexes still to go stay valid.
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        markers_.removeMarker(*it);
        // Each removal relinks the songs and redraws the list before the next, lower index goes.
        markers_.refreshAfterChange();
    }
    return true;
}

void MarkerCommands::adjustSelectedMarkerBackward(MarkerStep step)
{
    adjust(-1, step);
}

void MarkerCommands::adjustSelectedMarkerForward(MarkerStep step)
{
    adjust(+1, step);
}

void MarkerCommands::adjust(int direction, MarkerStep step)
{
    if (markers_.tape().numMarkers == 0) {
        return;
    }
    // Called only with a non-empty table; adjustCurrentMarker itself checks the selected index and
    // the direction.
    undo_.prepareForUndo(true);
    markers_.adjustCurrentMarker(direction, step);
}

}  // namespace tavisto
