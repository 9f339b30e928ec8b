/*
 * Tests FileHistory, a most-recent-first list of tape paths capped at ten entries, and its save
 * and load round trip through an IniFile.
 */
#include "app/fileHistory.h"

#include "base/iniFileLib.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

TEST(FileHistoryTest, AnEleventhTapeDropsTheOldestAndAReopenedOneMovesToTheTop)
{
    FileHistory h;
    for (int i = 1; i <= 11; ++i) {
        // After eleven adds the list runs from 11 down to 2: the newest sits at the front and
        // "/t/1.tap" has dropped off the back.
        h.addToFileHistory("/t/" + std::to_string(i) + ".tap");
    }
    ASSERT_EQ(h.entries().size(), 10u);
    EXPECT_EQ(h.entries().front(), "/t/11.tap");
    EXPECT_EQ(h.entries().back(), "/t/2.tap");

    // Re-adding a listed path moves it to the front without a duplicate, so the length stays ten
    // and the back is unchanged.
    h.addToFileHistory("/t/5.tap");
    ASSERT_EQ(h.entries().size(), 10u);
    EXPECT_EQ(h.entries()[0], "/t/5.tap");
    EXPECT_EQ(std::count(h.entries().begin(), h.entries().end(), "/t/5.tap"), 1);
    EXPECT_EQ(h.entries().back(), "/t/2.tap");

    // Case matters: another spelling is another entry.
    h.addToFileHistory("/t/5.TAP");
    EXPECT_EQ(h.entries()[1], "/t/5.tap");
}

TEST(FileHistoryTest, SavedHistoryLoadsInTheSameOrder)
{
    test::TempDir dir;
    IniFile ini(dir.file("Tavisto.ini"));
    FileHistory h;
    h.addToFileHistory("/a.tap");
    h.addToFileHistory("/b.tap");
    h.addToFileHistory("/c.tap");
    ASSERT_TRUE(h.save(ini));
    FileHistory back;
    back.load(ini);
    EXPECT_EQ(back.entries(), h.entries());

    // Saving an empty history must leave nothing for load to find, so entries from the earlier
    // save do not come back.
    h.clear();
    ASSERT_TRUE(h.save(ini));
    FileHistory empty;
    empty.load(ini);
    EXPECT_TRUE(empty.entries().empty());
}

}  // namespace
}  // namespace tavisto
