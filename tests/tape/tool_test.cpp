// tavisto-tool as scripts use it: exit status, stdout and stderr.
#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"
#include "support/toolRun.h"
#include "tape/headerJournal.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using tavisto::test::ToolRun;

// Runs the tool in dir with nothing put in front of the command line.
ToolRun tool(const std::string& args, const tavisto::test::TempDir& dir)
{
    return tavisto::test::runTool("", args, dir);
}

// The tape path holds a space, so it is single-quoted for the shell that runs the command line.
TEST(Tool, NewInfoAndCheckAgreeOnAFreshVersion15Tape)
{
    tavisto::test::TempDir dir;
    const std::string tape = dir.file("a b.tap");
    ASSERT_EQ(tool("new '" + tape + "' --max-blocks 10 --max-markers 10", dir).status, 0);
    // A fresh tape is its header padded to dataOffset 2604, with no audio.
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
    // 108 × 20 markers + 50 × 30 blocks + 1024 = 4684 bytes, the data offset of an empty tape.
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
    // Status 2 marks a rejected command line: a missing path, max-blocks below 10, or an unknown
    // command.
    EXPECT_EQ(tool("info", dir).status, 2);
    EXPECT_EQ(tool("new " + tape + " --max-blocks 5 --max-markers 10", dir).status, 2);
    EXPECT_EQ(tool("frobnicate", dir).status, 2);
}

// check lists each broken rule on stdout and exits with 1; marker 0 is sound, so it must not
// appear.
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

TEST(Tool, InfoAndCheckReadThroughAJournalAndLeaveBothFilesAlone)
{
    tavisto::test::TempDir dir;
    const std::string tape = dir.file("t.tap");
    ASSERT_EQ(tool("new " + tape + " --max-blocks 10 --max-markers 10", dir).status, 0);
    const std::string bytes = tavisto::test::readFile(tape);
    // A write-back of a new label cut off after its journal.
    tavisto::HeaderJournal j;
    // The journal names the tape size and header length it applies to, and one 64-byte page at 34,
    // the label field.
    j.tapeSize = bytes.size();
    j.headerLength = 1918;
    std::vector<std::uint8_t> label(64, 0);
    std::memcpy(label.data(), "journal", 7);
    j.pages.push_back({34, label});
    // keptCrc is taken over the current 1918 header bytes outside that page.
    j.keptCrc = tavisto::crcOutsidePages(reinterpret_cast<const std::uint8_t*>(bytes.data()), 1918, j.pages);
    const std::vector<std::uint8_t> journal = tavisto::encodeHeaderJournal(j);
    const std::string journalPath = tavisto::headerJournalPath(tape);
    tavisto::test::writeFile(journalPath, std::string(journal.begin(), journal.end()));

    // The check tells that the file's own header is the old one until an
    // open for writing applies the journal.
    const ToolRun check = tool("check " + tape, dir);
    // Status 3 marks a tape with a pending recovery rather than damage; the out text names the
    // journal's path.
    EXPECT_EQ(check.status, 3);
    EXPECT_EQ(check.out, "recoverable: header: a write-back a crash broke off waits in " + journalPath +
                             "\nrecoverable: nothing is lost; opening the tape for writing repairs it\n");
    const ToolRun info = tool("info " + tape, dir);
    EXPECT_EQ(info.status, 0);
    // info shows the label from the journal, though neither file is written.
    EXPECT_NE(info.out.find("\"autoNameLabel\":\"journal\""), std::string::npos) << info.out;
    EXPECT_TRUE(tavisto::test::readFile(tape) == bytes);
    EXPECT_EQ(tavisto::test::readFile(journalPath).size(), journal.size());
}

// The format record is what every later use of the tape sizes its buffers
// and divides by; one that makes no sense is damage wherever it is read.
TEST(Tool, AFormatThatMakesNoSenseIsDamage)
{
    tavisto::test::TempDir dir;
    const std::string tape = dir.file("t.tap");
    ASSERT_EQ(tool("new " + tape + " --max-blocks 10 --max-markers 10", dir).status, 0);
    const std::string sound = tavisto::test::readFile(tape);
    struct Case {
        std::size_t offset;  // from the start of the file (the format is at 98)
        int bytes;
        std::int64_t value;
        const char* what;
    } cases[] = {
        {98 + 8, 4, -1, "nAvgBytesPerSec"},
        {98 + 8, 4, INT_MIN, "nAvgBytesPerSec"},
        {98 + 8, 4, 176399, "nAvgBytesPerSec"},
        {98 + 2, 2, 0, "チャンネル数"},
        {98 + 2, 2, 6, "チャンネル数"},
        {98 + 12, 2, 0, "nBlockAlign"},
        {98 + 0, 2, 85, "録音形式"},
        {98 + 4, 4, 200000, "サンプリング周波数"},
        {98 + 14, 2, 24, "量子化ビット数"},
    };
    // Each case writes one little-endian field of the format record into a copy of a sound tape,
    // for example a byte rate of 176399, one short of 44100 × 4. Every reading command must then
    // fail with the damage message naming that field, and leave the file unchanged.
    for (const Case& c : cases) {
        std::string bytes = sound;
        for (int i = 0; i < c.bytes; ++i) {
            bytes[c.offset + i] = static_cast<char>((static_cast<std::uint64_t>(c.value) >> (8 * i)) & 0xFF);
        }
        tavisto::test::writeFile(tape, bytes);
        for (const char* command : {"info ", "check ", "songs ", "label "}) {
            // label needs a text argument, so one is added for it alone.
            const ToolRun r = tool(command + tape + (command[0] == 'l' ? " x" : ""), dir);
            EXPECT_EQ(r.status, 1) << command << c.what << " " << c.value;
            EXPECT_EQ(r.err.rfind("テープファイルが壊れています。", 0), 0u) << command << r.err;
            EXPECT_NE(r.err.find(c.what), std::string::npos) << command << r.err;
        }
        EXPECT_TRUE(tavisto::test::readFile(tape) == bytes) << c.what;
    }

    // A damaged Format section gives way to the built-in format.
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // This settings file gives zero channels and a byte rate of -1, so a new tape must fall back
    // to 2 channels, 176400 bytes per second and block align 4.
    std::filesystem::create_directories(dir.file("tavisto"));
    tavisto::test::writeFile(dir.file("tavisto/Tavisto.ini"),
                             "[Format]\nwFormatTag=1\nnChannels=0\nnSamplesPerSec=44100\nnAvgBytesPerSec=-1\nnBlockAlign=0\n");
    const std::string fresh = dir.file("fresh.tap");
    ASSERT_EQ(tool("new " + fresh, dir).status, 0);
    const ToolRun info = tool("info " + fresh, dir);
    EXPECT_NE(info.out.find("\"format\":{\"wFormatTag\":1,\"nChannels\":2,\"nSamplesPerSec\":44100,\"nAvgBytesPerSec\":176400,"
                            "\"nBlockAlign\":4,"),
              std::string::npos)
        << info.out;
    ::unsetenv("XDG_CONFIG_HOME");
}

// A FIFO in a tape's place (or the settings file's) would wait for a writer
// for ever; every command refuses it at once instead.
TEST(Tool, AFifoIsRefusedWithoutWaiting)
{
    tavisto::test::TempDir dir;
    const std::string fifo = dir.file("pipe.tap");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Audio commands use simulated input of silence, all under timeout 20; a command blocked on
    // the FIFO would be killed and exit with 124.
    const std::string simulated = "TAVISTO_AUDIO=simulated TAVISTO_SIM_INPUT=silence timeout 20";
    for (const char* command : {"info F", "check F", "songs F", "label F x", "marker add F --song 0", "record F --seconds 1",
                                "play F --seconds 1"}) {
        std::string args = command;
        args.replace(args.find('F'), 1, fifo);
        const ToolRun r = tavisto::test::runTool(simulated, args, dir);
        EXPECT_EQ(r.status, 1) << command << " (124: it waited)";
        EXPECT_NE(r.err.find("通常のファイルではありません"), std::string::npos) << command << ": " << r.err;
    }

    const std::string config = dir.file("config");
    std::filesystem::create_directories(config + "/tavisto");
    // With the settings file itself a FIFO, new must still finish with status 0 instead of
    // blocking on it.
    ASSERT_EQ(::mkfifo((config + "/tavisto/Tavisto.ini").c_str(), 0600), 0);
    const ToolRun r = tavisto::test::runTool("XDG_CONFIG_HOME=" + config + " timeout 20", "new " + dir.file("n.tap"), dir);
    EXPECT_EQ(r.status, 0) << r.err;
}

// Writes a header in the middle of an append run and stops there, as a kill
// after the header write-back would.
void crashDuringAppend(const std::string& path, std::size_t bytes)
{
    // The owner is a plain TapeOwner, and the tape is never closed here; the function returns
    // after the header write-back.
    tavisto::test::RecordingMessagePort port;
    tavisto::TapeOwner owner;
    tavisto::Settings settings;
    tavisto::NewTapeSettings newTape{true, 10, 10};
    tavisto::Tape tape(port, owner, settings, newTape);
    ASSERT_TRUE(tape.newTapeFile(path));
    tape.setBufferBytes(4096);
    ASSERT_TRUE(tape.beginAppend(4096, tavisto::APPEND_RECORDING));
    const std::vector<unsigned char> audio(bytes, 5);
    ASSERT_TRUE(tape.appendBytes(audio.data(), static_cast<std::int32_t>(audio.size())));
    ASSERT_TRUE(tape.writeBackHeader());
}

TEST(Tool, CheckTellsACrashItsOpenRepairsFromACutShortTape)
{
    tavisto::test::TempDir dir;
    const std::string tape = dir.file("t.tap");
    // 400000 bytes go into block 0, whose data starts at 2604, so its audio reaches byte 402604.
    crashDuringAppend(tape, 400000);
    ToolRun r = tool("check " + tape, dir);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(r.out.rfind("recoverable: ", 0), 0u) << r.out;
    // The first newline must be the one before the line saying nothing is lost, so exactly one
    // recoverable line comes before it.
    EXPECT_EQ(r.out.find("\n", 0), r.out.find("\nrecoverable: nothing is lost")) << r.out;

    // Cut short, the same tape has lost audio: damage, and no writer opens it.
    const std::string cut = dir.file("cut.tap");
    std::string bytes = tavisto::test::readFile(tape);
    // Removing 300000 bytes leaves the file ending near byte 102604, long before block 0's audio
    // ends.
    bytes.resize(bytes.size() - 300000);
    tavisto::test::writeFile(cut, bytes);
    r = tool("check " + cut, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("block 0: audio up to byte 402604 lies past the end of the file"), std::string::npos) << r.out;
    // label opens for writing, and it must refuse the short file, name its length, and leave it as
    // it was.
    r = tool("label " + cut + " x", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ファイルの長さ"), std::string::npos) << r.err;
    EXPECT_TRUE(tavisto::test::readFile(cut) == bytes);

    // Opened for writing, the crashed one is whole again.
    EXPECT_EQ(tool("label " + tape + " x", dir).status, 0);
    // The label command opened the crashed tape for writing and so repaired it; check now finds
    // nothing wrong.
    r = tool("check " + tape, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ok\n");
}

// A new tape appears whole under its name or not at all.
TEST(Tool, ANewTapeThatCannotBeWrittenLeavesNothing)
{
    // strace injects the write failures; without it the test is skipped.
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed (scripts/setup-deps)";
    }
    tavisto::test::TempDir dir;
    const std::string tape = dir.file("t.tap");
    // when=1 or when=2 makes the first or second pwrite64 fail with ENOSPC, and -f follows child
    // processes too. Each time new must exit with 1 and leave no file with .tap in its name, not
    // even a temporary one.
    for (const char* when : {"1", "2"}) {
        // LeakSanitizer cannot run under ptrace; the sanitizer build keeps the rest.
        const ToolRun r = tavisto::test::runTool(std::string("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 strace -f -o /dev/null "
                                                             "-e trace=pwrite64 -e inject=pwrite64:error=ENOSPC:when=") +
                                                     when,
                                                 "new " + tape, dir);
        EXPECT_EQ(r.status, 1) << when;
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            if (e.path().filename().string().find(".tap") != std::string::npos) {
                left.push_back(e.path().filename().string());
            }
        }
        EXPECT_TRUE(left.empty()) << when << ": " << (left.empty() ? "" : left[0]);
    }
    // The failed attempts left nothing in the way, so the same path can then be created.
    EXPECT_EQ(tool("new " + tape, dir).status, 0);
}

}  // namespace
