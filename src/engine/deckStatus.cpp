/*
 * Builds a DeckStatus snapshot in one pass by reading a deck's tape, player, recorder, marker
 * selection, undo state and program, and changes none of them. The tape-derived flags stay false
 * while no file is open.
 */
#include "engine/deckStatus.h"

#include "engine/deck.h"

namespace tavisto {

DeckStatus deckStatusOf(const Deck& deck)
{
    DeckStatus s;
    const Tape& tape = deck.tape;
    s.tapeOpen = tape.fileOpened;
    s.readOnly = tape.fileOpened && tape.tapeFileReadOnly;
    s.tapeHasAudio = tape.fileOpened && tape.getTapeLength() > 0;
    s.hasMarkers = tape.fileOpened && tape.numMarkers > 0;
    // recordableWindow is a single pointer, so at most one deck matches it.
    s.recordable = deck.program.recordableWindow == &deck;

    const Player& p = deck.player;
    // Monitoring is tested first, so it wins over any playing flags. A fast run needs both playing
    // and fastPlaying, and when nothing matches the activity stays idle.
    if (p.monitoring()) {
        s.activity = DeckActivity::monitoring;
    } else if (p.playing() && p.fastPlaying()) {
        s.activity = p.fastDirection() > 0 ? DeckActivity::forwarding : DeckActivity::rewinding;
    } else if (p.playing()) {
        s.activity = DeckActivity::playing;
    }

    const Recorder& r = deck.recorder;
    s.recording = r.recording();
    s.stopPending = r.recording() && r.stopPending();
    s.startArmed = r.recStartArmed();
    s.stopArmed = r.recStopArmed();
    s.levelCheck = r.levelCheck();
    s.intermittent = r.intermittentRecording();
    s.pingPong = r.pingPongRecording();
    s.recordingState = r.recordingState();
    s.playStatus = p.playStatus();
    s.playStatusRate = p.playStatusRate();

    // The row is classified only when the index lies inside the tape's markers; -1 or a stale
    // index leaves RowKind::none.
    const int i = deck.markers.selection().current();
    if (s.tapeOpen && i >= 0 && i < tape.numMarkers) {
        s.selectedRow = tape.markers[static_cast<std::size_t>(i)].kind == MARKER_MARK ? RowKind::mark : RowKind::song;
    }
    s.undoAvailable = deck.undo.undoEnabled;
    // The callback is tested before it is called, so an unset one reads as an empty clipboard.
    s.clipboardHasSongs = deck.program.songsToPaste && deck.program.songsToPaste();
    return s;
}

}  // namespace tavisto
