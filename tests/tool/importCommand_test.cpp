// tavisto-tool import and names: a WAV split into songs exactly where a
// recording of the same sound through the simulated device is split, the
// songs it prints, refusals, and names from a text file.
#include "base/ansiText.h"
#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "support/tempDir.h"
#include "support/toolRun.h"
#include "support/wavFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tavisto {
namespace {

using namespace test;

constexpr int rate = 8000;

class ImportCommand : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override
    {
        writeToolSettings(dir);
    }
    std::string env(const std::string& input = "silence") const
    {
        return "XDG_CONFIG_HOME=" + dir.file("config") + " TAVISTO_AUDIO=simulated TAVISTO_SIM_INPUT=" + input;
    }
    ToolRun run(const std::string& args, const std::string& input = "silence")
    {
        return runTool(env(input), args, dir);
    }
    // The tape's audio in tape order.
    std::string tapeAudio(const std::string& path)
    {
        RecordingMessagePort port;
        TapeOwner owner;
        Settings settings;
        NewTapeSettings newTape;
        Tape tape(port, owner, settings, newTape);
        tape.setBufferBytes(8192);
        EXPECT_TRUE(tape.openTapeFile(path, false));
        std::string out(static_cast<std::size_t>(tape.getTapeLength()), '\0');
        TapeLocation c = tape.tapePosToBlock(0);
        EXPECT_EQ(tape.readFromFile(c, out.data(), static_cast<std::int32_t>(out.size())),
                  static_cast<std::int32_t>(out.size()));
        tape.closeTapeFile();
        return out;
    }
    // The song starts (bytes) of the songs list and the tape's audio, from `info`.
    std::vector<double> songStarts(const std::string& tape)
    {
        const std::string info = run("info " + tape).out;
        std::vector<double> starts;
        for (std::size_t at = info.find("\"kind\":0"); at != std::string::npos; at = info.find("\"kind\":0", at + 1)) {
            const std::size_t pos = info.find("\"pos\":", at);
            starts.push_back(std::stod(info.substr(pos + 6)));
        }
        return starts;
    }
};

// Songs of 5 to 40 s with short pauses inside them and 3 to 6 s pauses between.
std::string concert(double seconds)
{
    std::vector<std::pair<bool, double>> parts;
    std::uint32_t lcg = 2024;
    const auto next = [&](int n) {
        lcg = lcg * 1103515245u + 12345u;
        return static_cast<int>((lcg >> 16) % static_cast<std::uint32_t>(n));
    };
    for (double t = 0; t < seconds;) {
        const double song = 5 + next(35);
        parts.push_back({true, song / 2});
        parts.push_back({false, 0.3 + next(10) / 10.0});
        parts.push_back({true, song / 2});
        const double pause = 3 + next(30) / 10.0;
        parts.push_back({false, pause});
        t += song + pause + 1;
    }
    return soundAndSilence(parts, 1, rate);
}

TEST_F(ImportCommand, ImportedSplitsEqualRecordedSplits)
{
    // Whole seconds: the recording ends with the input on a tick of the sound clock.
    std::string samples = concert(600);
    samples.resize(samples.size() / (2 * rate) * (2 * rate));
    const std::string wav = dir.file("concert.wav");
    writeFile(wav, pcmWav(samples, 1, rate));

    const ToolRun recorded = run("record " + dir.file("recorded.tap"), wav);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const ToolRun imported = run("import " + dir.file("imported.tap") + " " + wav);
    ASSERT_EQ(imported.status, 0) << imported.err;

    const std::vector<double> starts = songStarts(dir.file("recorded.tap"));
    ASSERT_GT(starts.size(), 10u);
    EXPECT_EQ(songStarts(dir.file("imported.tap")), starts);
    EXPECT_EQ(run("check " + dir.file("imported.tap")).out, "ok\n");
    // The same audio, the file's own samples.
    const std::string recordedAudio = tapeAudio(dir.file("recorded.tap"));
    EXPECT_EQ(recordedAudio.size(), samples.size());
    EXPECT_TRUE(recordedAudio == samples);
    EXPECT_TRUE(tapeAudio(dir.file("imported.tap")) == samples);
}

TEST_F(ImportCommand, PrintsTheSongsMadeAndRefusesWithTheTapeUnchanged)
{
    const std::string a = dir.file("Live.WAV");
    writeFile(a, pcmWav(soundAndSilence({{true, 3}, {false, 4}, {true, 3}}, 1, rate), 1, rate));
    const std::string b = dir.file("encore.wav");
    writeFile(b, pcmWav(soundAndSilence({{true, 2}}, 1, rate), 1, rate));
    const std::string tape = dir.file("t.tap");

    ToolRun r = run("import " + tape + " " + a + " " + b);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "001   Live001\n002   Live002\n003   encore001\n");
    const std::string songs = run("songs " + tape).out;

    writeFile(dir.file("cd.wav"), pcmWav(std::string(4000, 'x'), 2, 44100));
    r = run("import " + tape + " " + b + " " + dir.file("cd.wav"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("テープファイルの録音フォーマットと違うので読みこめません"), std::string::npos) << r.err;
    r = run("import " + tape + " " + dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
    EXPECT_EQ(run("songs " + tape).out, songs);

    EXPECT_EQ(run("import " + tape + " " + b + " --at 9").status, 1);
    EXPECT_EQ(run("import " + tape).status, 2);

    // Before song 2, with the songs behind it renumbered.
    r = run("import " + tape + " " + b + " --at 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "002   encore001\n");
    const std::string placed = run("songs " + tape).out;
    EXPECT_NE(placed.find("001\tLive001\t"), std::string::npos) << placed;
    EXPECT_NE(placed.find("002\tencore001\t"), std::string::npos) << placed;
    EXPECT_NE(placed.find("003\tLive002\t"), std::string::npos) << placed;
    EXPECT_EQ(run("check " + tape).out, "ok\n");
}

bool haveProgram(const char* name)
{
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The body of a WAV file's data chunk, walking the chunks as they lie.
std::string dataChunkOf(const std::string& wav)
{
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        const auto size = static_cast<std::size_t>(static_cast<unsigned char>(wav[at + 4]) |
                                                   static_cast<unsigned char>(wav[at + 5]) << 8 |
                                                   static_cast<unsigned char>(wav[at + 6]) << 16 |
                                                   static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 7])) << 24);
        if (wav.compare(at, 4, "data") == 0) {
            return wav.substr(at + 8, size);
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// Files written by sox and ffmpeg as a user has them: each goes into a new
// tape with its own bytes, or is refused with a message that names the cause.
TEST_F(ImportCommand, FilesOtherProgramsWriteImportWithTheirOwnBytes)
{
    if (!haveProgram("sox") || !haveProgram("ffmpeg")) {
        GTEST_SKIP() << "needs sox and ffmpeg";
    }
    struct Case {
        std::string made;     // the command that writes the file, into $OUT
        std::string refusal;  // "" when it imports
    };
    std::vector<Case> cases;
    // sox rounds the byte rate of IMA ADPCM where a tape truncates.
    for (const int r : {8000, 11025, 16000, 22050, 32000, 44100}) {
        for (const int c : {1, 2}) {
            cases.push_back({"sox -n -r " + std::to_string(r) + " -c " + std::to_string(c) +
                                 " -e ima-adpcm \"$OUT\" synth 0.5 sine 440 vol 0.5",
                             ""});
        }
    }
    // A tape at 48 kHz has blocks of 4089 samples, sox writes 505.
    cases.push_back({"sox -n -r 48000 -c 1 -e ima-adpcm \"$OUT\" synth 0.5 sine 440 vol 0.5",
                     "nBlockAlign = 256（テープでは 2048）"});
    // ffmpeg keeps room for an RF64 header in a JUNK chunk before "fmt ".
    cases.push_back({"ffmpeg -nostdin -loglevel error -f lavfi -i sine=d=0.5 -rf64 auto -y \"$OUT\"", ""});
    cases.push_back({"ffmpeg -nostdin -loglevel error -f lavfi -i sine=d=0.5 -write_peak on -y \"$OUT\"", ""});
    cases.push_back({"ffmpeg -nostdin -loglevel error -f lavfi -i sine=d=0.5 -rf64 always -y \"$OUT\"",
                     "RF64形式のWAVファイルは読みこめません。"});

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.made);
        const std::string wav = dir.file("made" + std::to_string(i) + ".wav");
        ASSERT_EQ(std::system(("OUT='" + wav + "'; " + c.made + " 2>/dev/null").c_str()), 0);
        const std::string tape = dir.file("t" + std::to_string(i) + ".tap");
        const ToolRun r = run("import " + tape + " " + wav);
        if (!c.refusal.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string data = dataChunkOf(readFile(wav));
        ASSERT_FALSE(data.empty());
        EXPECT_TRUE(tapeAudio(tape) == data);
        EXPECT_EQ(run("check " + tape).out, "ok\n");
    }
}

TEST_F(ImportCommand, NamesComeFromATextFileInEitherEncoding)
{
    const std::string a = dir.file("a.wav");
    writeFile(a, pcmWav(soundAndSilence({{true, 2}, {false, 4}, {true, 2}, {false, 4}, {true, 2}}, 1, rate), 1, rate));
    const std::string tape = dir.file("t.tap");
    ASSERT_EQ(run("import " + tape + " " + a).status, 0);

    writeFile(dir.file("names.txt"), toAnsi("序曲\r\n第一楽章\r\n"));
    const ToolRun r = run("names " + tape + " " + dir.file("names.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
    const std::string songs = run("songs " + tape).out;
    EXPECT_NE(songs.find("001\t序曲\t"), std::string::npos) << songs;
    EXPECT_NE(songs.find("002\t第一楽章\t"), std::string::npos) << songs;
    EXPECT_NE(songs.find("003\ta003\t"), std::string::npos) << songs;
    EXPECT_EQ(run("names " + tape + " " + dir.file("none.txt")).status, 1);
}

// The bytes of text as UTF-16 with its BOM; the text holds BMP characters only.
std::string utf16(const std::u16string& text, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// A names file gives as many lines as there are songs, in the encoding its
// BOM says, else UTF-8, else CP932; lines beyond the songs are not read, so
// they cannot change how the others decode.
TEST_F(ImportCommand, NamesFilesInEveryEncodingNameTheSongs)
{
    const std::string a = dir.file("a.wav");
    writeFile(a, pcmWav(soundAndSilence({{true, 2}, {false, 4}, {true, 2}, {false, 4}, {true, 2}}, 1, rate), 1, rate));
    const std::string tape = dir.file("t.tap");
    ASSERT_EQ(run("import " + tape + " " + a).status, 0);

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-16LE", utf16(u"序曲\r\n第一楽章\r\n終曲\r\n", false)},
        {"UTF-16BE without a last break", utf16(u"序曲\n第一楽章\n終曲", true)},
        {"UTF-8 with a BOM", "\xEF\xBB\xBF序曲\r\n第一楽章\r\n終曲\r\n"},
        {"CP932", toAnsi("序曲\r第一楽章\r終曲\r")},
        {"UTF-8 followed by lines of CP932", "序曲\n第一楽章\n終曲\n" + toAnsi("アンコール\n") + std::string(100000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("reset.txt"), "x\ny\nz\n");
        ASSERT_EQ(run("names " + tape + " " + dir.file("reset.txt")).status, 0);
        writeFile(dir.file("names.txt"), c.bytes);
        const ToolRun r = run("names " + tape + " " + dir.file("names.txt"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "3\n");
        const std::string songs = run("songs " + tape).out;
        EXPECT_NE(songs.find("001\t序曲\t"), std::string::npos) << songs;
        EXPECT_NE(songs.find("002\t第一楽章\t"), std::string::npos) << songs;
        EXPECT_NE(songs.find("003\t終曲\t"), std::string::npos) << songs;
    }

    // A line far longer than a name is cut inside a character; it still reads
    // as UTF-8, and the name keeps what a tape holds (80 bytes of CP932).
    std::string longLine;
    for (int i = 0; i < 2000; ++i) {
        longLine += "あ";
    }
    writeFile(dir.file("names.txt"), "序曲\n" + longLine + "\n終曲\n");
    ASSERT_EQ(run("names " + tape + " " + dir.file("names.txt")).status, 0);
    const std::string songs = run("songs " + tape).out;
    EXPECT_NE(songs.find("002\t" + longLine.substr(0, 40 * 3) + "\t"), std::string::npos) << songs;
}

// Control characters in names, from a file name, a names file or a name
// given on the command line, are blanks on the tape: the song list keeps one
// row of four columns per song, exported files have plain names, and nothing
// reaches the terminal that could drive it. A tape written elsewhere with
// such bytes prints them as blanks too.
TEST_F(ImportCommand, ControlCharactersInNamesNeverLeaveTheTapeRaw)
{
    const std::string wav = dir.file("a\nb\x1b.wav");
    writeFile(wav, pcmWav(soundAndSilence({{true, 2}, {false, 4}, {true, 2}}, 1, rate), 1, rate));
    const std::string tape = dir.file("t.tap");
    ToolRun r = run("import " + tape + " '" + wav + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "001   a b 001\n002   a b 002\n");

    writeFile(dir.file("names.txt"), "\x1b[31mRed\x07\r\nTab\there\r\n");
    ASSERT_EQ(run("names " + tape + " " + dir.file("names.txt")).status, 0);
    ASSERT_EQ(run("marker add " + tape + " --song 48000 --name \"$(printf 'x\\033]0;y\\007z')\"").status, 0);

    // A name stored by another program, control bytes and all.
    {
        RecordingMessagePort port;
        TapeOwner owner;
        Settings settings;
        NewTapeSettings newTape;
        Tape t(port, owner, settings, newTape);
        ASSERT_TRUE(t.openTapeFile(tape, false));
        const char raw[] = "q\x1b[2J\x07\x7f\x01r";
        std::memcpy(t.markers[0].comment.data(), raw, sizeof raw);
        t.headerIsModified = true;
        t.closeTapeFile();
    }

    const std::string songs = run("songs " + tape).out;
    const std::vector<std::string> expected = {"q [2J   r", "x ]0;y z", "Tab here"};
    std::size_t lines = 0;
    for (std::size_t at = 0; at < songs.size(); ++lines) {
        const std::size_t end = songs.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << songs;
        const std::string line = songs.substr(at, end - at);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
        for (const char c : line) {
            EXPECT_TRUE(c == '\t' || static_cast<unsigned char>(c) >= 0x20) << line;
        }
        if (lines < expected.size()) {
            EXPECT_EQ(line.substr(4, line.find('\t', 4) - 4), expected[lines]);
        }
        at = end + 2;
    }
    EXPECT_EQ(lines, 3u);

    const std::string out = dir.file("out");
    ::mkdir(out.c_str(), 0700);
    r = run("export " + tape + " --to " + out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + "/q [2J   r.wav\n" + out + "/x ]0;y z.wav\n" + out + "/Tab here.wav\n");
}

}  // namespace
}  // namespace tavisto
