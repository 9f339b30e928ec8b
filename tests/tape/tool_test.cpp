// tavisto-tool as scripts use it: exit status, stdout and stderr.
#include "support/tempDir.h"
#include "support/toolRun.h"
#include "tape/headerJournal.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using tavisto::test::ToolRun;

ToolRun tool(const std::string& args, const tavisto::test::TempDir& dir)
{
    return tavisto::test::runTool("", args, dir);
}

TEST(Tool, NewInfoAndCheckAgreeOnAFreshVersion15Tape)
{
    tavisto::test::TempDir dir;
    const std::string tape = dir.file("a b.tap");
    ASSERT_EQ(tool("new '" + tape + "' --max-blocks 10 --max-markers 10", dir).status, 0);
    EXPECT_EQ(tavisto::test::readFile(tape).size(), 2604u);
    const ToolRun info = tool("info '" + tape + "'", dir);
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char* part :
         {"{\"version\":15,\"extended\":true,", "\"format\":{\"wFormatTag\":1,\"nChannels\":2,\"nSamplesPerSec\":44100,",
          "\"maxBlocks\":10,\"maxMarkers\":10,\"numMarkers\":0,\"dataOffset\":2604,",
          "\"blocks\":[{\"index\":0,\"fileOffset\":2604,\"size\":0,\"used\":0,\"startDate\":0}]",
          "\"posList\":[0],\"timeList\":[],\"freeList\":[0],\"markers\":[],\"tapeLength\":0}"}) {
        EXPECT_NE(info.out.find(part), std::string::npos) << part << "\n" << info.out;
    }
    const ToolRun check = tool("check '" + tape + "'", dir);
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "ok\n");

    // Looking never writes.
    EXPECT_EQ(tavisto::test::readFile(tape).size(), 2604u);
    EXPECT_EQ(tool("new '" + tape + "'", dir).status, 1);  // an existing tape is kept
    EXPECT_NE(tool("new '" + tape + "'", dir).err.find("既にファイルが存在します。"), std::string::npos);
}

TEST(Tool, NewWithoutLimitsTakesTheSettingsFile)
{
    tavisto::test::TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    std::system(("mkdir -p " + dir.file("tavisto")).c_str());
    tavisto::test::writeFile(dir.file("tavisto/Tavisto.ini"),
                             "[ExtendedSetting]\nNewTapeExtendNumSongs=True\nNewTapeMaxMarkers=20\nNewTapeMaxBlocks=30\n"
                             "[General]\nAutoNameLabel=会議\n");
    const std::string tape = dir.file("s.tap");
    ASSERT_EQ(tool("new " + tape, dir).status, 0);
    const ToolRun info = tool("info " + tape, dir);
    EXPECT_NE(info.out.find("\"autoNameLabel\":\"会議\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"maxBlocks\":30,\"maxMarkers\":20,"), std::string::npos) << info.out;
    EXPECT_EQ(tavisto::test::readFile(tape).size(), std::size_t(108 * 20 + 50 * 30 + 1024));
}

TEST(Tool, UnreadableTapesFailWithTheMessageOnStderr)
{
    tavisto::test::TempDir dir;
    const std::string tape = dir.file("t.tap");
    ASSERT_EQ(tool("new " + tape + " --max-blocks 10 --max-markers 10", dir).status, 0);
    std::string bytes = tavisto::test::readFile(tape);
    bytes[484] = 7;  // posList count disagrees with its links
    tavisto::test::writeFile(tape, bytes);
    for (const char* command : {"info ", "check "}) {
        const ToolRun r = tool(command + tape, dir);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_TRUE(r.out.empty()) << command;
        EXPECT_EQ(r.err.rfind("テープファイルが壊れています。", 0), 0u) << command << r.err;
    }
    tavisto::test::writeFile(dir.file("x.txt"), "hello");
    const ToolRun notTape = tool("info " + dir.file("x.txt"), dir);
    EXPECT_EQ(notTape.status, 1);
    EXPECT_EQ(notTape.err, "このファイルはテープファイルではありません。\n");
    EXPECT_EQ(tool("info", dir).status, 2);
    EXPECT_EQ(tool("new " + tape + " --max-blocks 5 --max-markers 10", dir).status, 2);
    EXPECT_EQ(tool("frobnicate", dir).status, 2);
}

TEST(Tool, CheckListsEachViolation)
{
    tavisto::test::TempDir dir;
    const std::string tape = dir.file("t.tap");
    ASSERT_EQ(tool("new " + tape + " --max-blocks 10 --max-markers 10", dir).status, 0);
    std::string bytes = tavisto::test::readFile(tape);
    bytes[728] = 2;  // two markers on an empty tape: the second beyond it
    bytes[730 + 108 + 2 + 7] = 0x40;  // marker 1 pos = 2.0 (double 0x4000000000000000)
    bytes[730 + 108] = 3;             // and of no known kind
    tavisto::test::writeFile(tape, bytes);
    const ToolRun r = tool("check " + tape, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("marker 1: kind 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("marker 1: position 2 outside the tape"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("marker 0"), std::string::npos) << r.out;
}

TEST(Tool, InfoReadsThroughAJournalAndLeavesBothFilesAlone)
{
    tavisto::test::TempDir dir;
    const std::string tape = dir.file("t.tap");
    ASSERT_EQ(tool("new " + tape + " --max-blocks 10 --max-markers 10", dir).status, 0);
    const std::string bytes = tavisto::test::readFile(tape);
    // A write-back of a new label cut off after its journal.
    tavisto::HeaderJournal j;
    j.tapeSize = bytes.size();
    j.headerLength = 1918;
    std::vector<std::uint8_t> label(64, 0);
    std::memcpy(label.data(), "journal", 7);
    j.pages.push_back({34, label});
    j.keptCrc = tavisto::crcOutsidePages(reinterpret_cast<const std::uint8_t*>(bytes.data()), 1918, j.pages);
    const std::vector<std::uint8_t> journal = tavisto::encodeHeaderJournal(j);
    const std::string journalPath = tavisto::headerJournalPath(tape);
    tavisto::test::writeFile(journalPath, std::string(journal.begin(), journal.end()));

    for (const char* command : {"info ", "check "}) {
        EXPECT_EQ(tool(command + tape, dir).status, 0) << command;
    }
    const ToolRun info = tool("info " + tape, dir);
    EXPECT_NE(info.out.find("\"autoNameLabel\":\"journal\""), std::string::npos) << info.out;
    EXPECT_TRUE(tavisto::test::readFile(tape) == bytes);
    EXPECT_EQ(tavisto::test::readFile(journalPath).size(), journal.size());
}

}  // namespace
