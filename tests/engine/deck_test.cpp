/*
 * Tests decks against the program-wide state they share. Each Deck adds itself to program.decks
 * when built and leaves it when destroyed. A tape file open in one deck cannot be opened in
 * another, and opening a tape resets the marker selection. The periodic tick writes a modified
 * header back once ten seconds of ticks have passed. All decks in a test share the fixture's
 * program, port and view, so a message from any deck lands in port.shown.
 */
#include "engine/deck.h"

#include "base/ansiText.h"

#include "deckProgram.h"

#include "engine/simulated/simulatedBackend.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavisto {
namespace {

// Each test gets a fresh folder, settings and program from DeckProgram; the single view is shared
// by every deck the test makes.
struct DeckTest : ::testing::Test, test::DeckProgram {
    DeckView view;
};

TEST_F(DeckTest, DecksKnowEachOthersTapes)
{
    Deck a(program, port, view);
    {
        // b lives only in this block, so its destructor runs before the checks after the block.
        Deck b(program, port, view);
        EXPECT_EQ(program.decks.size(), 2u);
        ASSERT_TRUE(a.tape.newTapeFile(dir.file("a.tap")));
        // The path is already open in a, so this fails and shows the already-open message naming
        // the path.
        EXPECT_FALSE(b.tape.openTapeFile(dir.file("a.tap"), false));
        EXPECT_EQ(port.shown.back().text, "このテープファイル " + dir.file("a.tap") + " は別のウインドウで既に開かれています。");
        // Pointing recordableWindow at b lets the check below show that destroying b clears it.
        program.recordableWindow = &b;
    }
    EXPECT_EQ(program.decks.size(), 1u);
    EXPECT_EQ(program.recordableWindow, nullptr);
}

TEST_F(DeckTest, TheFirstMarkerIsSelectedWheneverATapeWithMarkersOpens)
{
    Deck deck(program, port, view);
    const std::string path = dir.file("t.tap");
    ASSERT_TRUE(deck.tape.newTapeFile(path));
    // A new tape has no markers, so nothing is selected and current() is -1.
    EXPECT_EQ(deck.markers.selection().current(), -1);  // nothing to select
    ASSERT_TRUE(deck.tape.beginAppend(8192, APPEND_RECORDING));
    const std::vector<char> audio(40000, 3);
    ASSERT_TRUE(deck.tape.appendBytes(audio.data(), static_cast<std::int32_t>(audio.size())));
    deck.tape.finishRecordBlock();
    ASSERT_GE(deck.markers.insertMarker(MARKER_SONG, 0, false, false, true), 0);
    ASSERT_GE(deck.markers.insertMarker(MARKER_SONG, 20000, false, false, true), 0);
    // Each round first selects marker 1, so reading 0 afterwards shows that the open reset the
    // selection.
    for (const char* how : {"open after close", "reopen while open", "open in a new deck"}) {
        deck.markers.selection().setCurrent(1);
        if (std::string(how) == "open after close") {
            deck.tape.closeTapeFile();
            ASSERT_TRUE(deck.tape.openTapeFile(path, false));
            EXPECT_EQ(deck.markers.selection().current(), 0) << how;
        } else if (std::string(how) == "reopen while open") {
            ASSERT_TRUE(deck.tape.openTapeFile(path, false));
            EXPECT_EQ(deck.markers.selection().current(), 0) << how;
        } else {
            deck.tape.closeTapeFile();
            // other is built after deck closed the file, since one file cannot be open in two
            // decks.
            Deck other(program, port, view);
            ASSERT_TRUE(other.tape.openTapeFile(path, false));
            EXPECT_EQ(other.markers.selection().current(), 0) << how;
            other.tape.closeTapeFile();
            // Reopening in deck makes the next round start with the tape open.
            ASSERT_TRUE(deck.tape.openTapeFile(path, false));
        }
    }
    // Switching to a new, markerless tape resets the selection to -1.
    ASSERT_TRUE(deck.tape.newTapeFile(dir.file("empty.tap")));
    EXPECT_EQ(deck.markers.selection().current(), -1);
}

// Every 10 s of ticks while the header is modified: 50 ticks at 200 ms,
// 10000 at 1 ms. Ticks with nothing to write do not count, and the count
// starts over after each write.
TEST_F(DeckTest, TheHeaderIsWrittenBackAfterTenSecondsOfModifiedTicks)
{
    for (const int interval : {200, 1}) {
        Deck deck(program, port, view);
        const std::string path = dir.file("t" + std::to_string(interval) + ".tap");
        ASSERT_TRUE(deck.tape.newTapeFile(path));
        deck.setTickInterval(interval);
        const int ticks = 10000 / interval;
        // Writing the header now clears headerIsModified, so the ticks that follow have nothing to
        // write and must not advance the count.
        ASSERT_TRUE(deck.tape.writeBackHeader());
        for (int i = 0; i < ticks - 1; ++i) {
            deck.tick();
        }
        for (const std::string label : {"ラベル", "二番目"}) {
            const std::string before = test::readFile(path);
            deck.markers.setAutoNameLabel(label);
            ASSERT_TRUE(deck.tape.headerIsModified);
            for (int i = 0; i < ticks - 1; ++i) {
                deck.tick();
            }
            EXPECT_TRUE(deck.tape.headerIsModified) << interval << label;
            EXPECT_TRUE(test::readFile(path) == before) << interval << label;
            // The tick-th modified tick writes and clears the flag; the second label then needs a
            // full count again, which proves the count restarted.
            deck.tick();
            EXPECT_FALSE(deck.tape.headerIsModified) << interval << label;
            // The label is stored in ANSI encoding at byte 34 of the file; the comparison holds
            // only if each label converts to exactly 6 bytes.
            EXPECT_EQ(test::readFile(path).substr(34, 6), toAnsi(label)) << interval;
        }
        deck.tape.closeTapeFile();
    }
}

TEST_F(DeckTest, WithoutATapeNoHeaderIsWritten)
{
    Deck deck(program, port, view);
    deck.tape.headerIsModified = true;
    for (int i = 0; i < 60; ++i) {
        deck.tick();
    }
    // The flag stays set and no message appears, so tick neither wrote a header nor reported a
    // failure.
    EXPECT_TRUE(deck.tape.headerIsModified);
    EXPECT_TRUE(port.shown.empty());
}

}  // namespace
}  // namespace tavisto
