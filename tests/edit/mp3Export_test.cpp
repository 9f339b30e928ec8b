/*
 * Tests that export a whole tape with writeMP3File and then check the file by decoding or reading
 * it back: its length, channels, bit rate, tags, byte layout, what a cancel does and what each
 * failure does. Each test records audio on a new tape through the fixture and then calls
 * exportAll. exportAll builds an ExportIo from the fixture's tape, port, speech and encoder
 * options and writes Song.mp3 in the fixture's folder. Afterwards it copies the encoder options
 * back, because the writer may change the bit rate.
 */
#include "edit/mp3Export.h"

#include "decodedAudio.h"
#include "encodeFixture.h"

#include "base/lib.h"

#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace tavisto::test {
namespace {

// The MP3 export fixture keeps the output path as a member, so a test can point it at another name
// before it exports.
struct Mp3Export : EncodeFixture {
    std::string out = dir.file("Song.mp3");

    // Exports the tape from 0 to its full length with the given track number and returns the
    // writer's result. The progress port defaults to a quiet one.
    bool exportAll(ProgressPort& progress = quietProgress(), const std::string& track = "7")
    {
        ExportIo io{tape, port, speech, progress, nullptr, 0, encoder};
        const bool ok = writeMP3File(io, 0, tape.getTapeLength(), out, track);
        // Without this copy the test could not see the bit rate the writer chose, because the
        // writer works on the copy held in io.
        encoder = io.encoder;  // with the bit rates the writer fitted
        return ok;
    }
};

// A tone through the whole path: tape → ring → LAME → tag → FFmpeg. Two
// recordings re-linked in reverse file order, and a length that is no whole
// number of frames, so the ring wraps, the blocks are read in tape order and
// the last frame is padded.
TEST_F(Mp3Export, AToneDecodesToTheSongAtItsLengthAndShape)
{
    newTape_(pcmFormat(44100, 16, 2));
    // 333 extra frames make the length a non-whole number of frames, so the last MP3 frame has to
    // be padded.
    const std::size_t frames = 44100 + 333;
    const std::vector<std::int16_t> samples = tone(44100, 2, frames);
    const std::size_t half = samples.size() / 2;
    // The second half is recorded first, so the halves are stored in the file in the reverse of
    // their musical order.
    record(samples.data() + half, (samples.size() - half) * 2);
    record(samples.data(), half * 2);
    // The last recording holds the first half. Moving it to the head of the time list puts tape
    // order back to first half then second half, while file order stays reversed.
    const int second = tape.timeList.last;
    ASSERT_TRUE(tape.timeList.deleteFromList(second, port));
    ASSERT_TRUE(tape.timeList.addToListHead(second, port));

    // On failure, the messages the port showed are printed with the assertion.
    ASSERT_TRUE(exportAll()) << ::testing::PrintToString(texts());
    EXPECT_TRUE(port.shown.empty());
    const DecodedAudio d = decodeAudio(out);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.codec, "mp3float");
    EXPECT_EQ(d.sampleRate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.bitRate, 128000);
    // The decoded length may exceed the song by at most one MPEG frame of 1152 samples, which is
    // the padding of the last frame.
    EXPECT_GE(d.frames(), frames);
    EXPECT_LE(d.frames(), frames + 1152);
    for (int c = 0; c < 2; ++c) {
        const std::vector<double> a = channelOf(samples, 2, c);
        const std::vector<double> b = channelOf(d.samples, 2, c);
        // A correlation above 0.99 on each channel shows that the blocks came out in tape order.
        // With the halves swapped, the decoded tone would not line up with the samples.
        EXPECT_GT(bestCorrelation(a, b, 0), 0.99) << "channel " << c;
    }
    // The title is the output file's name without ".mp3", and the track is the string passed to
    // exportAll.
    EXPECT_EQ(d.tags.at("title"), "Song");
    EXPECT_EQ(d.tags.at("track"), "7");
}

// The bit rate is moved to one the tape's rate allows (and kept so), and the
// output mode counts only for tapes of two channels.
TEST_F(Mp3Export, BitRateAndModeFollowTheTapesFormat)
{
    // Each case gives a tape format, the wanted bit rate and output mode, then the bit rate the
    // writer should settle on and the channel count of the output.
    struct Case {
        int rate, channels, bits, wantedKbps, mode;
        int kbps, outChannels;
    };
    const Case cases[] = {
        {22050, 2, 16, 192, 2, 160, 2},
        {22050, 1, 16, 192, 1, 160, 1},  // mono whatever the mode says
        {44100, 2, 16, 128, 0, 128, 1},  // mono output from a stereo tape
        {48000, 2, 16, 100, 3, 96, 2},   // mid/side
        {8000, 1, 8, 32, 2, 32, 1},      // 8-bit input
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + " ch");
        // Each case needs a tape of its own format, so the previous tape is closed first.
        tape.closeTapeFile();
        newTape_(pcmFormat(c.rate, c.bits, c.channels));
        std::vector<std::int16_t> t = tone(c.rate, c.channels, static_cast<std::size_t>(c.rate / 2));
        if (c.bits == 8) {
            std::vector<unsigned char> b(t.size());
            for (std::size_t i = 0; i < t.size(); ++i) {
                // This turns 16-bit signed samples into unsigned 8-bit samples centred on 128. For
                // example, 32767 gives 128 + 127 = 255, 0 gives 128, and -32768 gives 0.
                b[i] = static_cast<unsigned char>(128 + t[i] / 256);
            }
            record(b.data(), b.size());
        } else {
            record(t);
        }
        encoder.mp3BitRate = c.wantedKbps;
        encoder.mp3OutputMode = c.mode;
        ASSERT_TRUE(exportAll()) << ::testing::PrintToString(texts());
        // The fitted rate is written back into the options. For example, 192 wanted at 22050 Hz
        // comes back as 160, and 100 at 48000 Hz comes back as 96.
        EXPECT_EQ(encoder.mp3BitRate, c.kbps);
        const DecodedAudio d = decodeAudio(out);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.sampleRate, c.rate);
        EXPECT_EQ(d.channels, c.outChannels);
        // The decoder reports the rate in bits per second, so the kbps value is multiplied by
        // 1000.
        EXPECT_EQ(d.bitRate, c.kbps * 1000);
        // A mono file of a stereo tape holds both channels mixed.
        std::vector<double> want = channelOf(t, c.channels, 0);
        // This happens only when the output has fewer channels than the tape, which is the mode-0
        // stereo case. The left and right samples are then summed into the reference.
        if (c.outChannels < c.channels) {
            const std::vector<double> right = channelOf(t, c.channels, 1);
            for (std::size_t i = 0; i < want.size(); ++i) {
                want[i] += right[i];
            }
        }
        // The bound is looser than the 0.99 of the first test. It covers the 8000 Hz 8-bit case
        // and the mixed mono reference.
        EXPECT_GT(bestCorrelation(want, channelOf(d.samples, c.outChannels, 0), 0), 0.9);
        ::unlink(out.c_str());
    }
}

TEST_F(Mp3Export, VariableBitRateWritesAPlayableFileOfTheSongsLength)
{
    newTape_(pcmFormat(44100, 16, 2));
    const std::size_t frames = 44100;
    record(tone(44100, 2, frames));
    // Variable bit rate at level 4 within 32 to 320 kbps, with the psychoacoustic option on. Only
    // the length and whether the file decodes are checked.
    encoder.mp3UseVBR = true;
    encoder.mp3VBR = 4;
    encoder.mp3BitRateVBRMin = 32;
    encoder.mp3BitRateVBRMax = 320;
    encoder.mp3UsePsy = true;
    ASSERT_TRUE(exportAll()) << ::testing::PrintToString(texts());
    const DecodedAudio d = decodeAudio(out);
    ASSERT_TRUE(d.ok);
    EXPECT_GE(d.frames(), frames);
    EXPECT_LE(d.frames(), frames + 1152);
}

TEST_F(Mp3Export, TheFileStartsWithTheTagAndTheAudioFollowsIt)
{
    newTape_(pcmFormat(44100, 16, 2));
    record(tone(44100, 2, 4410));
    ASSERT_TRUE(exportAll(quietProgress(), "123"));
    const std::string bytes = readFile(out);
    // The file must reach past offset 4120, where the first audio frame is expected.
    ASSERT_GT(bytes.size(), 4120u + 4);
    // An ID3v2 tag starts with "ID3" and a 10-byte header, so its first frame begins at offset 10.
    EXPECT_EQ(bytes.substr(0, 3), "ID3");
    // The first frame is TRCK with size 4 (one text-encoding byte plus "123"), then two zero flag
    // bytes, then the encoding byte 0.
    EXPECT_EQ(bytes.substr(10, 11), std::string("TRCK\0\0\0\4\0\0\0", 11));
    EXPECT_EQ(static_cast<unsigned char>(bytes[4120]), 0xFF);  // the first frame's sync
    // Only Song.mp3 is left in the output folder.
    EXPECT_EQ(outputFiles(), std::vector<std::string>{"Song.mp3"});
}

TEST_F(Mp3Export, AJapaneseTitleReadsBackInAStandardReader)
{
    newTape_(pcmFormat(44100, 16, 1));
    record(tone(44100, 1, 4410));
    // A non-ASCII file name whose text becomes the title tag, as "Song" does in the first test.
    out = dir.file("003 ライブ録音「夜」.mp3");
    ASSERT_TRUE(exportAll(quietProgress(), "3"));
    const DecodedAudio d = decodeAudio(out);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.tags.at("title"), "003 ライブ録音「夜」");
    EXPECT_EQ(d.tags.at("track"), "3");
}

TEST_F(Mp3Export, ACancelLeavesNoFile)
{
    newTape_(pcmFormat(44100, 16, 2));
    // Four seconds of audio span several chunks, so the cancel arrives while the file is only
    // partly written.
    record(tone(44100, 2, 44100 * 4));  // several chunks
    // This progress port answers cancel at one of its checks; the argument picks which one.
    CancellingProgress progress(2);
    EXPECT_FALSE(exportAll(progress));
    // A cancelled export deletes its partly written file.
    EXPECT_EQ(outputFiles(), std::vector<std::string>{});
    // The cancel message is shown once, and no other message is shown.
    EXPECT_EQ(texts(), std::vector<std::string>{"中断されました"});
}

// Each failing step is named with the meaning of the encoder's code; nothing
// is left under the name when the file was never begun.
TEST_F(Mp3Export, FailingStepsAreNamedWithTheEncodersMeaning)
{
    struct Case {
        const char* what;
        std::function<void(Mp3Export&)> arrange;
        std::string message;
    };
    // Each message is "MP3 error: ", then the failing step, then the meaning of the encoder's code
    // or the writer's own text.
    const Case cases[] = {
        {"pre-emphasis", [](Mp3Export& f) { f.encoder.mp3PreEmphasis = 2; },
         "MP3 error: set pre emphasis failed: Parameter error"},
        {"VBR level", [](Mp3Export& f) { f.encoder.mp3UseVBR = true; f.encoder.mp3VBR = 10; },
         "MP3 error: set VBR failed: Parameter error"},
        {"output folder", [](Mp3Export& f) { f.out = f.dir.file("missing/Song.mp3"); },
         "MP3 error: DetectConfigure failed: Output file not found"},
        {"no LAME", [](Mp3Export&) { setenv("TAVISTO_LAME_LIBRARY", "/nonexistent/libmp3lame.so.0", 1); },
         "MP3 error: InitEncoder failed: MP3エンコーダ(libmp3lame)が見つかりません。"},
    };
    // All cases share one tape. Each case changes only the options, the output path or the
    // environment.
    newTape_(pcmFormat(44100, 16, 2));
    record(tone(44100, 2, 4410));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The options and path are saved so that each case starts from the defaults, whatever the
        // previous case changed.
        const EncoderOptions kept = encoder;
        const std::string keptOut = out;
        c.arrange(*this);
        // Clearing the shown messages lets texts() hold only this case's message.
        port.shown.clear();
        EXPECT_FALSE(exportAll());
        // The library override is removed right after the export, so later cases and tests load
        // LAME normally.
        unsetenv("TAVISTO_LAME_LIBRARY");
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        // No case leaves a file behind, whether the step failed before or after the output was
        // opened.
        EXPECT_EQ(outputFiles(), std::vector<std::string>{});
        encoder = kept;
        out = keptOut;
    }
}

}  // namespace
}  // namespace tavisto::test
