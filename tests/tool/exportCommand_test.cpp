/*
 * Tests of tavisto-tool export on a three-song tape built in SetUp: which songs get written, under
 * which names and in which formats, the paths printed, --delete, refusals and their exit status,
 * MP3 from ADPCM, and the WMA rate. The fixture points XDG_CONFIG_HOME into the temporary folder,
 * and tool passes no extra environment, so every run reads settings from there. Cases within a
 * test share the out folder and run in order.
 */
#include "support/songTape.h"
#include "support/tempDir.h"
#include "support/toolRun.h"
#include "support/wavFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tavisto {
namespace {

using test::readFile;
using test::ToolRun;

class ExportCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string tapePath = dir.file("radio.tap");
    std::string out = dir.file("out");
    // Tests check that an export never creates this file, or write it themselves to set WMA
    // options.
    std::string settingsFile = dir.file("config") + "/tavisto/Tavisto.ini";

    // Three songs of 1000, 2000 and 3000 bytes named one, two, and none;
    // the second is in the play list.
    void SetUp() override
    {
        // The run tool inherits this; TearDown removes it again so other tests see the normal
        // environment.
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
        // Each entry gives the song's byte count, its name and whether it is on the play list.
        ASSERT_TRUE(test::writeSongTape(tapePath, {{1000, "one"}, {2000, "two", true}, {3000, ""}}));
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    ToolRun tool(const std::string& args) { return test::runTool("", args, dir); }
    // The paths are single-quoted for the shell that runs the tool.
    std::string exportArgs(const std::string& more) { return "export '" + tapePath + "' --to '" + out + "' " + more; }
    // A tape NAME.tap made by importing wav, as a user would make one.
    ToolRun importInto(const std::string& name, const std::string& wav)
    {
        test::writeFile(dir.file(name + ".wav"), wav);
        return tool("import '" + dir.file(name + ".tap") + "' '" + dir.file(name + ".wav") + "'");
    }
    std::string lines(std::initializer_list<const char*> names)
    {
        std::string text;
        for (const char* n : names) {
            text += out + "/" + n + "\n";
        }
        return text;
    }
};

TEST_F(ExportCommand, WritesTheChosenSongsAndPrintsTheirPaths)
{
    struct Case {
        std::string options;
        std::string printed;
    };
    // The play-list case writes two.wav again after the first case made it, so it needs
    // --overwrite always.
    const Case cases[] = {
        {"", lines({"one.wav", "two.wav", "無題001.wav"})},
        {"--songs 3,1 --add-song-no --overwrite always", lines({"001 one.wav", "003 無題001.wav"})},
        {"--songs playlist --overwrite always", lines({"two.wav"})},
        {"--format mp3 --songs 2", lines({"two.mp3"})},
        {"--format wma --songs 1,2", lines({"one.wma", "two.wma"})},
        {"--format flac --songs 2", lines({"two.flac"})},
        {"--format opus --songs 1", lines({"one.opus"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const ToolRun r = tool(exportArgs(c.options));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.printed);
    }
    const std::string two = readFile(out + "/two.wav");
    // The WAV has a 58-byte header followed by the song's 2000 bytes, each of value 2.
    ASSERT_EQ(two.size(), 58u + 2000u);
    EXPECT_EQ(two.substr(58), std::string(2000, '\2'));
    EXPECT_EQ(readFile(out + "/two.mp3").substr(0, 3), "ID3");
    EXPECT_EQ(readFile(out + "/one.wma").substr(0, 4), "\x30\x26\xB2\x75");  // the ASF header object
    const std::string flac = readFile(out + "/two.flac");
    EXPECT_EQ(flac.substr(0, 4), "fLaC");
    for (const char* comment : {"TITLE=two", "TRACKNUMBER=2", "ALBUM=radio"}) {
        EXPECT_NE(flac.find(comment), std::string::npos) << comment;
    }
    EXPECT_EQ(readFile(out + "/one.opus").substr(28, 8), "OpusHead");  // behind the first Ogg page header
    // The unnamed song kept the name its file got; the settings file was not written.
    EXPECT_NE(tool("songs '" + tapePath + "'").out.find("無題001"), std::string::npos);
    struct stat st {};
    // stat fails because nothing created the settings file.
    EXPECT_NE(::stat(settingsFile.c_str(), &st), 0);
}

TEST_F(ExportCommand, AskAnswersNoAndDeleteEmptiesTheTape)
{
    // A file already named one.wav makes the default ask mode decline, so song one is skipped.
    test::writeFile(out + "/one.wav", "mine");
    ToolRun r = tool(exportArgs("--delete"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, lines({"two.wav", "無題001.wav"}));
    EXPECT_NE(r.err.find("は既に存在します。上書きしていいですか？"), std::string::npos);
    EXPECT_EQ(readFile(out + "/one.wav"), "mine");
    // The skipped song stays on the tape; the written ones left it.
    r = tool("songs '" + tapePath + "'");
    // The skipped song is the only one left on the tape, so it is renumbered as 001.
    EXPECT_EQ(r.out.substr(0, 4), "001\t");
    EXPECT_NE(r.out.find("one"), std::string::npos);
    EXPECT_EQ(r.out.find("two"), std::string::npos);
}

TEST_F(ExportCommand, RefusalsGoToStderrWithStatusOne)
{
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    // Status 1 is for a refusal of valid arguments, and 2 is for a usage error such as an unknown
    // format or a missing --to.
    const Case cases[] = {
        {"export '" + tapePath + "' --to '" + out + "/none'", 1, "指定されたフォルダ " + out + "/none が存在しません"},
        {exportArgs("--songs 9"), 1, "tavisto-tool: there is no song 9"},
        {exportArgs("--format ogg"), 2, "usage: tavisto-tool export"},
        {"export '" + tapePath + "'", 2, "usage: tavisto-tool export"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // rmdir only succeeds on an empty folder.
    EXPECT_EQ(::rmdir(out.c_str()), 0);  // nothing was written
}

// MP3 is made from PCM only; an ADPCM tape is told why in words.
TEST_F(ExportCommand, AnAdpcmTapeIsNotMadeIntoMp3AndTheMessageSaysWhy)
{
    using namespace test;
    // Two silent IMA ADPCM blocks of 505 samples at 8 kHz.
    const std::string adpcm = riff(
        chunk("fmt ", le16(17) + le16(1) + le32(8000) + le32(4055) + le16(256) + le16(4) + le16(2) + le16(505)) +
        chunk("data", std::string(512, '\0')));
    ASSERT_EQ(importInto("adpcm", adpcm).status, 0);
    const ToolRun r = tool("export '" + dir.file("adpcm.tap") + "' --to '" + out + "' --format mp3");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("MP3ファイルは、PCM形式で録音したテープからだけ作れます。"), std::string::npos) << r.err;
    // The message is given in words, without the encoder's internal call names.
    EXPECT_EQ(r.err.find("InitEncoder"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The smallest WMA choice on a tape below 16 kHz is written at 8 kHz: a
// higher rate would only make the file bigger.
TEST_F(ExportCommand, WmaNeverRaisesTheTapesRate)
{
    // Without ffprobe there is no way to read the written file's rate.
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs ffprobe to read the WMA file's rate";
    }
    using namespace test;
    ASSERT_EQ(importInto("low", pcmWav(soundAndSilence({{true, 1}}, 1, 8000), 1, 8000)).status, 0);
    std::filesystem::create_directories(dir.file("config/tavisto"));
    // A low WMA bit rate is chosen through the settings file the tool reads.
    writeFile(settingsFile, "[General]\nWMABitRate=20\n");
    const ToolRun r = tool("export '" + dir.file("low.tap") + "' --to '" + out + "' --format wma");
    ASSERT_EQ(r.status, 0) << r.err;
    // The unnamed song takes its name from the imported file, low.
    ASSERT_EQ(r.out, out + "/low001.wma\n");
    std::string rate;
    // ffprobe prints one sample rate per stream, and its stdout is collected through popen.
    if (std::FILE* p = ::popen(("ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 '" + out +
                                "/low001.wma'").c_str(), "r")) {
        char buffer[64] = {};
        while (std::fgets(buffer, sizeof buffer, p)) {
            rate += buffer;
        }
        ::pclose(p);
    }
    EXPECT_EQ(rate, "8000\n");
}

}  // namespace
}  // namespace tavisto
