// Song names as text: the list file, name lists from paste and files in
// either encoding, the bulk rename over the selected songs, and one name's
// prompt.
#include "edit/songNames.h"

#include "base/ansiText.h"
#include "deckProgram.h"
#include "edit/nameListFile.h"
#include "engine/deck.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

using namespace test;

class SelectingView : public DeckView {
public:
    int captions = 0;
    void updateCaption() override { ++captions; }
};

struct SongNamesTest : ::testing::Test, DeckProgram {
    SelectingView view;
    Deck deck{program, port, view};
    SongNames names{deck.markers, deck.undo, view, port};

    void SetUp() override
    {
        ASSERT_TRUE(deck.tape.newTapeFile(dir.file("t.tap")));
        deck.tape.autoNameLabel = "無題";
    }
    // Songs of one second each at the given starts, with marks between.
    void songsAndMarks(const std::string& layout)
    {
        ASSERT_TRUE(deck.tape.beginAppend(65536, APPEND_IMPORT));
        const std::string second(176400, '\0');
        for (std::size_t i = 0; i < layout.size(); ++i) {
            ASSERT_TRUE(deck.tape.appendBytes(second.data(), 176400));
        }
        deck.tape.finishRecordBlock();
        for (std::size_t i = 0; i < layout.size(); ++i) {
            const auto kind = layout[i] == 's' ? MARKER_SONG : MARKER_MARK;
            ASSERT_GE(deck.markers.insertMarker(kind, 176400.0 * static_cast<double>(i), false, false, true), 0);
        }
        deck.markers.linkMarkers();
    }
    std::vector<std::string> comments() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < deck.tape.numMarkers; ++i) {
            out.push_back(deck.markers.getComment(i));
        }
        return out;
    }
};

TEST_F(SongNamesTest, TheListFileHasOneLinePerSongAndEndsWithAnEmptyLine)
{
    EXPECT_EQ(songListFileText(deck.markers), "\r\n");  // no songs: one empty line
    songsAndMarks("smsm");
    const std::string text = songListFileText(deck.markers);
    EXPECT_EQ(songNameLines(text).size(), 3u);  // two songs, then the empty line
    EXPECT_EQ(text.rfind("001\t無題001\t", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");

    ASSERT_TRUE(names.writeSongList(dir.file("list.txt")));
    EXPECT_EQ(readFile(dir.file("list.txt")), text);  // UTF-8 as it is in memory
    EXPECT_FALSE(names.writeSongList(dir.file("no/such/folder/list.txt")));
    EXPECT_EQ(port.shown.back().text.rfind("ファイルが作成できません。" + dir.file("no/such/folder/list.txt"), 0), 0u);
}

TEST_F(SongNamesTest, NameListsSplitIntoLinesWhateverTheirLineEnds)
{
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},  // no final break: the last line counts
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},  // an empty line names a song ""
        {"a\tx\r\n", {"a\tx"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(songNameLines(c.text), c.lines) << c.text;
    }
}

TEST_F(SongNamesTest, PastedNamesGoToTheSongsInOrderSkippingMarks)
{
    songsAndMarks("smssm");
    // Fewer lines than songs: the rest keep their names.
    EXPECT_EQ(names.pasteSongNames("Intro\r\nBallad"), 2);
    EXPECT_EQ(comments(), (std::vector<std::string>{"Intro", "", "Ballad", "無題003", ""}));
    EXPECT_TRUE(deck.undo.undoEnabled);
    // More lines than songs: the surplus is ignored; one undo takes all back.
    EXPECT_EQ(names.pasteSongNames("1\n2\n3\n4\n5\n"), 3);
    EXPECT_EQ(comments(), (std::vector<std::string>{"1", "", "2", "3", ""}));
    deck.undo.undo();
    EXPECT_EQ(comments(), (std::vector<std::string>{"Intro", "", "Ballad", "無題003", ""}));
    EXPECT_GT(view.captions, 0);
}

TEST_F(SongNamesTest, NameFilesReadAsUtf8OrElseCp932)
{
    songsAndMarks("sss");
    writeFile(dir.file("utf8.txt"), "\xEF\xBB\xBF一曲目\r\n二曲目\r\n");
    EXPECT_EQ(names.readSongNames(dir.file("utf8.txt")), 2);
    EXPECT_EQ(comments(), (std::vector<std::string>{"一曲目", "二曲目", "無題003"}));
    writeFile(dir.file("sjis.txt"), toAnsi("三曲目\r\n四曲目\r\n五曲目\r\n六曲目"));
    EXPECT_EQ(names.readSongNames(dir.file("sjis.txt")), 3);
    EXPECT_EQ(comments(), (std::vector<std::string>{"三曲目", "四曲目", "五曲目"}));

    EXPECT_EQ(names.readSongNames(dir.file("none.txt")), -1);
    EXPECT_EQ(port.shown.back().text, "ファイル " + dir.file("none.txt") + " が存在しません");
    EXPECT_EQ(names.readSongNames(dir.path()), -1);
    EXPECT_EQ(port.shown.back().text, "ファイルが開けません。" + dir.path() + " 21 Is a directory");
}

// The byte order marks, a file shorter than any mark, the line limit and a
// line cut inside a character, straight from the reader.
TEST_F(SongNamesTest, NameFilesReadInEveryEncodingUpToTheLinesAsked)
{
    // あ CR LF b 😀 LF and a lone surrogate, as UTF-16 units.
    const std::vector<std::uint16_t> units = {0x3042, 0x0D, 0x0A, 0x62, 0xD83D, 0xDE00, 0x0A, 0xD800};
    std::string le = "\xFF\xFE";
    std::string be = "\xFE\xFF";
    for (const std::uint16_t u : units) {
        le += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        be += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
    }
    std::string cut;
    for (int i = 0; i < 1366; ++i) {
        cut += "あ";  // the line limit falls inside the last one
    }
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t maxLines;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"UTF-16LE", le, 10, {"あ", "b😀", "?"}},
        {"UTF-16BE", be, 10, {"あ", "b😀", "?"}},
        {"two bytes without a mark", "a\n", 10, {"a"}},
        {"empty", "", 10, {}},
        {"more lines than asked", "1\r2\n3\n4", 2, {"1", "2"}},
        {"a line cut inside a character", cut + "\nx", 10, {cut.substr(0, 1365 * 3), "x"}},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("names.txt"), c.bytes);
        std::vector<std::string> lines;
        ASSERT_TRUE(readNameListFile(dir.file("names.txt"), c.maxLines, port, lines)) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(SongNamesTest, AssignNextSongNameSkipsMarksAndStopsAtTheEnd)
{
    songsAndMarks("msm");
    int k = 0;
    assignNextSongName(deck.markers, k, "x");
    EXPECT_EQ(k, 2);
    assignNextSongName(deck.markers, k, "y");
    EXPECT_EQ(k, 3);
    EXPECT_EQ(comments(), (std::vector<std::string>{"", "x", ""}));
}

TEST_F(SongNamesTest, BulkRenameCountsOverTheSelectedSongsOnly)
{
    songsAndMarks("ssmsss");  // songs at markers 0, 1, 3, 4, 5
    // Songs 1, 3 and 4 and the mark are selected.
    const std::vector<int> selected = {1, 2, 3, 4};
    struct Case {
        int operation;
        int items;
        std::vector<std::string> selected;  // markers 1, 3, 4
    };
    const std::vector<Case> cases = {
        {RENAME_REPLACE, ITEMS_NUMBER_TEXT, {"001Live", "002Live", "003Live"}},
        {RENAME_REPLACE, ITEMS_NUMBER, {"001", "002", "003"}},
        {RENAME_REPLACE, ITEMS_TEXT, {"Live", "Live", "Live"}},
        {RENAME_INSERT_BEFORE, ITEMS_TEXT_NUMBER, {"Live001無題002", "Live002無題003", "Live003無題004"}},
        {RENAME_APPEND, ITEMS_NUMBER, {"無題002001", "無題003002", "無題004003"}},
    };
    for (const Case& c : cases) {
        names.renumberSongs(selected, c.operation, c.items, "Live");
        const std::vector<std::string> got = comments();
        EXPECT_EQ(got[0], "無題001");
        EXPECT_EQ((std::vector<std::string>{got[1], got[3], got[4]}), c.selected) << c.operation << c.items;
        EXPECT_EQ(got[2], "");  // the mark
        EXPECT_EQ(got[5], "無題005");
        deck.undo.undo();
    }
}

TEST_F(SongNamesTest, EditingOneNameAsksForOneSongOrMark)
{
    songsAndMarks("sms");
    EXPECT_EQ(editCommentPrompt(deck.tape, 0), "曲番:1");
    EXPECT_EQ(editCommentPrompt(deck.tape, 1), "マーク");
    EXPECT_EQ(editCommentPrompt(deck.tape, 2), "曲番:2");
    EXPECT_EQ(std::string(editCommentTitle), "曲名 / コメントの編集");

    EXPECT_TRUE(names.canEditComment(1, {0, 1}));  // one song and the mark
    EXPECT_TRUE(port.shown.empty());
    EXPECT_FALSE(names.canEditComment(0, {0, 2}));
    EXPECT_EQ(port.shown.back().text, "複数の曲が選択されています。一つだけ選択してください。");
    EXPECT_FALSE(names.canEditComment(-1, {}));

    names.setEditedComment(1, "サビ");
    EXPECT_EQ(deck.markers.getComment(1), "サビ");
    deck.undo.undo();
    EXPECT_EQ(deck.markers.getComment(1), "");
}

}  // namespace
}  // namespace tavisto
