/*
 * Tests encodeInParallel, which writes several song snapshots to MP3 or WMA files on worker
 * threads. SetUp records four songs of different lengths and tones on one 22050 Hz stereo tape. It
 * takes a snapshot of each song's range into an EncodeJob, along with a track number. The tests
 * set each job's path, run the encoder with two workers, and check every file against its own job,
 * or check that a cancel stops all of them.
 */
#include "edit/parallelEncode.h"

#include "decodedAudio.h"
#include "edit/exportFormats.h"
#include "encodeFixture.h"

namespace tavisto::test {
namespace {

// Songs of different lengths on two workers: each file holds its own song
// (its length and its track), whatever thread wrote it.
struct ParallelEncode : EncodeFixture {
    // There is one job per song, in recording order, and each job's track is its position counted
    // from 1.
    std::vector<EncodeJob> jobs;

    void SetUp() override
    {
        newTape_(pcmFormat(22050, 16, 2));
        // The lengths differ so that a file holding another song's audio would fail the length
        // checks.
        const std::size_t lengths[] = {22050, 5000, 44100, 11025};
        for (std::size_t k = 0; k < 4; ++k) {
            // Each song starts where the tape ended before it was recorded, and its snapshot runs
            // to the new end.
            const double start = tape.getTapeLength();
            // Each song gets its own frequency argument: 3000, 6000, 9000 and 12000.
            record(tone(22050, 2, lengths[k], 3000.0 * static_cast<double>(k + 1)));
            EncodeJob job;
            ASSERT_TRUE(snapshotSong(tape, start, tape.getTapeLength(), job.song));
            job.trackNo = std::to_string(k + 1);
            jobs.push_back(job);
        }
    }
};

TEST_F(ParallelEncode, EachFileHoldsItsOwnSong)
{
    // The same jobs are encoded twice, once per format. Only the paths are renamed between runs.
    for (int format : {EXPORT_MP3, EXPORT_WMA}) {
        SCOPED_TRACE(format);
        for (EncodeJob& job : jobs) {
            job.path = dir.file("song" + job.trackNo + (format == EXPORT_MP3 ? ".mp3" : ".wma"));
        }
        encoder.mp3BitRate = 64;
        // The last argument is the number of workers. It is two here, for four jobs, so each
        // thread handles more than one song.
        const std::vector<bool> ok = encodeInParallel(jobs, format, encoder, quietProgress(), port, 2);
        EXPECT_EQ(ok, std::vector<bool>(4, true));
        EXPECT_TRUE(port.shown.empty()) << ::testing::PrintToString(texts());
        for (const EncodeJob& job : jobs) {
            const DecodedAudio d = decodeAudio(job.path);
            ASSERT_TRUE(d.ok) << job.path;
            EXPECT_EQ(d.tags.at("track"), job.trackNo);
            // At 16-bit stereo one frame is 4 bytes. For example, 22050 frames make 88200 bytes,
            // and 88200 / 4 gives 22050 again.
            const std::size_t frames = static_cast<std::size_t>(job.song.bytes / 4);
            // WMA may decode up to 1024 frames short. Both formats may run up to 2048 frames long.
            EXPECT_GE(d.frames() + (format == EXPORT_WMA ? 1024 : 0), frames) << job.path;
            EXPECT_LE(d.frames(), frames + 2048) << job.path;
        }
    }
}

// Songs of several chunks each: the cancel heard at the first look of the
// UI thread reaches every worker before its song's end.
TEST_F(ParallelEncode, ACancelStopsEverySongAndSaysSoOnce)
{
    // SetUp's short songs are replaced by three songs of eight seconds each, so every worker is
    // still mid-song when the cancel comes.
    jobs.clear();
    for (int k = 1; k <= 3; ++k) {
        const double start = tape.getTapeLength();
        record(tone(22050, 2, 22050 * 8));
        EncodeJob job;
        ASSERT_TRUE(snapshotSong(tape, start, tape.getTapeLength(), job.song));
        job.trackNo = std::to_string(k);
        job.path = dir.file("song" + job.trackNo + ".mp3");
        jobs.push_back(job);
    }
    // This port cancels at its first check, which happens on the calling thread.
    CancellingProgress progress(1);
    const std::vector<bool> ok = encodeInParallel(jobs, EXPORT_MP3, encoder, progress, port, 2);
    // Every job reports failure, no file is left, and the cancel message is shown only once, not
    // once per worker.
    EXPECT_EQ(ok, std::vector<bool>(3, false));
    EXPECT_EQ(outputFiles(), std::vector<std::string>{});
    EXPECT_EQ(texts(), std::vector<std::string>{"中断されました"});
}

}  // namespace
}  // namespace tavisto::test
