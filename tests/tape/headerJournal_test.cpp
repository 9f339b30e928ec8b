/*
 * Tests the journal that lets a header write-back survive a power cut, along with the CRC and the
 * journal encoder and decoder it depends on. JournalFixture records audio and writes a header
 * labelled "before". It then changes the label and two marker comments and builds the header that
 * a finished write-back should leave. cutPowerAt makes writeBackHeader stop at a chosen step
 * through the stopHeaderWriteAt hook, and crashCopy freezes what is on disk under another name.
 * Reopening that copy through another Tape must then either apply the journal or drop it, and must
 * remove it in both cases.
 */
#include "base/lib.h"
#include "tape/headerJournal.h"
#include "tape/tapeCheck.h"
#include "tape/tapeHeader.h"
#include "tapeFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>

namespace tavisto {
namespace {

using test::readFile;
using test::TapeFixture;
using test::writeFile;

// A 40 KB header on disk with some audio, then changes that touch three page
// runs far apart: the label (page 0) and two marker comments (pages 5 and 9).
struct JournalFixture : TapeFixture {
    // The header as it is on disk after the first write-back: the state a dropped journal must
    // leave.
    std::string oldHeader;
    // The header that buildTapeHeader gives for the changed state, built in memory only: what any
    // completed or replayed write-back must leave on disk.
    std::string newHeader;

    JournalFixture()
    {
        newTape.newTapeExtendNumSongs = false;
        EXPECT_TRUE(tape->newTapeFile(path()));
        EXPECT_TRUE(tape->beginAppend(4096, APPEND_RECORDING));
        const auto audio = test::pattern(100000, 7);
        EXPECT_TRUE(tape->appendBytes(audio.data(), 100000));
        tape->finishRecordBlock();
        tape->autoNameLabel = "before";
        EXPECT_TRUE(tape->writeBackHeader());
        // The first 40752 bytes of the file are what every test here compares as the header.
        oldHeader = readFile(path()).substr(0, 40752);

        tape->autoNameLabel = "after";
        tape->markers[100].setCommentText("page five");
        tape->markers[250].setCommentText("page nine");
        const std::vector<std::uint8_t> h = buildTapeHeader(*tape);
        newHeader.assign(h.begin(), h.end());
        // If the changes did not alter the header bytes, every crash case below would pass without
        // testing anything.
        EXPECT_NE(oldHeader, newHeader);
    }

    // Runs the write-back and stops it where stop says, as a power cut.
    void cutPowerAt(HeaderWriteStep step, std::size_t k)
    {
        // The hook stops the write only when both the step and the count match; step and k are
        // captured by value.
        tape->stopHeaderWriteAt = [=](HeaderWriteStep s, std::size_t n) { return s == step && n == k; };
        EXPECT_FALSE(tape->writeBackHeader());
        // Cleared so that later write-backs by the same tape run to the end.
        tape->stopHeaderWriteAt = nullptr;
    }

    // What the disk holds after the cut, under another name, journal included.
    std::string crashCopy()
    {
        // The copy lets the fixture's tape, which is still alive, never touch the file being
        // reopened.
        const std::string copy = path("crash.tap");
        writeFile(copy, readFile(path()));
        if (fileExists(headerJournalPath(path()))) {
            // The journal is copied under the name headerJournalPath gives for the copy, so the
            // reopen can find it beside the copy.
            writeFile(headerJournalPath(copy), readFile(headerJournalPath(path())));
        }
        return copy;
    }

    std::string headerOf(const std::string& file) const { return readFile(file).substr(0, 40752); }
};

TEST(HeaderJournal, Crc32IsTheStandardOne)
{
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    // The third argument continues a running CRC, so hashing "12345" and then "6789" gives the
    // same value as hashing all nine bytes at once.
    EXPECT_EQ(crc32("6789", 4, crc32("12345", 5)), 0xCBF43926u);  // continued
    EXPECT_EQ(crc32("", 0), 0u);
}

TEST(HeaderJournal, OnlyAWholeWellFormedJournalDecodes)
{
    HeaderJournal j;
    j.tapeSize = 100000;
    j.headerLength = 9000;
    j.keptCrc = 0x12345678;
    // Pages at 0 (4096 bytes) and 8192 (808 bytes): 8192 + 808 = 9000, so the last page ends
    // exactly at headerLength.
    j.pages = {{0, std::vector<std::uint8_t>(4096, 1)}, {8192, std::vector<std::uint8_t>(808, 2)}};
    const std::vector<std::uint8_t> good = encodeHeaderJournal(j);
    HeaderJournal back;
    ASSERT_TRUE(decodeHeaderJournal(good.data(), good.size(), back));
    EXPECT_EQ(back.tapeSize, j.tapeSize);
    EXPECT_EQ(back.headerLength, j.headerLength);
    EXPECT_EQ(back.keptCrc, j.keptCrc);
    ASSERT_EQ(back.pages.size(), 2u);
    EXPECT_EQ(back.pages[1].offset, 8192u);
    EXPECT_TRUE(back.pages[1].bytes == j.pages[1].bytes);

    // Checksummed, yet impossible: each must be refused before it is applied.
    struct Case {
        const char* what;
        std::function<void(HeaderJournal&)> spoil;
    };
    // Worked limits: 8500 + 808 = 9308 is past 9000; an offset of 4000 starts inside the first
    // page, which runs 0 to 4095; a tapeSize of 8000 is smaller than the 9000-byte header.
    const Case cases[] = {
        {"a page past the header", [](HeaderJournal& x) { x.pages[1].offset = 8500; }},
        {"pages overlapping", [](HeaderJournal& x) { x.pages[1].offset = 4000; }},
        {"pages out of order", [](HeaderJournal& x) { std::swap(x.pages[0], x.pages[1]); }},
        {"an empty page", [](HeaderJournal& x) { x.pages[1].bytes.clear(); }},
        {"a header longer than the tape", [](HeaderJournal& x) { x.tapeSize = 8000; }},
    };
    for (const Case& c : cases) {
        HeaderJournal bad = j;
        c.spoil(bad);
        // Each spoiled journal is encoded afresh, so its checksums are right and only the
        // decoder's checks on the content can refuse it.
        const std::vector<std::uint8_t> bytes = encodeHeaderJournal(bad);
        EXPECT_FALSE(decodeHeaderJournal(bytes.data(), bytes.size(), back)) << c.what;
    }
}

TEST(HeaderJournal, APowerCutAtAnyStepOfTheWriteLeavesTheNewHeaderAfterReopening)
{
    struct Case {
        HeaderWriteStep step;
        std::size_t k;
        bool nextPageTorn;  // the run after the k-th was on its way to the disk
    };
    // k counts the page runs already written. There are three runs here, so PAGES_WRITTEN 3 means
    // every page reached the tape before the sync.
    const Case cases[] = {
        {HeaderWriteStep::JOURNAL_WRITTEN, 0, false}, {HeaderWriteStep::JOURNAL_WRITTEN, 0, true},
        {HeaderWriteStep::PAGES_WRITTEN, 1, false},   {HeaderWriteStep::PAGES_WRITTEN, 1, true},
        {HeaderWriteStep::PAGES_WRITTEN, 2, true},    {HeaderWriteStep::PAGES_WRITTEN, 3, false},
        {HeaderWriteStep::TAPE_SYNCED, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + "/" + std::to_string(c.k) + (c.nextPageTorn ? " torn" : ""));
        JournalFixture f;
        f.cutPowerAt(c.step, c.k);
        ASSERT_TRUE(fileExists(headerJournalPath(f.path())));
        const std::string copy = f.crashCopy();
        if (c.nextPageTorn) {
            // Half of the next run's first page holds junk.
            const std::size_t runs[] = {0, 5 * 4096, 9 * 4096};
            std::string bytes = readFile(copy);
            std::memset(&bytes[runs[c.k]], 0xEE, 2048);
            writeFile(copy, bytes);
            // Proves the junk really changed the header, so a reopen that ignored the journal
            // would be caught.
            ASSERT_NE(f.headerOf(copy), f.oldHeader);
        }
        if (c.step == HeaderWriteStep::PAGES_WRITTEN && c.k < 3) {
            // After 1 or 2 of the 3 runs the header is neither old nor new, so only replaying the
            // journal can give newHeader.
            ASSERT_NE(f.headerOf(copy), f.newHeader);  // mixed: the old program refused this
        }

        auto tape = f.anotherTape();
        ASSERT_TRUE(tape->openTapeFile(copy, false)) << (f.port.shown.empty() ? "" : f.port.shown.back().text);
        EXPECT_TRUE(f.headerOf(copy) == f.newHeader);
        EXPECT_EQ(tape->autoNameLabel, "after");
        EXPECT_TRUE(checkTapeInvariants(*tape).empty());
        EXPECT_FALSE(fileExists(headerJournalPath(copy)));
        // A replay is silent: no message reaches the port.
        EXPECT_TRUE(f.port.shown.empty());
    }
}

TEST(HeaderJournal, AnIncompleteOrDamagedJournalIsDroppedAndTheOldHeaderKept)
{
    JournalFixture f;
    f.cutPowerAt(HeaderWriteStep::JOURNAL_WRITTEN, 0);
    // The journal as written before any page of the tape changed.
    const std::string whole = readFile(headerJournalPath(f.path()));
    auto flip = [&](std::size_t at) {
        std::string s = whole;
        s[at] = static_cast<char>(s[at] ^ 0x01);
        return s;
    };
    const std::pair<const char*, std::string> journals[] = {
        {"empty", ""},
        {"head cut short", whole.substr(0, 30)},
        {"half written", whole.substr(0, whole.size() / 2)},
        {"last byte missing", whole.substr(0, whole.size() - 1)},
        {"a byte more", whole + "x"},
        {"a page byte changed", flip(whole.size() - 100)},
        {"a size byte changed", flip(24)},
        {"another signature", flip(0)},
        {"zeros", std::string(whole.size(), '\0')},
    };
    for (const auto& [what, journal] : journals) {
        SCOPED_TRACE(what);
        const std::string copy = f.path("crash.tap");
        writeFile(copy, readFile(f.path()));
        writeFile(headerJournalPath(copy), journal);
        auto tape = f.anotherTape();
        // Opening still succeeds: a journal that fails to decode is deleted, and the tape keeps
        // its old header.
        ASSERT_TRUE(tape->openTapeFile(copy, false));
        EXPECT_TRUE(f.headerOf(copy) == f.oldHeader);
        EXPECT_EQ(tape->autoNameLabel, "before");
        EXPECT_FALSE(fileExists(headerJournalPath(copy)));
        tape->closeTapeFile();
    }
    EXPECT_TRUE(f.port.shown.empty());
}

TEST(HeaderJournal, AJournalForAnotherStateOfTheFileIsNeverApplied)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
    };
    // The journal is tied to the tape's size and to its bytes outside the journal's pages. Byte
    // 20000 lies in page 4 (16384 to 20479), which no run touches.
    const Case cases[] = {
        // Recorded on by a program that knows nothing of journals.
        {"the tape grew", [](std::string& t) { t.append(4096, 'a'); }},
        // Another tape of the same length put in its place.
        {"bytes outside the pages differ", [](std::string& t) { t[20000] = static_cast<char>(t[20000] ^ 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JournalFixture f;
        f.cutPowerAt(HeaderWriteStep::JOURNAL_WRITTEN, 0);
        const std::string copy = f.crashCopy();
        std::string bytes = readFile(copy);
        c.change(bytes);
        writeFile(copy, bytes);
        auto tape = f.anotherTape();
        ASSERT_TRUE(tape->openTapeFile(copy, false));
        EXPECT_EQ(tape->autoNameLabel, "before");
        // The file's header is left exactly as the changed file had it: nothing from the journal
        // was written.
        EXPECT_EQ(readFile(copy).substr(0, 40752), bytes.substr(0, 40752));
        EXPECT_FALSE(fileExists(headerJournalPath(copy)));
    }
}

TEST(HeaderJournal, ANewTapeInThePlaceOfACrashedOneDropsItsJournal)
{
    JournalFixture f;
    f.cutPowerAt(HeaderWriteStep::JOURNAL_WRITTEN, 0);
    // Releases the first Tape so that nothing still holds the file being replaced.
    f.tape.reset();  // the program that was cut off holds the tape no more
    auto tape = f.anotherTape();
    f.port.answers = {vbYes};  // replace the file
    ASSERT_TRUE(tape->newTapeFile(f.path()));
    // Dropping the old journal keeps it from being replayed later onto the new, unrelated file.
    EXPECT_FALSE(fileExists(headerJournalPath(f.path())));
}

TEST(HeaderJournal, AReadOnlyTapeIsReadThroughItsJournalAndLeftAlone)
{
    JournalFixture f;
    // Stopping after the first run leaves a mixed header on disk, so the journal is needed to read
    // the file correctly.
    f.cutPowerAt(HeaderWriteStep::PAGES_WRITTEN, 1);
    const std::string copy = f.crashCopy();
    const std::string mixed = readFile(copy);
    const std::string journal = readFile(headerJournalPath(copy));
    ::chmod(copy.c_str(), 0444);

    auto tape = f.anotherTape();
    ASSERT_TRUE(tape->openTapeFile(copy, false)) << (f.port.shown.empty() ? "" : f.port.shown.back().text);
    EXPECT_TRUE(tape->tapeFileReadOnly);
    // The header is read as the journal describes it, yet the checks below show that neither the
    // file nor the journal is changed.
    EXPECT_EQ(tape->autoNameLabel, "after");
    EXPECT_EQ(std::string(tape->markers[250].comment.data()), "page nine");
    EXPECT_TRUE(checkTapeInvariants(*tape).empty());
    tape->closeTapeFile();
    EXPECT_TRUE(readFile(copy) == mixed);
    EXPECT_TRUE(readFile(headerJournalPath(copy)) == journal);

    // Writable again: the next open finishes the write.
    ::chmod(copy.c_str(), 0644);
    // The same Tape object reopens the file once it is writable, and this time it replays the
    // journal and deletes it.
    ASSERT_TRUE(tape->openTapeFile(copy, false));
    EXPECT_FALSE(tape->tapeFileReadOnly);
    EXPECT_TRUE(f.headerOf(copy) == f.newHeader);
    EXPECT_FALSE(fileExists(headerJournalPath(copy)));
}

TEST(HeaderJournal, AWriteBackLeavesNoJournalAndAJournalThatCannotBeWrittenFailsIt)
{
    JournalFixture f;
    const std::string journal = headerJournalPath(f.path());
    // Where the journal should go stands a folder: nothing can be written there.
    ASSERT_EQ(::mkdir(journal.c_str(), 0755), 0);
    f.tape->headerIsModified = true;
    EXPECT_FALSE(f.tape->writeBackHeader());
    // The flag stays set, so the change is still pending and a later write-back can retry it.
    EXPECT_TRUE(f.tape->headerIsModified);
    EXPECT_TRUE(f.headerOf(f.path()) == f.oldHeader);  // the tape was never touched
    ASSERT_FALSE(f.port.shown.empty());
    EXPECT_EQ(f.port.shown.back().text.rfind("ファイル " + journal + " に書き込めません。", 0), 0u) << f.port.shown.back().text;

    ASSERT_EQ(::rmdir(journal.c_str()), 0);
    // Once the directory is removed, the same pending change goes through and the flag clears.
    EXPECT_TRUE(f.tape->writeBackHeader());
    EXPECT_FALSE(f.tape->headerIsModified);
    EXPECT_TRUE(f.headerOf(f.path()) == f.newHeader);
    EXPECT_FALSE(fileExists(journal));
    f.tape->markers[100].setCommentText("again");
    f.tape->headerIsModified = true;
    // Closing with headerIsModified set writes the header back as well, again leaving no journal
    // behind.
    f.tape->closeTapeFile();
    EXPECT_EQ(readFile(f.path()).substr(23806, 5), "again");
    EXPECT_FALSE(fileExists(journal));
}

}  // namespace
}  // namespace tavisto
