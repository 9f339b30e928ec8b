/*
 * Checks statusChangeText, which maps two StatusTexts snapshots, before and after, plus whether
 * the user caused the change, to the list of texts to speak. In the table, a start is heard only
 * when the user caused it, while stops and ends are heard even when they happen by themselves.
 */
#include "ui/accessibility/statusSpeaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavisto {
namespace {

// Short names keep each row of the table compact.
constexpr auto I = DeckActivity::idle;
constexpr auto P = DeckActivity::playing;
constexpr auto M = DeckActivity::monitoring;

struct Case {
    const char* what;
    StatusTexts before;
    StatusTexts after;
    bool byUser;
    std::vector<std::string> heard;
};

// The same texts with a new third value are heard again when the user caused the change, as with 3
// becoming 5, while an unchanged snapshot says nothing. The ping-pong row expects the recording's
// stop before the playing's stop.
TEST(StatusSpeakerTest, UsersChangesAndEndsAreHeardOtherChangesAreNot)
{
    const Case cases[] = {
        {"play by key", {"", "", 0, I}, {"", "再生中", 1, P}, true, {"再生中"}},
        {"stop by key", {"", "再生中", 1, P}, {"", "", 2, I}, true, {"再生停止"}},
        {"monitor stop", {"", "モニタ中", 1, M}, {"", "", 2, I}, true, {"モニタ停止"}},
        {"tape end by itself", {"", "再生中", 1, P}, {"", "テープの終わりまで来ました", 3, I}, false,
         {"テープの終わりまで来ました"}},
        {"next play-list song by itself", {"", "再生中", 1, P}, {"", "", 2, P}, false, {}},
        {"play-list end by itself", {"", "", 2, P}, {"", "プレイリストの終わりまで来ました", 4, I}, false,
         {"プレイリストの終わりまで来ました"}},
        {"end met again by key", {"", "テープの終わりまで来ました", 3, I}, {"", "テープの終わりまで来ました", 5, I},
         true, {"テープの終わりまで来ました"}},
        {"end left standing, no news", {"", "テープの終わりまで来ました", 3, I},
         {"", "テープの終わりまで来ました", 3, I}, true, {}},
        {"next song while playing", {"", "再生中", 1, P}, {"", "再生中", 3, P}, true, {}},
        {"timer starts a recording", {"", "", 0, I}, {"録音中", "", 0, I}, false, {}},
        {"record by key", {"", "", 0, I}, {"録音中", "", 0, I}, true, {"録音中"}},
        {"intermittent waits again", {"間欠録音：録音中", "", 0, I}, {"間欠録音：録音開始待機中", "", 0, I}, false, {}},
        {"recording stops by itself", {"録音停止処理中", "", 0, I}, {"", "", 0, I}, false, {"録音停止"}},
        {"ping-pong stopped", {"ピンポン録音中", "ピンポン再生中", 1, P}, {"", "", 2, I}, true, {"録音停止", "再生停止"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusChangeText(c.before, c.after, c.byUser), c.heard) << c.what;
    }
}

}  // namespace
}  // namespace tavisto
