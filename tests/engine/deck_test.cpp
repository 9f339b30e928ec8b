#include "engine/deck.h"

#include "engine/simulated/simulatedBackend.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

struct DeckTest : ::testing::Test {
    test::TempDir dir;
    test::RecordingMessagePort port;
    Settings settings;
    ErrorLog log{dir.file("errorLog.txt")};
    SimulatedBackend backend;
    NewTapeSettings newTape{true, 10, 10};
    ProgramState program{settings, log, backend, newTape};
    DeckView view;
};

TEST_F(DeckTest, DecksKnowEachOthersTapes)
{
    Deck a(program, port, view);
    {
        Deck b(program, port, view);
        EXPECT_EQ(program.decks.size(), 2u);
        ASSERT_TRUE(a.tape.newTapeFile(dir.file("a.tap")));
        EXPECT_FALSE(b.tape.openTapeFile(dir.file("a.tap"), false));
        EXPECT_EQ(port.shown.back().text, "このテープファイル " + dir.file("a.tap") + " は別のウインドウで既に開かれています。");
        program.recordableWindow = &b;
    }
    EXPECT_EQ(program.decks.size(), 1u);
    EXPECT_EQ(program.recordableWindow, nullptr);
}

TEST_F(DeckTest, TheHeaderIsWrittenEveryFiftyTicksAlsoAtOneMillisecond)
{
    Deck deck(program, port, view);
    ASSERT_TRUE(deck.tape.newTapeFile(dir.file("t.tap")));
    deck.setTickInterval(1);
    deck.markers.setAutoNameLabel("ラベル");
    ASSERT_TRUE(deck.tape.headerIsModified);
    for (int i = 0; i < 49; ++i) {
        deck.timer1Tick();
    }
    EXPECT_TRUE(deck.tape.headerIsModified);
    deck.timer1Tick();
    EXPECT_FALSE(deck.tape.headerIsModified);
}

TEST_F(DeckTest, WithoutATapeNoHeaderIsWritten)
{
    Deck deck(program, port, view);
    deck.tape.headerIsModified = true;
    for (int i = 0; i < 60; ++i) {
        deck.timer1Tick();
    }
    EXPECT_TRUE(deck.tape.headerIsModified);
    EXPECT_TRUE(port.shown.empty());
}

}  // namespace
}  // namespace tavisto
