// Fills a small file system of its own and checks that what was appended
// before the disk ran full survives.
#include "tape/tapeCheck.h"
#include "tapeFixture.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tavisto {
namespace {

class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& at) : at_(at)
    {
        ::mkdir(at.c_str(), 0700);
        mounted_ = ::mount("tavisto-test", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=3m") == 0;
        error_ = errno;
    }
    ~SmallFileSystem()
    {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }
    std::string error() const { return std::strerror(error_); }

private:
    std::string at_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST(FullDisk, AnAppendThatFindsNoRoomFailsAloneAndEverythingBeforeItStays)
{
    test::TempDir dir;
    SmallFileSystem fs(dir.file("mnt"));
    if (!fs.mounted()) {
        GTEST_SKIP() << "cannot mount a 3 MiB tmpfs here (" << fs.error() << "); the full-disk path is untested";
    }
    // 20: the usual 1 MiB margin stops appending early; 0: only the room
    // reserved ahead of the cache stands between the audio and a full disk.
    for (std::int16_t margin : {std::int16_t(20), std::int16_t(0)}) {
        SCOPED_TRACE(margin);
        const std::string path = dir.file("mnt/t.tap");
        ::unlink(path.c_str());
        test::RecordingMessagePort port;
        TapeOwner owner;
        Settings settings;
        settings.freeSpaceMarginInBeki = margin;
        NewTapeSettings newTape{true, 10, 10};
        std::vector<unsigned char> accepted;
        {
            Tape tape(port, owner, settings, newTape);
            ASSERT_TRUE(tape.newTapeFile(path));
            EXPECT_EQ(Tape::getFileSystemName(path), "tmpfs");
            EXPECT_TRUE(tape.isNtfs);  // only FAT volumes end a file at 4 GiB
            tape.setBufferBytes(65536);
            ASSERT_TRUE(tape.beginAppend(65536, APPEND_TRANSFER));
            bool failed = false;
            for (unsigned i = 0; i < 200 && !failed; ++i) {
                const auto piece = test::pattern(65536, i);
                if (tape.appendBytes(piece.data(), 65536)) {
                    accepted.insert(accepted.end(), piece.begin(), piece.end());
                } else {
                    failed = true;
                }
            }
            ASSERT_TRUE(failed) << "the disk never filled";
            EXPECT_GT(accepted.size(), 1000000u);
            EXPECT_EQ(tape.getTapeLength(), double(accepted.size()));
            tape.closeTapeFile();
        }
        ASSERT_FALSE(port.shown.empty());
        EXPECT_EQ(port.shown.back().text, "ディスクが一杯です。");
        for (const test::ShownMessage& m : port.shown) {
            EXPECT_EQ(m.text.find("WriteFile"), std::string::npos) << m.text;  // no audio lost on the way
        }

        Tape reopened(port, owner, settings, newTape);
        ASSERT_TRUE(reopened.openTapeFile(path, false));
        EXPECT_TRUE(checkTapeInvariants(reopened).empty());
        ASSERT_EQ(reopened.getTapeLength(), double(accepted.size()));
        std::vector<unsigned char> back(accepted.size());
        TapeLocation cursor = reopened.tapePosToBlock(0);
        ASSERT_EQ(reopened.readFromFile(cursor, back.data(), std::int32_t(back.size())), std::int32_t(back.size()));
        EXPECT_TRUE(back == accepted);
        reopened.closeTapeFile();
    }
}

}  // namespace
}  // namespace tavisto
