/*
 * Tests creating, opening, closing and writing back tape files. TapeFixture supplies the tape, a
 * scripted message port whose answers stand for the user's replies, and an owner that reports
 * other windows. The tests mostly compare files byte for byte, to prove what was or was not
 * written. Crash recovery is tested by copying the file while the tape is still open, then opening
 * the copy with a second Tape.
 */
#include "base/ansiText.h"
#include "base/lib.h"
#include "tape/tapeCheck.h"
#include "tape/tapeHeader.h"
#include "tapeFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace tavisto {
namespace {

using test::TapeFixture;

std::string crashCopy(const TapeFixture& f)
{
    // What a power cut leaves: the file as the disk holds it, never closed.
    const std::string copy = f.path("crash.tap");
    // The copy is taken without closing, so it has only what was flushed or written so far.
    test::writeFile(copy, test::readFile(f.path()));
    return copy;
}

std::vector<unsigned char> readTape(Tape& tape, double pos, std::int32_t n)
{
    std::vector<unsigned char> out(static_cast<std::size_t>(n));
    TapeLocation cursor = tape.tapePosToBlock(pos);
    // A negative read result gives an empty vector.
    out.resize(static_cast<std::size_t>(std::max(0, tape.readFromFile(cursor, out.data(), n))));
    return out;
}

TEST(TapeFile, ANewTapeIsExactlyItsDataOffsetLongAndOpensAgain)
{
    for (bool extended : {true, false}) {
        TapeFixture f;
        f.newTape.newTapeExtendNumSongs = extended;
        ASSERT_TRUE(f.tape->newTapeFile(f.path()));
        EXPECT_TRUE(f.tape->fileOpened);
        // Extended tapes put data at 2604, others at 40960, and the file is exactly that long.
        const std::int32_t dataOffset = extended ? 2604 : 40960;
        EXPECT_EQ(f.tape->dataOffset, dataOffset);
        f.tape->closeTapeFile();
        const std::string bytes = test::readFile(f.path());
        ASSERT_EQ(bytes.size(), std::size_t(dataOffset));
        // The space between the header and the data offset is filled with spaces.
        EXPECT_EQ(bytes.back(), ' ');  // filler after the header

        ASSERT_TRUE(f.tape->openTapeFile(f.path(), false)) << (f.port.shown.empty() ? "" : f.port.shown[0].text);
        // Extended tapes are version 15, others version 14.
        EXPECT_EQ(f.tape->version, extended ? 15 : 14);
        EXPECT_EQ(f.tape->blocks[0].fileOffset, dataOffset);
        EXPECT_EQ(f.tape->posList.members(), std::vector<std::int16_t>{0});
        EXPECT_EQ(f.tape->freeList.members(), std::vector<std::int16_t>{0});
        EXPECT_EQ(f.tape->getTapeLength(), 0);
        EXPECT_FALSE(f.tape->headerIsModified);
        f.tape->closeTapeFile();
        // Opening and closing an unmodified tape leaves the file identical.
        EXPECT_TRUE(test::readFile(f.path()) == bytes);  // nothing changed, nothing written
        EXPECT_TRUE(f.port.shown.empty());
    }
}

TEST(TapeFile, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    TapeFixture f;
    test::writeFile(f.path(), "precious");
    // Answers are consumed in order as questions are shown; vbNo keeps the existing file.
    f.port.answers = {vbNo};
    EXPECT_FALSE(f.tape->newTapeFile(f.path()));
    EXPECT_EQ(test::readFile(f.path()), "precious");
    ASSERT_EQ(f.port.shown.size(), 1u);
    EXPECT_EQ(f.port.shown[0].text, "既にファイルが存在します。これを削除してもいいですか？");
    EXPECT_EQ(f.port.shown[0].caption, "テープファイルの新規作成");
    // The question offers Yes and No with No as the default; the mask checks only those bits.
    EXPECT_EQ(f.port.shown[0].style & (vbYesNo | vbDefaultButton2), vbYesNo | vbDefaultButton2);

    f.port.answers = {vbYes};
    EXPECT_TRUE(f.tape->newTapeFile(f.path()));
    // The replacement is a fresh extended tape of 2604 bytes.
    EXPECT_EQ(test::readFile(f.path()).size(), 2604u);
}

TEST(TapeFile, AMissingFileIsCreatedWhenAskedOrAllowed)
{
    TapeFixture f;
    f.port.answers = {vbNo};
    // With creation not allowed, the user is asked; vbNo creates nothing.
    EXPECT_FALSE(f.tape->openTapeFile(f.path(), false));
    EXPECT_FALSE(fileExists(f.path()));
    ASSERT_EQ(f.port.shown.size(), 1u);
    EXPECT_EQ(f.port.shown[0].text, "ファイル " + f.path() + " は存在していません。新規に作成しますか？");
    EXPECT_EQ(f.port.shown[0].caption, "テープファイルを開く");

    // With true, the file is created without a second question.
    EXPECT_TRUE(f.tape->openTapeFile(f.path(), true));
    EXPECT_EQ(f.port.shown.size(), 1u);  // not asked again
    EXPECT_TRUE(f.tape->fileOpened);
}

TEST(TapeFile, ATapeOpenInAnotherWindowIsNotOpenedTwice)
{
    TapeFixture f;
    ASSERT_TRUE(f.tape->newTapeFile(f.path()));
    f.tape->closeTapeFile();
    // The owner reports the file as open elsewhere, so opening fails with a system message.
    f.owner.openElsewhere = true;
    EXPECT_FALSE(f.tape->openTapeFile(f.path(), false));
    EXPECT_FALSE(f.tape->fileOpened);
    ASSERT_FALSE(f.port.shown.empty());
    EXPECT_EQ(f.port.shown.back().text, "このテープファイル " + f.path() + " は別のウインドウで既に開かれています。");
    EXPECT_TRUE(f.port.shown.back().system);
}

TEST(TapeFile, ADamagedHeaderIsRefusedAndNeverWrittenBack)
{
    TapeFixture f;
    ASSERT_TRUE(f.tape->newTapeFile(f.path()));
    f.tape->closeTapeFile();
    std::string bytes = test::readFile(f.path());
    bytes[728] = 99;  // numMarkers above maxMarkers 10
    test::writeFile(f.path(), bytes);
    // The modified flag is set so that the close would write the header if the refused open
    // allowed it; the file must still match.
    f.tape->headerIsModified = true;
    EXPECT_FALSE(f.tape->openTapeFile(f.path(), false));
    EXPECT_FALSE(f.tape->fileOpened);
    ASSERT_EQ(f.port.shown.size(), 1u);
    // The message starts with TAPE_DAMAGED and names the bad value.
    EXPECT_EQ(f.port.shown[0].text.rfind(TAPE_DAMAGED, 0), 0u);
    EXPECT_NE(f.port.shown[0].text.find("99"), std::string::npos);
    f.tape->closeTapeFile();
    EXPECT_TRUE(test::readFile(f.path()) == bytes);
}

TEST(TapeFile, AfterACrashTheLastBlockTakesTheRestOfTheFileWithItsAudio)
{
    TapeFixture f;
    ASSERT_TRUE(f.tape->newTapeFile(f.path()));
    ASSERT_TRUE(f.tape->beginAppend(4096, APPEND_RECORDING));
    const auto first = test::pattern(300000, 1);
    const auto later = test::pattern(200000, 2);
    ASSERT_TRUE(f.tape->appendBytes(first.data(), 300000));
    // The header is written after 300000 bytes, and 200000 more follow before the crash copy.
    ASSERT_TRUE(f.tape->writeBackHeader());  // the header sees an append run
    ASSERT_TRUE(f.tape->appendBytes(later.data(), 200000));
    ASSERT_TRUE(f.tape->flushAllCash());
    const std::string copy = crashCopy(f);
    const double fileLength = static_cast<double>(test::readFile(copy).size());

    auto tape = f.anotherTape();
    ASSERT_TRUE(tape->openTapeFile(copy, false));
    const TapeBlock& b = tape->blocks[0];
    // The last block takes all the file after the data offset as its size.
    EXPECT_EQ(b.size, fileLength - 2604);
    EXPECT_EQ(b.used, 500000);  // audio since the last header write is kept
    EXPECT_TRUE(tape->freeList.contains(0));
    // The repaired tables are marked to be written back.
    EXPECT_TRUE(tape->headerIsModified);
    EXPECT_TRUE(checkTapeInvariants(*tape).empty());
    std::vector<unsigned char> all = first;
    all.insert(all.end(), later.begin(), later.end());
    EXPECT_TRUE(readTape(*tape, 0, 500000) == all);
}

TEST(TapeFile, AHeaderWriteIsNeverUndoneByAFlushOfTheCacheBlockHoldingIt)
{
    TapeFixture f;
    f.newTape.newTapeExtendNumSongs = false;  // data from 40960: inside cache block 0
    ASSERT_TRUE(f.tape->newTapeFile(f.path()));
    ASSERT_TRUE(f.tape->beginAppend(4096, APPEND_RECORDING));
    const auto audio = test::pattern(60000, 3);
    ASSERT_TRUE(f.tape->appendBytes(audio.data(), 60000));  // block 0 sits dirty in the cache
    f.tape->autoNameLabel = "新しい名前";
    // The header is written while a dirty cache block still holds old header bytes.
    ASSERT_TRUE(f.tape->writeTapeHeader(f.path()));
    const auto more = test::pattern(400000, 4);
    ASSERT_TRUE(f.tape->appendBytes(more.data(), 400000));  // evicts and writes block 0
    const std::string copy = crashCopy(f);

    auto tape = f.anotherTape();
    ASSERT_TRUE(tape->openTapeFile(copy, false));
    // The copy keeps the new label and the first 60000 bytes of audio.
    EXPECT_EQ(tape->autoNameLabel, "新しい名前");
    EXPECT_TRUE(readTape(*tape, 0, 60000) == audio);
}

TEST(TapeFile, AVersion13TapeTakesTheWindowLabelAndIsWrittenBackAsVersion14)
{
    TapeFixture f;
    f.newTape.newTapeExtendNumSongs = false;
    ASSERT_TRUE(f.tape->newTapeFile(f.path()));
    f.tape->closeTapeFile();
    std::string bytes = test::readFile(f.path());
    // Removing the 64 bytes at 34, where later tests find the label, setting version byte 32 to 13
    // and padding with 64 spaces makes a version 13 file of the same length.
    bytes.erase(34, 64);
    bytes[32] = 13;
    bytes.append(64, ' ');
    test::writeFile(f.path(), bytes);

    // The version 13 header has no label, so the tape keeps the one it had.
    f.tape->autoNameLabel = "窓のラベル";
    ASSERT_TRUE(f.tape->openTapeFile(f.path(), false));
    EXPECT_EQ(f.tape->version, 13);
    EXPECT_EQ(f.tape->autoNameLabel, "窓のラベル");
    EXPECT_EQ(f.tape->dataOffset, 40960);
    f.tape->headerIsModified = true;
    f.tape->closeTapeFile();
    const std::string after = test::readFile(f.path());
    ASSERT_EQ(after.size(), 40960u);
    // Written back, the file becomes version 14 with the label at 34 and keeps its length.
    EXPECT_EQ(after[32], 14);
    EXPECT_EQ(after.substr(34, toAnsi("窓のラベル").size()), toAnsi("窓のラベル"));
    EXPECT_EQ(after.substr(40752), std::string(40960 - 40752, ' '));  // filler untouched
}

TEST(TapeFile, AReadOnlyTapeIsNeverWritten)
{
    TapeFixture f;
    ASSERT_TRUE(f.tape->newTapeFile(f.path()));
    f.tape->closeTapeFile();
    ::chmod(f.path().c_str(), 0444);
    const std::string bytes = test::readFile(f.path());
    ASSERT_TRUE(f.tape->openTapeFile(f.path(), false));
    EXPECT_TRUE(f.tape->tapeFileReadOnly);
    f.tape->autoNameLabel = "変更";
    f.tape->headerIsModified = true;
    EXPECT_TRUE(f.tape->writeBackHeader());
    f.tape->closeTapeFile();
    EXPECT_TRUE(test::readFile(f.path()) == bytes);
}

TEST(TapeFile, AFailedWriteBackKeepsTheHeaderMarkedForTheNextTry)
{
    TapeFixture f;
    ASSERT_TRUE(f.tape->newTapeFile(f.path()));
    const std::string path = f.path();
    f.tape->autoNameLabel = "ラベル";
    f.tape->headerIsModified = true;
    // A path in a missing folder makes write-back fail, and the flag stays set.
    f.tape->tapeFname = f.dir.file("gone/t.tap");  // the folder vanished
    EXPECT_FALSE(f.tape->writeBackHeader());
    EXPECT_TRUE(f.tape->headerIsModified);
    f.tape->tapeFname = path;  // it is back: the close writes what the failure left
    f.tape->closeTapeFile();
    // ラベル is three characters of two CP932 bytes each.
    EXPECT_EQ(test::readFile(path).substr(34, 6), toAnsi("ラベル"));
}

TEST(TapeFile, TheWriteBackStoresTheLabelAndLaterOnlyWhatChanged)
{
    TapeFixture f;
    ASSERT_TRUE(f.tape->newTapeFile(f.path()));
    f.tape->autoNameLabel = "ラベル";
    f.tape->headerIsModified = true;
    ASSERT_TRUE(f.tape->writeBackHeader());
    EXPECT_FALSE(f.tape->headerIsModified);
    EXPECT_EQ(test::readFile(f.path()).substr(34, 6), toAnsi("ラベル"));

    // Later write-backs rewrite only what changed; the file must still hold
    // the whole header exactly.
    ASSERT_TRUE(f.tape->beginAppend(1000, APPEND_RECORDING));
    const auto audio = test::pattern(3000, 5);
    ASSERT_TRUE(f.tape->appendBytes(audio.data(), 3000));
    // Changing marker 7 alters a later part of the header; the file must then match the whole
    // header from buildTapeHeader.
    f.tape->markers[7].setCommentText("後ろの表");
    ASSERT_TRUE(f.tape->writeBackHeader());
    const std::vector<std::uint8_t> header = buildTapeHeader(*f.tape);
    EXPECT_TRUE(test::readFile(f.path()).substr(0, header.size()) == std::string(header.begin(), header.end()));
}

}  // namespace
}  // namespace tavisto
