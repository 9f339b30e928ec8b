/*
 * Tests BlockList, a doubly linked list over a table of link entries indexed by block number.
 * Inserts and deletes must keep first, last, count and each entry's prev, next and inList flag in
 * agreement. Misuse must be refused with one system message and no change. checkLinks must report
 * each kind of damage a stored header could carry, while members() stays within the table size.
 */
#include "support/recordingMessagePort.h"
#include "tape/blockList.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

using Members = std::vector<std::int16_t>;

TEST(BlockList, InsertionsKeepLinksAndCountsConsistent)
{
    test::RecordingMessagePort port;
    BlockList l;
    l.resize(8);
    EXPECT_TRUE(l.addToListTail(3, port));  // into an empty list: first and last, no neighbours
    EXPECT_EQ(l.first, 3);
    EXPECT_EQ(l.last, 3);
    EXPECT_EQ(l.prevOf(3), -1);
    EXPECT_EQ(l.nextOf(3), -1);
    // Tail 3 gives [3]. Head 1 gives [1,3]. After 1 insert 5 gives [1,5,3]. Before 1 insert 0
    // gives [0,1,5,3]. Tail 7 gives [0,1,5,3,7]. The first argument of After and Before is the
    // member already in the list.
    EXPECT_TRUE(l.addToListHead(1, port));
    EXPECT_TRUE(l.addToListAfter(1, 5, port));
    EXPECT_TRUE(l.addToListBefore(1, 0, port));
    EXPECT_TRUE(l.addToListTail(7, port));
    EXPECT_EQ(l.members(), (Members{0, 1, 5, 3, 7}));
    EXPECT_EQ(l.count, 5);
    // An empty string means every link, flag and count agrees.
    EXPECT_EQ(l.checkLinks(), "");

    EXPECT_TRUE(l.deleteFromList(0, port));  // the head
    EXPECT_TRUE(l.deleteFromList(7, port));  // the tail
    EXPECT_TRUE(l.deleteFromList(5, port));  // the middle
    EXPECT_EQ(l.members(), (Members{1, 3}));
    // A removed entry loses its links and its flag, so stale neighbours cannot be followed from
    // it.
    EXPECT_EQ(l.prevOf(5), -1);
    EXPECT_FALSE(l.links[5].inList);
    EXPECT_TRUE(l.deleteFromList(1, port));
    EXPECT_TRUE(l.deleteFromList(3, port));
    EXPECT_EQ(l.first, -1);
    EXPECT_EQ(l.last, -1);
    EXPECT_EQ(l.count, 0);
    // Successful operations show no message.
    EXPECT_TRUE(port.shown.empty());
}

TEST(BlockList, MisuseIsRefusedWithItsMessageAndChangesNothing)
{
    struct Case {
        const char* text;
        bool (*op)(BlockList&, MessagePort&);
    };
    // Each case runs on the list [2,4] of six entries: it inserts 2 again, or deletes 3, which was
    // never added.
    const Case cases[] = {
        {"バグ：addToListHead：既にリストに入っている", [](BlockList& l, MessagePort& p) { return l.addToListHead(2, p); }},
        {"バグ：addToListTail：既にリストに入っている", [](BlockList& l, MessagePort& p) { return l.addToListTail(2, p); }},
        {"バグ：addToListAfter：既にリストに入っている", [](BlockList& l, MessagePort& p) { return l.addToListAfter(4, 2, p); }},
        {"バグ：addToListBefore：既にリストに入っている", [](BlockList& l, MessagePort& p) { return l.addToListBefore(4, 2, p); }},
        {"バグ：deleteFromList：リストに入っていない", [](BlockList& l, MessagePort& p) { return l.deleteFromList(3, p); }},
    };
    for (const Case& c : cases) {
        test::RecordingMessagePort port;
        BlockList l;
        l.resize(6);
        l.addToListTail(2, port);
        l.addToListTail(4, port);
        // A copy taken before the refused call, so the list can be compared after it.
        const BlockList before = l;
        EXPECT_FALSE(c.op(l, port)) << c.text;
        ASSERT_EQ(port.shown.size(), 1u) << c.text;
        EXPECT_EQ(port.shown[0].text, c.text);
        // Refusals go through systemMsgBox, not myMsgBox.
        EXPECT_TRUE(port.shown[0].system);
        EXPECT_EQ(l.members(), before.members()) << c.text;
        EXPECT_EQ(l.count, before.count) << c.text;
    }
}

TEST(BlockList, CheckLinksFindsWhatAHostileHeaderCanHold)
{
    test::RecordingMessagePort port;
    // A sound list 0, 2, 4 over five entries, rebuilt fresh for each case.
    auto sound = [&] {
        BlockList l;
        l.resize(5);
        for (int b : {0, 2, 4}) {
            l.addToListTail(b, port);
        }
        return l;
    };
    struct Case {
        const char* what;
        void (*damage)(BlockList&);
    };
    // Each case breaks one rule. For example, the cycle points 4 back to 0, so the walk runs 0, 2,
    // 4, 0; the count of 4 claims one member more than the three linked.
    const Case cases[] = {
        {"cycle", [](BlockList& l) { l.links[4].next = 0; }},
        {"first out of range", [](BlockList& l) { l.first = 9; }},
        {"next out of range", [](BlockList& l) { l.links[2].next = 300; }},
        {"count too big", [](BlockList& l) { l.count = 4; }},
        {"negative count", [](BlockList& l) { l.count = -1; }},
        {"flag on a non-member", [](BlockList& l) { l.links[1].inList = true; }},
        {"member without flag", [](BlockList& l) { l.links[2].inList = false; }},
        {"wrong prev", [](BlockList& l) { l.links[4].prev = 0; }},
        {"last disagrees", [](BlockList& l) { l.last = 2; }},
        {"empty head, non-empty tail", [](BlockList& l) { l.first = -1; }},
    };
    EXPECT_EQ(sound().checkLinks(), "");
    for (const Case& c : cases) {
        BlockList l = sound();
        c.damage(l);
        EXPECT_NE(l.checkLinks(), "") << c.what;
        // Even with a cycle or an out-of-range link, members() stops before collecting more
        // entries than the table has.
        EXPECT_LE(l.members().size(), l.links.size()) << c.what;  // walking never runs away
    }
}

}  // namespace
}  // namespace tavisto
