/*
 * Tests how a stretch of tape becomes a WAV file. The cases cover wavFileHeader's byte layout for
 * PCM and IMA ADPCM, writeWavFile copying through the export fixture's io into an output folder,
 * and OutputFile::copyFrom appending a stretch of another file. Headers are read back with small
 * little-endian helpers and, for some cases, by outside readers run through popen. The
 * writeWavFile cases cover a tape whose blocks lie out of play order, bytes still held in the
 * recording cache, zero length, cancelling, folders that refuse a file, and the 2 GiB limit.
 */
#include "edit/writeWavFile.h"
#include "edit/outputFile.h"
#include "exportFixture.h"
#include "support/tempDir.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace tavisto {
namespace {

using test::readFile;

// A little-endian 32-bit read. The top byte is cast to unsigned before shifting, because shifting
// a promoted int holding 128 or more left by 24 would overflow.
std::uint32_t u32(const std::vector<std::uint8_t>& h, std::size_t at)
{
    return h[at] | h[at + 1] << 8 | h[at + 2] << 16 | static_cast<std::uint32_t>(h[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<std::uint8_t>& h, std::size_t at)
{
    return static_cast<std::uint16_t>(h[at] | h[at + 1] << 8);
}
std::string id(const std::vector<std::uint8_t>& h, std::size_t at)
{
    return std::string(h.begin() + static_cast<long>(at), h.begin() + static_cast<long>(at + 4));
}

// Derives block align and byte rate from the arguments; for example, 2 channels of 16 bits at
// 44100 Hz give 4 and 176400. wSamplesPerBlock is filled with a marker value that the PCM header
// checks must never find.
WaveFormat pcm(std::int16_t channels, std::int16_t bits, std::int32_t rate)
{
    WaveFormat f;
    f.nChannels = channels;
    f.wBitsPerSample = bits;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<std::int16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.cbSize = 0;
    f.wSamplesPerBlock = 0x5a5a;  // must not reach a PCM file
    return f;
}

// A fixed mono IMA ADPCM format. Its cbSize of 2 is the room in the header that holds
// wSamplesPerBlock.
WaveFormat adpcm()
{
    WaveFormat f;
    f.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 22050;
    f.nAvgBytesPerSec = 11100;
    f.nBlockAlign = 512;
    f.wBitsPerSample = 4;
    f.cbSize = 2;
    f.wSamplesPerBlock = 1017;
    return f;
}

// n is the number of data bytes, size is the expected header length, fmtSize is the fmt chunk's
// body size, and fact is the sample count expected in the fact chunk.
struct HeaderCase {
    const char* what;
    WaveFormat format;
    std::uint32_t n;
    std::size_t size;
    std::uint32_t fmtSize;
    std::uint32_t fact;
};

TEST(WavFileHeader, LaysOutPcmAndAdpcmHeaders)
{
    // PCM headers take 58 bytes with an 18-byte fmt body, and ADPCM takes 60 bytes with a 20-byte
    // body. For PCM, fact is bytes divided by block align, rounded up: 4000/4 = 1000, and
    // 2147483647/4 = 536870911.75, which becomes 536870912. For ADPCM only whole 512-byte blocks
    // count, at 1017 samples each, so the 100 extra bytes add nothing.
    const HeaderCase cases[] = {
        {"8-bit mono PCM", pcm(1, 8, 11025), 1000, 58, 18, 1000},
        {"16-bit stereo PCM", pcm(2, 16, 44100), 4000, 58, 18, 1000},
        {"zero bytes", pcm(2, 16, 44100), 0, 58, 18, 0},
        {"the largest song", pcm(2, 16, 44100), 2147483647u, 58, 18, 536870912},  // 536870911.75 rounds up
        {"ADPCM, whole blocks", adpcm(), 3 * 512, 60, 20, 3 * 1017},
        {"ADPCM, a part block counts nothing", adpcm(), 3 * 512 + 100, 60, 20, 3 * 1017},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto h = wavFileHeader(c.format, c.n);
        ASSERT_EQ(h.size(), c.size);
        EXPECT_EQ(id(h, 0), "RIFF");
        // For PCM this is n + 50, since 58 − 8 = 18 + 32. For ADPCM it is n + 52, since 60 − 8 =
        // 20 + 32.
        EXPECT_EQ(u32(h, 4), c.n + c.fmtSize + 32);  // the file length minus 8
        EXPECT_EQ(id(h, 8), "WAVE");
        EXPECT_EQ(id(h, 12), "fmt ");
        EXPECT_EQ(u32(h, 16), c.fmtSize);
        EXPECT_EQ(u16(h, 20), static_cast<std::uint16_t>(c.format.wFormatTag));
        EXPECT_EQ(u16(h, 22), static_cast<std::uint16_t>(c.format.nChannels));
        EXPECT_EQ(u32(h, 24), static_cast<std::uint32_t>(c.format.nSamplesPerSec));
        EXPECT_EQ(u32(h, 28), static_cast<std::uint32_t>(c.format.nAvgBytesPerSec));
        EXPECT_EQ(u16(h, 32), static_cast<std::uint16_t>(c.format.nBlockAlign));
        EXPECT_EQ(u16(h, 34), static_cast<std::uint16_t>(c.format.wBitsPerSample));
        EXPECT_EQ(u16(h, 36), static_cast<std::uint16_t>(c.format.cbSize));
        // 12 bytes of RIFF header plus the 8-byte fmt chunk header come before the fmt body, so
        // the fact chunk begins at 20 + fmtSize.
        const std::size_t fact = 20 + c.fmtSize;
        // Only the 20-byte ADPCM fmt body carries samples-per-block, at offset 38.
        if (c.fmtSize == 20) {
            EXPECT_EQ(u16(h, 38), 1017);
        }
        EXPECT_EQ(id(h, fact), "fact");
        EXPECT_EQ(u32(h, fact + 4), 4u);
        EXPECT_EQ(u32(h, fact + 8), c.fact);
        EXPECT_EQ(id(h, fact + 12), "data");
        EXPECT_EQ(u32(h, fact + 16), c.n);
    }
}

struct WavWriter : test::ExportFixture {
    // Runs a reader other than ours over file and returns what it printed.
    static std::string run(const std::string& command)
    {
        std::string text;
        // If popen fails, run returns empty text, and the comparison against the expected output
        // then fails.
        if (std::FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[512];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) {
                text.append(buffer, n);
            }
            ::pclose(p);
        }
        return text;
    }
};

TEST_F(WavWriter, CopiesTheSongInTapeOrderWhenTheFileHoldsItInAnotherOrder)
{
    // Three songs; then the tape's second half moves in front of its first, so
    // the file's blocks lie in another order than the tape plays them.
    recordSongs({700000, 900000, 500000});
    std::int16_t before = -1, tail = -1;
    const double cut = 1000000;
    // Splitting at byte 1000000 gives tail, the block that holds everything from that point on.
    ASSERT_TRUE(tape.splitTape(cut, before, tail));
    // Moving tail to the head of the time list makes it play first, while its bytes stay where
    // they are in the file.
    ASSERT_TRUE(tape.timeList.deleteFromList(tail, port));
    ASSERT_TRUE(tape.timeList.addToListHead(tail, port));
    // The expected audio is rearranged the same way: the bytes from cut onward, then the first cut
    // bytes.
    std::vector<unsigned char> reordered(audio.begin() + static_cast<long>(cut), audio.end());
    reordered.insert(reordered.end(), audio.begin(), audio.begin() + static_cast<long>(cut));
    audio = reordered;

    const std::string file = out + "/song.wav";
    const double start = 300000, end = 1700000;  // across the seam, over several cache blocks
    ASSERT_TRUE(writeWavFile(io, start, end, file));
    EXPECT_TRUE(port.shown.empty());
    // The stretch from 300000 to 1700000 is 1400000 bytes long.
    EXPECT_EQ(wavAudio(file), songAudio(300000, 1400000));
    // 58 header bytes plus 1400000 data bytes.
    EXPECT_EQ(readFile(file).size(), 58u + 1400000u);
    EXPECT_EQ(folderNames(out), std::vector<std::string>{"song.wav"});
    EXPECT_EQ(progress.percents.back(), 100);

    // A standard reader takes it and finds the same frames.
    const std::string frames = dir.file("frames.raw");
    const std::string said = run("python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                                 "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()); "
                                 "open(sys.argv[2],'wb').write(w.readframes(w.getnframes()))\" '" +
                                 file + "' '" + frames + "'");
    // 1400000 bytes divided by 4 bytes per stereo 16-bit frame gives 350000 frames.
    EXPECT_EQ(said, "2 2 44100 350000\n");
    const std::string raw = readFile(frames);
    EXPECT_EQ(std::vector<unsigned char>(raw.begin(), raw.end()), songAudio(300000, 1400000));
}

TEST_F(WavWriter, SeesBytesStillInTheTapesCacheAndLeavesTheRecordingItsCache)
{
    ASSERT_TRUE(tape.newTapeFile(path()));
    tape.setBufferBytes(17640);
    ASSERT_TRUE(tape.beginAppend(17640, APPEND_RECORDING));
    audio = test::songBytes(200000, 3);
    ASSERT_TRUE(tape.appendBytes(audio.data(), 200000));
    // The recording goes on: nothing was finished or written back yet.
    const std::int64_t writing[] = {tape.cache.writeSlotBlock(0), tape.cache.writeSlotBlock(1)};
    ASSERT_TRUE(writeWavFile(io, 0, 200000, out + "/a.wav"));
    EXPECT_EQ(wavAudio(out + "/a.wav"), audio);
    EXPECT_EQ(tape.cache.writeSlotBlock(0), writing[0]);
    EXPECT_EQ(tape.cache.writeSlotBlock(1), writing[1]);
    // Appending more data and finishing the block afterwards shows the recording carries on:
    // 200000 + 50000 bytes.
    const auto more = test::songBytes(50000, 4);
    ASSERT_TRUE(tape.appendBytes(more.data(), 50000));
    tape.finishRecordBlock();
    EXPECT_EQ(tape.getTapeLength(), 250000);
}

TEST_F(WavWriter, WritesAnAdpcmTapeWithItsLongerHeaderAndAStandardReaderCountsItsSamples)
{
    tape.format = adpcm();
    recordSongs({512 * 40});
    const std::string file = out + "/adpcm.wav";
    ASSERT_TRUE(writeWavFile(io, 0, 512 * 40, file));
    const std::string all = readFile(file);
    ASSERT_EQ(all.size(), 60u + 512 * 40);
    // 20480 = 512 × 40, stored little-endian in the data length field at offset 56 of the 60-byte
    // header.
    EXPECT_EQ(all.substr(56, 4), std::string("\x00\x50\x00\x00", 4));  // data length 20480 at 56
    EXPECT_EQ(wavAudio(file, 60), songAudio(0, 512 * 40));
    // soxi -s prints the sample count, 40 blocks × 1017 samples, which is what the fact chunk
    // states.
    EXPECT_EQ(run("soxi -s '" + file + "' 2>/dev/null"), std::to_string(40 * 1017) + "\n");
}

TEST_F(WavWriter, ZeroBytesGiveAHeaderOnly)
{
    recordSongs({100000});
    ASSERT_TRUE(writeWavFile(io, 5000, 5000, out + "/empty.wav"));
    const std::string all = readFile(out + "/empty.wav");
    ASSERT_EQ(all.size(), 58u);
    // With an empty stretch, the data length at offset 54 of the 58-byte header is zero.
    EXPECT_EQ(all.substr(54, 4), std::string(4, '\0'));
}

TEST_F(WavWriter, CancelLeavesNoFileBehindAndAnExistingFileUntouched)
{
    recordSongs({2000000});
    test::writeFile(out + "/old.wav", "old");
    progress.cancelAtCall = 2;  // after two chunks
    // The target already exists. A cancel must leave old.wav as it was and leave no other file in
    // the folder.
    EXPECT_FALSE(writeWavFile(io, 0, 2000000, out + "/old.wav"));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "中断されました");
    EXPECT_EQ(port.shown[0].style, vbOKOnly);
    EXPECT_EQ(folderNames(out), std::vector<std::string>{"old.wav"});
    EXPECT_EQ(readFile(out + "/old.wav"), "old");
}

TEST_F(WavWriter, FolderThatTakesNoFileIsReportedWithTheSystemsReason)
{
    recordSongs({100000});
    struct Case {
        std::string folder;
        const char* reason;
    };
    // /proc/self takes no new file, but its reason text is not checked. A missing folder gives
    // ENOENT's text.
    std::vector<Case> cases = {{"/proc/self", nullptr}, {out + "/missing", "No such file or directory"}};
    ASSERT_EQ(::chmod(out.c_str(), 0555), 0);
    if (::access(out.c_str(), W_OK) != 0) {  // root writes anywhere
        cases.push_back({out, "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        port.shown.clear();
        const std::string file = c.folder + "/a.wav";
        EXPECT_FALSE(writeWavFile(io, 0, 100000, file));
        ASSERT_EQ(port.shown.size(), 1u);
        const std::string prefix = "ファイル" + file + "が開けません ";
        EXPECT_EQ(port.shown[0].text.substr(0, prefix.size()), prefix);
        if (c.reason) {
            EXPECT_EQ(port.shown[0].text.substr(prefix.size()), c.reason);
        }
    }
    ::chmod(out.c_str(), 0755);
    // None of the failed attempts left a file behind once the folder became writable again.
    EXPECT_TRUE(folderNames(out).empty());
}

TEST_F(WavWriter, TwoGigabytesAreOneByteTooMany)
{
    // One block of 2 GiB + 4 KiB of a sparse file: nothing is really recorded.
    ASSERT_TRUE(tape.newTapeFile(path()));
    // 2 GiB plus 4 KiB, placed in one block.
    const double big = 2147483648.0 + 4096;
    const int b = tape.getFreeBlockEntry();
    ASSERT_GE(b, 0);
    // The entry may still be on the free list. Taking it off first keeps it from being free and in
    // use at the same time.
    if (tape.freeList.contains(b)) {
        tape.removeFromFreeList(b);
    }
    tape.blocks[b] = {static_cast<double>(tape.dataOffset), big, big, 0};
    ASSERT_TRUE(tape.posList.addToListTail(b, port));
    ASSERT_TRUE(tape.timeList.addToListTail(b, port));
    // truncate makes the tape file long enough for the block without writing any data.
    ASSERT_EQ(::truncate(path().c_str(), static_cast<off_t>(tape.dataOffset + big)), 0);
    ASSERT_EQ(tape.getTapeLength(), big);

    // Exactly 2147483648 bytes is one byte over the limit, so the export is refused and nothing is
    // created.
    EXPECT_FALSE(writeWavFile(io, 0, 2147483648.0, out + "/big.wav"));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "作成できるWAVファイルの大きさは2Gバイトまでです。");
    EXPECT_TRUE(folderNames(out).empty());

    // One byte less is taken: its header is written and the copy starts (it
    // is cancelled after the first chunk to spare the disk).
    port.shown.clear();
    progress.cancelAtCall = 1;
    // From 1 to 2147483648 is 2147483647 bytes, the largest size accepted.
    EXPECT_FALSE(writeWavFile(io, 1, 2147483648.0, out + "/big.wav"));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "中断されました");
    EXPECT_EQ(progress.percents.size(), 2u);
    EXPECT_TRUE(folderNames(out).empty());
    // The sparse block is taken back out of both lists.
    tape.timeList.deleteFromList(b, port);
    tape.posList.deleteFromList(b, port);
}

}  // namespace
}  // namespace tavisto

namespace tavisto {
namespace {

// The kernel copies within one file system; between tmpfs and a disk it
// refuses (EXDEV) and the bytes go through a buffer. Either way the output
// holds exactly the asked stretch of the input after what was written before.
TEST(OutputFileCopy, AppendsTheStretchWithinAndAcrossFileSystems)
{
    test::TempDir disk;
    // 3 MiB plus 123 bytes, so the copy does not end on a megabyte boundary.
    std::string bytes(3 * 1048576 + 123, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        // The pattern changes with both the byte position and the 4 KiB page, so a chunk copied to
        // the wrong place shows up.
        bytes[k] = static_cast<char>(k * 7 + k / 4096);
    }
    std::vector<std::string> inputs = {disk.file("in.bin")};
    // When /dev/shm is writable, it gives a second input, usually on another file system than the
    // temp dir.
    if (::access("/dev/shm", W_OK) == 0) {
        inputs.push_back("/dev/shm/tavisto-copy-" + std::to_string(::getpid()));
    }
    for (const std::string& in : inputs) {
        SCOPED_TRACE(in);
        test::writeFile(in, bytes);
        const int fd = ::open(in.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        OutputFile out;
        ASSERT_TRUE(out.create(disk.file("out.bin")));
        ASSERT_TRUE(out.write("head", 4));
        bool inputFailed = true;
        // Copies all but 2000 bytes of the input, starting 1000 bytes in, after the 4 head bytes.
        EXPECT_TRUE(out.copyFrom(fd, 1000, bytes.size() - 2000, inputFailed));
        EXPECT_FALSE(inputFailed);
        // Past the input's end: a short copy, blamed on the input.
        EXPECT_FALSE(out.copyFrom(fd, bytes.size() - 10, 20, inputFailed));
        EXPECT_TRUE(inputFailed);
        // 4 head bytes, plus the first stretch, plus the 10 bytes the short copy got before the
        // input ran out.
        EXPECT_EQ(out.size(), 4 + bytes.size() - 2000 + 10);
        ASSERT_TRUE(out.commit());
        ::close(fd);
        EXPECT_TRUE(readFile(disk.file("out.bin")) ==
                    "head" + bytes.substr(1000, bytes.size() - 2000) + bytes.substr(bytes.size() - 10));
        // Only the /dev/shm input lies outside the temp dir, so only it needs removing by hand.
        if (in.rfind("/dev/shm/", 0) == 0) {
            ::unlink(in.c_str());
        }
    }
}

}  // namespace
}  // namespace tavisto
