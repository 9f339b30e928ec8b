// The WAV header reader on files as recorders, editors and stream writers
// leave them, and on the ways a header can be broken.
#include "edit/wavHeader.h"

#include "edit/writeWavFile.h"
#include "engine/waveFormatChoice.h"

#include "support/tempDir.h"
#include "support/wavFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tavisto {
namespace {

using namespace test;

// Outcome of one header read: whether it succeeded, the parsed header, and the message given on
// refusal.
struct Read {
    bool ok = false;
    WavHeader header;
    std::string message;
};

// Writes the bytes to a file and hands readWavHeader an open descriptor together with the byte
// count as the file size.
Read readBytes(const TempDir& dir, const std::string& bytes)
{
    const std::string path = dir.file("in.wav");
    writeFile(path, bytes);
    Read r;
    const int fd = ::open(path.c_str(), O_RDONLY);
    r.ok = readWavHeader(fd, bytes.size(), r.header, r.message);
    ::close(fd);
    return r;
}

// Four frames of stereo 16-bit audio are 4 × 2 × 2 = 16 bytes.
const std::string frames4 = std::string(16, '\x01');  // four stereo 16-bit frames

// The layout the WAV export writes: an 18-byte record whose last two bytes
// "fact" overwrites, a fact chunk, then the data.
std::string exportWriterLayout(const std::string& samples)
{
    // The fmt chunk is 8 + 18 = 26 bytes and the fact chunk 8 + 4 = 12. Adding the 12-byte RIFF
    // header and the data chunk's 8-byte header puts the audio at 12 + 26 + 12 + 8 = 58.
    return riff(chunk("fmt ", pcmFmt(2, 44100, 16) + le16(0)) +
                chunk("fact", le32(static_cast<std::uint32_t>(samples.size() / 4))) + chunk("data", samples));
}

// One header the reader must accept, with the data offset, the data length and the truncated flag
// it must report.
struct Accepted {
    const char* what;
    std::string bytes;
    std::uint64_t dataOffset;
    std::uint64_t dataLength;
    bool truncated;
};

TEST(WavHeader, ReadsTheLayoutsOtherProgramsWrite)
{
    TempDir dir;
    const std::string fmt = chunk("fmt ", pcmFmt(2, 44100, 16));
    // Offsets are worked from a 12-byte RIFF header, a 24-byte fmt chunk and an 8-byte data
    // header, which give 44. An 8-byte LIST body adds 16 to give 60; a 5-byte body is padded to 6
    // and adds 14 to give 58. A 28-byte JUNK chunk gives 80, and a 3-byte bext chunk padded to 4
    // gives 56.
    const std::vector<Accepted> cases = {
        {"16-byte fmt, data", pcmWav(frames4), 44, 16, false},
        {"a LIST chunk before data", riff(fmt + chunk("LIST", "INFOabcd") + chunk("data", frames4)), 60, 16, false},
        {"an odd chunk is padded to a word", riff(fmt + chunk("LIST", "INFOa") + chunk("data", frames4)), 58, 16, false},
        {"18-byte fmt with cbSize", riff(chunk("fmt ", pcmFmt(2, 44100, 16) + le16(0)) + chunk("data", frames4)), 46,
         16, false},
        {"the export writer's fact chunk", exportWriterLayout(frames4), 58, 16, false},
        {"extensible PCM", riff(chunk("fmt ", extensibleFmt(2, 44100, 16, 16)) + chunk("data", frames4)), 68, 16,
         false},
        {"data claims more than the file holds",
         riff(fmt + chunk("data", frames4).replace(4, 4, le32(1000))), 44, 16, true},
        {"a cut-off frame at the end", riff(fmt + "data" + le32(1000) + frames4 + "\x01\x02\x03"), 44, 16, true},
        {"a stream writer's zero sizes", riff(fmt + "data" + le32(0) + frames4, 0), 44, 16, true},
        {"a stream writer's all-ones sizes", riff(fmt + "data" + le32(0xFFFFFFFF) + frames4, 0xFFFFFFFF), 44, 16,
         true},
        {"data holding half a frame more", riff(fmt + chunk("data", frames4 + "\x01\x01")), 44, 16, false},
        // ffmpeg's -rf64 auto and -write_peak put JUNK first, broadcast WAVs bext.
        {"a JUNK chunk before fmt", riff(chunk("JUNK", std::string(28, '\0')) + fmt + chunk("data", frames4)), 80, 16,
         false},
        {"an odd bext chunk before fmt", riff(chunk("bext", "abc") + fmt + chunk("data", frames4)), 56, 16, false},
    };
    // Every accepted layout must come out as the same 2-channel 44.1 kHz PCM format, with 4-byte
    // frames and the extra fields zeroed.
    for (const Accepted& c : cases) {
        const Read r = readBytes(dir, c.bytes);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.message;
        EXPECT_EQ(r.header.dataOffset, c.dataOffset) << c.what;
        EXPECT_EQ(r.header.dataLength, c.dataLength) << c.what;
        EXPECT_EQ(r.header.truncated, c.truncated) << c.what;
        EXPECT_EQ(r.header.format.wFormatTag, WAVE_FORMAT_PCM) << c.what;
        EXPECT_EQ(r.header.format.nChannels, 2) << c.what;
        EXPECT_EQ(r.header.format.nSamplesPerSec, 44100) << c.what;
        EXPECT_EQ(r.header.format.nBlockAlign, 4) << c.what;
        EXPECT_EQ(r.header.format.cbSize, 0) << c.what;
        EXPECT_EQ(r.header.format.wSamplesPerBlock, 0) << c.what;
    }
}

TEST(WavHeader, ImaAdpcmKeepsItsBlockSize)
{
    TempDir dir;
    // The fields in order are tag 17, one channel, 44100 Hz, the byte rate, a block size of 256, 4
    // bits, a cbSize of 2 and 505 samples per block.
    const std::string fmt = le16(17) + le16(1) + le32(44100) + le32(22355) + le16(256) + le16(4) + le16(2) + le16(505);
    const Read r = readBytes(dir, riff(chunk("fmt ", fmt) + chunk("fact", le32(505)) + chunk("data", std::string(512, 'x'))));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.header.format.wFormatTag, WAVE_FORMAT_IMA_ADPCM);
    EXPECT_EQ(r.header.format.wSamplesPerBlock, 505);
    EXPECT_EQ(r.header.format.cbSize, 2);
    // The 512 data bytes are two whole 256-byte blocks.
    EXPECT_EQ(r.header.dataLength, 512u);
}

// sox rounds nAvgBytesPerSec of IMA ADPCM (22356) where a tape truncates
// (22355); the field only informs, so the file reads as the tape's format.
TEST(WavHeader, ImaAdpcmTakesTheTapesRoundingOfTheByteRate)
{
    TempDir dir;
    // 44100 × 256 / 505 is about 22355.6, which truncates to 22355 and rounds to 22356. A value as
    // far off as 22300 is still accepted and replaced, while 30000 is refused below.
    for (const std::uint32_t avg : {22355u, 22356u, 22300u}) {
        const std::string fmt = le16(17) + le16(1) + le32(44100) + le32(avg) + le16(256) + le16(4) + le16(2) + le16(505);
        const Read r = readBytes(dir, riff(chunk("fmt ", fmt) + chunk("data", std::string(512, 'x'))));
        ASSERT_TRUE(r.ok) << avg << ": " << r.message;
        EXPECT_EQ(r.header.format.nAvgBytesPerSec, 22355) << avg;
    }
}

struct Refused {
    const char* what;
    std::string bytes;
    std::string message;
};

TEST(WavHeader, RefusesWhatItCannotReadWithItsMessage)
{
    TempDir dir;
    const std::string fmt = chunk("fmt ", pcmFmt(2, 44100, 16));
    // Cutting the record to its first 16 bytes leaves IMA ADPCM without its cbSize and
    // samples-per-block fields.
    const std::string adpcm16 = le16(17) + le16(1) + le32(44100) + le32(22355) + le16(256) + le16(4) + le16(2) + le16(505);
    // A LIST chunk whose size runs past the end: the position after it is named.
    const std::string longList = riff(fmt + "LIST" + le32(100) + "INFO");
    // The named positions work out as follows. The long LIST chunk starts at 12 + 24 = 36, and its
    // 8-byte header plus the claimed 100 bytes give 144. Without a data chunk the walk ends after
    // the 16-byte LIST chunk at 52. The cut file's fmt chunk claims to end at 36.
    const std::vector<Refused> cases = {
        {"an empty file", "", "WAVファイルではありません。（エラー1）"},
        {"text", "hello, this is not a sound file at all", "WAVファイルではありません。（エラー1）"},
        {"RIFF of another kind", "RIFF" + le32(4) + "AVI " + fmt, "WAVファイルではありません。（エラー2）"},
        {"data before fmt", riff(chunk("data", frames4) + fmt), "正しいWAVファイルではありません。（エラー3）"},
        {"a chunk before fmt running past the end", riff(chunk("JUNK", "xxxx").replace(4, 4, le32(100)) + fmt),
         "正しいWAVファイルではありません。（エラー3）"},
        {"RF64", "RF64" + le32(0xFFFFFFFF) + "WAVE" + chunk("ds64", std::string(28, '\0')) + fmt +
                     chunk("data", frames4).replace(4, 4, le32(0xFFFFFFFF)) + frames4,
         "RF64形式のWAVファイルは読みこめません。"},
        {"IMA ADPCM with a 16-byte record", riff(chunk("fmt ", adpcm16.substr(0, 16)) + chunk("data", frames4)),
         "正しいWAVファイルではありません。（エラー4） wavFormatSize = 16"},
        {"PCM with a 20-byte record", riff(chunk("fmt ", pcmFmt(2, 44100, 16) + le32(0)) + chunk("data", frames4)),
         "正しいWAVファイルではありません。（エラー5）waveFormatSize = 20"},
        {"floating point", riff(chunk("fmt ", pcmFmt(2, 44100, 32, 3)) + chunk("data", frames4)),
         "このWAVファイルはサポートされていません。wFormatTag = 3"},
        {"extensible floating point", riff(chunk("fmt ", extensibleFmt(2, 44100, 32, 32, 3)) + chunk("data", frames4)),
         "このWAVファイルはサポートされていません。wFormatTag = 65534"},
        {"24-bit PCM", riff(chunk("fmt ", pcmFmt(2, 44100, 24)) + chunk("data", frames4)),
         "このWAVファイルはサポートされていません。nChannels = 2 nSamplesPerSec = 44100 wBitsPerSample = 24"},
        {"six channels", riff(chunk("fmt ", pcmFmt(6, 48000, 16)) + chunk("data", frames4)),
         "このWAVファイルはサポートされていません。nChannels = 6 nSamplesPerSec = 48000 wBitsPerSample = 16"},
        // Rates a tape cannot hold (it would not open again).
        {"96 kHz", riff(chunk("fmt ", pcmFmt(2, 96000, 16)) + chunk("data", frames4)),
         "このWAVファイルはサポートされていません。nChannels = 2 nSamplesPerSec = 96000 wBitsPerSample = 16"},
        {"4 kHz", riff(chunk("fmt ", pcmFmt(1, 4000, 16)) + chunk("data", frames4)),
         "このWAVファイルはサポートされていません。nChannels = 1 nSamplesPerSec = 4000 wBitsPerSample = 16"},
        // Channels, rate and sample size a tape holds: the field that differs is named.
        {"IMA ADPCM at 48 kHz in 505-sample blocks",
         riff(chunk("fmt ", le16(17) + le16(1) + le32(48000) + le32(24332) + le16(256) + le16(4) + le16(2) + le16(505)) +
              chunk("data", std::string(512, 'x'))),
         "このWAVファイルはサポートされていません。nBlockAlign = 256（テープでは 2048）"},
        {"IMA ADPCM whose byte rate is far off",
         riff(chunk("fmt ", le16(17) + le16(1) + le32(44100) + le32(30000) + le16(256) + le16(4) + le16(2) + le16(505)) +
              chunk("data", std::string(512, 'x'))),
         "このWAVファイルはサポートされていません。nAvgBytesPerSec = 30000（テープでは 22355）"},
        {"PCM with a wrong block size", riff(chunk("fmt ", pcmFmt(2, 44100, 16).replace(12, 2, le16(6))) + chunk("data", frames4)),
         "このWAVファイルはサポートされていません。nBlockAlign = 6（テープでは 4）"},
        {"a chunk size past the end", longList, "正しいWAVファイルではありません。（エラー6）t2=144"},
        {"no data chunk", riff(fmt + chunk("LIST", "INFOabcd")), "正しいWAVファイルではありません。（エラー6）t2=52"},
        {"cut inside the fmt record", riff(fmt).substr(0, 30), "正しいWAVファイルではありません。（エラー6）t2=36"},
        {"an empty data chunk", pcmWav(""), "このWAVファイルには音声が入っていません。"},
        {"less than one frame", riff(fmt + "data" + le32(100) + "\x01\x02"), "このWAVファイルには音声が入っていません。"},
    };
    // Each refusal must give exactly its message, which is how a user learns why the file was
    // refused.
    for (const Refused& c : cases) {
        const Read r = readBytes(dir, c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
}

// What the WAV export writes reads back as the tape's own format and audio.
TEST(WavHeader, ReadsWhatTheExportWriterWrites)
{
    TempDir dir;
    const struct {
        std::int16_t tag, channels, bits;
        std::int32_t rate;
        std::uint32_t bytes;
    } cases[] = {
        {WAVE_FORMAT_PCM, 2, 16, 44100, 4000}, {WAVE_FORMAT_PCM, 1, 8, 11025, 999},
        {WAVE_FORMAT_IMA_ADPCM, 1, 4, 44100, 2560}, {WAVE_FORMAT_IMA_ADPCM, 2, 4, 48000, 8192},
    };
    for (const auto& c : cases) {
        WaveFormat f;
        // Builds the tape's own format for each case, and the export writer then writes its header
        // for that many data bytes.
        setWaveFormat(f, c.rate, c.channels, c.bits, c.tag);
        const std::vector<std::uint8_t> head = wavFileHeader(f, c.bytes);
        const Read r = readBytes(dir, std::string(head.begin(), head.end()) + std::string(c.bytes, '\x55'));
        ASSERT_TRUE(r.ok) << c.tag << " " << c.rate << ": " << r.message;
        EXPECT_TRUE(sameRecordingFormat(r.header.format, f)) << c.tag << " " << c.rate;
        EXPECT_EQ(r.header.dataOffset, head.size());
        // The data length is rounded down to whole blocks. For example, 999 bytes of 8-bit mono
        // stay 999, and 4000 bytes of 16-bit stereo are 1000 whole 4-byte frames.
        EXPECT_EQ(r.header.dataLength, c.bytes / static_cast<std::uint32_t>(f.nBlockAlign) * static_cast<std::uint32_t>(f.nBlockAlign));
        EXPECT_FALSE(r.header.truncated);
    }
}

// Format comparison ignores cbSize, and for PCM it ignores samples per block, but it compares the
// rate.
TEST(WavHeader, FormatsCompareByWhatShapesTheBytes)
{
    WaveFormat a;
    WaveFormat b = a;
    b.cbSize = 22;
    EXPECT_TRUE(sameRecordingFormat(a, b));
    b.wSamplesPerBlock = 505;  // not used by PCM
    EXPECT_TRUE(sameRecordingFormat(a, b));
    b = a;
    b.nSamplesPerSec = 48000;
    b.nAvgBytesPerSec = 192000;
    EXPECT_FALSE(sameRecordingFormat(a, b));
    // Copying b into a after both tags are set makes a and b 48 kHz IMA ADPCM formats that differ
    // only in samples per block, and that field does count for ADPCM.
    a.wFormatTag = b.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    a = b;
    b.wSamplesPerBlock = 1017;
    EXPECT_FALSE(sameRecordingFormat(a, b));
}

}  // namespace
}  // namespace tavisto
