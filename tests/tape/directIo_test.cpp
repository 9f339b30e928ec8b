// Runs the cache on a volume with 4096-byte sectors that the test makes itself
// (an ext4 image on a loop device), where every transfer must be aligned.
#include "tape/tapeCheck.h"
#include "tapeFixture.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace tavisto {
namespace {

std::string output(const std::string& command)
{
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) {
            out += buffer;
        }
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

class LoopVolume {
public:
    explicit LoopVolume(const test::TempDir& dir) : at_(dir.file("vol"))
    {
        const std::string image = dir.file("vol.img");
        ::mkdir(at_.c_str(), 0700);
        if (std::system(("truncate -s 32M " + image + " 2>/dev/null").c_str()) != 0) {
            return;
        }
        device_ = output("losetup --find --show --sector-size 4096 " + image + " 2>/dev/null");
        if (device_.empty()) {
            return;
        }
        mounted_ = std::system(("mkfs.ext4 -q -b 4096 " + device_ + " >/dev/null 2>&1").c_str()) == 0 &&
                   ::mount(device_.c_str(), at_.c_str(), "ext4", 0, nullptr) == 0;
    }
    ~LoopVolume()
    {
        if (mounted_) {
            ::umount2(at_.c_str(), 0);
        }
        if (!device_.empty()) {
            std::system(("losetup -d " + device_).c_str());
        }
    }
    bool mounted() const { return mounted_; }
    std::string file(const std::string& name) const { return at_ + "/" + name; }

private:
    std::string at_;
    std::string device_;
    bool mounted_ = false;
};

TEST(DirectIo, UnalignedAppendsReachA4096ByteSectorVolumeIntact)
{
    test::TempDir dir;
    LoopVolume volume(dir);
    if (!volume.mounted()) {
        GTEST_SKIP() << "cannot make a loop-mounted ext4 volume here; direct I/O with 4096-byte sectors is untested";
    }
    const std::string path = volume.file("t.tap");
    test::RecordingMessagePort port;
    TapeOwner owner;
    Settings settings;
    NewTapeSettings newTape;  // version 14: data from 40960, not sector-aligned
    std::vector<unsigned char> all;
    {
        Tape tape(port, owner, settings, newTape);
        ASSERT_TRUE(tape.newTapeFile(path));
        EXPECT_EQ(tape.getBytesPerSector(), 4096);
        EXPECT_EQ(tape.cache.cacheBlockSize(), 131072);
        EXPECT_TRUE(tape.cache.isDirect());
        ASSERT_TRUE(tape.beginAppend(4410, APPEND_RECORDING));
        for (unsigned i = 0; i < 120; ++i) {
            const auto piece = test::pattern(4410 + i, i);  // odd sizes and offsets
            ASSERT_TRUE(tape.appendBytes(piece.data(), std::int32_t(piece.size())));
            all.insert(all.end(), piece.begin(), piece.end());
            if (i == 60) {
                ASSERT_TRUE(tape.writeBackHeader());
            }
        }
        // Every write-back, whole sectors around what changed, was taken as direct I/O.
        EXPECT_TRUE(tape.cache.isDirect());
        tape.finishRecordBlock();
        tape.closeTapeFile();
    }
    EXPECT_TRUE(port.shown.empty()) << port.shown.front().text;
    Tape tape(port, owner, settings, newTape);
    ASSERT_TRUE(tape.openTapeFile(path, false));
    EXPECT_TRUE(checkTapeInvariants(tape).empty());
    std::vector<unsigned char> back(all.size());
    TapeLocation cursor = tape.tapePosToBlock(0);
    ASSERT_EQ(tape.readFromFile(cursor, back.data(), std::int32_t(back.size())), std::int32_t(back.size()));
    EXPECT_TRUE(back == all);
    tape.closeTapeFile();
}

}  // namespace
}  // namespace tavisto
