/*
 * Sets up one Tape with its Markers, Undo and MarkerCommands, wired to a recording message port, a
 * fake deck and a fake view, all owned by the fixture. The members depend on each other in
 * declaration order: the tape is built from port, deck, settings and newTape, and then markers,
 * undo and commands take references to it. Reordering the fields would hand unbuilt objects to
 * those constructors. A test calls recordTape first, because markers can only sit inside recorded
 * audio. It then places markers with song and mark and reads them back through names and
 * positions.
 */
#pragma once
// A recorded tape with its markers and undo, and fakes of the deck and the
// window that let a test say what plays or records and see what was redrawn.

#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"
#include "tape/markerCommands.h"
#include "tape/markers.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/undo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavisto::test {

// Every marker's comment (a song's name) and position, in table order.
inline std::vector<std::string> markerNames(const Tape& tape, const Markers& markers)
{
    std::vector<std::string> out;
    // Stops at tape.numMarkers, so unused table slots are never read; marks contribute their empty
    // comment.
    for (int i = 0; i < tape.numMarkers; ++i) {
        out.push_back(markers.getComment(i));
    }
    return out;
}

// Positions are byte offsets into the tape, listed in the same order as markerNames.
inline std::vector<double> markerPositions(const Tape& tape)
{
    std::vector<double> out;
    for (int i = 0; i < tape.numMarkers; ++i) {
        out.push_back(tape.markers[i].pos);
    }
    return out;
}

// Each override just returns its public field, so a test sets deck state directly before calling
// the code that asks the deck.
class FakeDeck : public DeckState {
public:
    bool recording = false;
    double recordPos = 0;
    double unheard = 0;
    bool playing = false;
    double playingPos = 0;
    std::string timerLabel;
    TapeLocation* cursor = nullptr;
    std::function<bool()> dropOldest;  // endless recording's room; none without it

    // With no function set this returns false, which reads as "nothing could be dropped".
    bool dropOldestForEndless() override { return dropOldest && dropOldest(); }
    bool isRecording() const override { return recording; }
    double recordingPosition() const override { return recordPos; }
    double unheardRecordedBytes() const override { return unheard; }
    bool isPlaying() const override { return playing; }
    double playingPosition() const override { return playingPos; }
    std::string timerAutoNameLabel() const override { return timerLabel; }
    // Null unless a test points it at a TapeLocation of its own.
    TapeLocation* playCursor() override { return cursor; }
};

// Counts refreshes and undo notifications, and logs updated list items in call order so a test can
// check them.
class FakeView : public TapeView {
public:
    std::vector<int> rows;  // selected rows, ascending
    int undoChanges = 0;
    int songListRefreshes = 0;
    std::vector<int> updatedItems;

    void refreshSongList() override { ++songListRefreshes; }
    void updateListItem(int i) override { updatedItems.push_back(i); }
    // Removes every copy of row and appends it again only when selected, so there are no
    // duplicates. The new row goes to the end, so the list stays ascending only if rows are
    // selected in increasing order. Example: rows {1}, deselect 1, select 2 gives {2}.
    void setRowSelected(int row, bool selected) override
    {
        std::vector<int> kept;
        for (int r : rows) {
            if (r != row) {
                kept.push_back(r);
            }
        }
        if (selected) {
            kept.push_back(row);
        }
        rows = kept;
    }
    std::vector<int> selectedRows() const override { return rows; }
    void undoChanged() override { ++undoChanges; }
};

// 44100 Hz 16-bit stereo: one second is 176400 bytes.
constexpr double kSecond = 176400;

struct MarkerFixture : ::testing::Test {
    TempDir dir;
    RecordingMessagePort port;
    FakeDeck deck;
    FakeView view;
    Settings settings;
    NewTapeSettings newTape{true, 10, 10};
    // The tape is held by pointer and then aliased, so every later member gets a reference to one
    // long-lived object that is built before them.
    std::unique_ptr<Tape> tapePtr = std::make_unique<Tape>(port, deck, settings, newTape);
    Tape& tape = *tapePtr;
    Markers markers{tape, deck, view, port, settings};
    Undo undo{tape, markers, deck, view, port};
    MarkerCommands commands{markers, undo, deck, port};

    std::string path() const { return dir.file("t.tap"); }

    // A new tape holding `seconds` of audio in one recording.
    void recordTape(double seconds)
    {
        ASSERT_TRUE(tape.newTapeFile(path()));
        // 17640 bytes is a tenth of kSecond, that is 0.1 s of audio.
        tape.setBufferBytes(17640);
        appendAudio(seconds);
    }

    void appendAudio(double seconds)
    {
        ASSERT_TRUE(tape.beginAppend(17640, APPEND_RECORDING));
        // One second of bytes, all set to 7. The loop counts whole seconds, so a fraction rounds
        // up: 2.5 runs the loop for done = 0, 1 and 2, giving three seconds.
        std::vector<unsigned char> second(static_cast<std::size_t>(kSecond), 7);
        for (double done = 0; done < seconds; done += 1) {
            ASSERT_TRUE(tape.appendBytes(second.data(), static_cast<std::int32_t>(second.size())));
        }
        // Closes the append run; until then the block stays the tape's recording block.
        tape.finishRecordBlock();
    }

    // The last argument keeps insertion silent, as the full-table test shows; both return the new
    // marker's index, or -1 when it is refused.
    int song(double pos) { return markers.insertMarker(MARKER_SONG, pos, false, false, true); }
    int mark(double pos) { return markers.insertMarker(MARKER_MARK, pos, false, false, true); }

    std::vector<std::string> names() const { return markerNames(tape, markers); }
    std::vector<double> positions() const { return markerPositions(tape); }
};

}  // namespace tavisto::test
