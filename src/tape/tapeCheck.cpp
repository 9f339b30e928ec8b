/*
 * Checks a parsed tape header against the rules a tape at rest keeps, and returns one readable
 * line for each violation. checkTape runs the steps in a fixed order: the block table size, the
 * list links, posList tiling, timeList membership and length, freeList membership and order, and
 * finally the markers against the length timeList gives. The first two steps end the run early,
 * because every later step indexes blocks and walks the lists. checkTapeFile adds a check for
 * audio past the end of the file, and sends blocks missing from freeList to a separate recoverable
 * list.
 */
#include "tape/tapeCheck.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace tavisto {

namespace {

// Formats into a 256-byte buffer, so a message longer than 255 characters is cut short.
__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...)
{
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// The three lists' links; false when one is broken, as nothing else can be walked then.
bool checkBlockLinks(const TapeHeader& h, int n, std::vector<std::string>& out)
{
    const char* names[] = {"posList", "timeList", "freeList"};
    const BlockList* lists[] = {&h.posList, &h.timeList, &h.freeList};
    bool linksSound = true;
    for (int i = 0; i < 3; ++i) {
        // A list whose link table isn't n entries long is reported as the wrong size, and
        // checkLinks is never called on it.
        const std::string what = static_cast<int>(lists[i]->links.size()) == n ? lists[i]->checkLinks() : "wrong size";
        if (!what.empty()) {
            out.push_back(std::string(names[i]) + ": links broken: " + what);
            linksSound = false;
        }
    }
    return linksSound;
}

// The blocks in file order lie end to end from the data offset.
void checkPosList(const TapeHeader& h, std::vector<std::string>& out)
{
    // Walks posList from its first block, which must start at dataOffset; each later block must
    // start where the one before it ended. For example, dataOffset 2604 and a first block of size
    // 1000 make 3604 the expected start of the next block.
    double expected = h.dataOffset;
    double previousOffset = -1;
    for (int b = h.posList.first; b >= 0; b = h.posList.nextOf(b)) {
        const TapeBlock& k = h.blocks[b];
        // Only entries below maxBlocks may be on the list, so the table's final entry, index
        // maxBlocks, is reported.
        if (b >= h.maxBlocks) {
            out.push_back(format("posList: block %d is beyond the usable entries", b));
        }
        if (k.fileOffset != expected) {
            out.push_back(format("posList: block %d starts at %.17g, expected %.17g", b, k.fileOffset, expected));
        }
        if (k.fileOffset <= previousOffset) {
            out.push_back(format("posList: block %d is not in ascending file order", b));
        }
        // Negated comparisons make a NaN used count as out of range too.
        if (!(k.used >= 0) || !(k.used <= k.size)) {
            out.push_back(format("block %d: used %.17g outside 0 ... size %.17g", b, k.used, k.size));
        }
        previousOffset = k.fileOffset;
        expected = k.fileOffset + k.size;
    }
    if (h.posList.count == 0) {
        out.push_back("posList is empty");
    }
}

// The tape length in bytes: what the blocks in time order hold.
double checkTimeList(const TapeHeader& h, std::vector<std::string>& out)
{
    // Sums used, not size, in timeList order, so spare bytes at the end of a block add nothing to
    // the length the markers are checked against.
    double tapeLength = 0;
    for (int b = h.timeList.first; b >= 0; b = h.timeList.nextOf(b)) {
        if (!h.posList.contains(b)) {
            out.push_back(format("timeList: block %d is not in posList", b));
        }
        tapeLength += h.blocks[b].used;
    }
    return tapeLength;
}

// Every block but the one being recorded is free, the most spare bytes first.
void checkFreeList(const TapeHeader& h, int n, int recordingBlock, std::vector<std::string>* recoverable,
                   std::vector<std::string>& out)
{
    // Every table entry is tested, not just list members. A posList block other than
    // recordingBlock must be on freeList, and no other block may be. Missing members go to
    // recoverable when the caller passes it; otherwise they count as damage.
    for (int b = 0; b < n; ++b) {
        const bool shouldBeFree = h.posList.contains(b) && b != recordingBlock;
        if (shouldBeFree && !h.freeList.contains(b)) {
            (recoverable ? *recoverable : out)
                .push_back(format("freeList: block %d of posList is missing (left by an unfinished append)", b));
        }
        if (!shouldBeFree && h.freeList.contains(b)) {
            out.push_back(format("freeList: block %d should not be a member", b));
        }
    }
    // freeList must be ordered by spare bytes, largest first, and starting from HUGE_VAL lets the
    // first block pass. With spares of 500, 300 and 400, the third block is flagged.
    double previousSpare = HUGE_VAL;
    for (int b = h.freeList.first; b >= 0; b = h.freeList.nextOf(b)) {
        const double spare = h.blocks[b].size - h.blocks[b].used;
        if (spare > previousSpare) {
            out.push_back(format("freeList: block %d has more spare bytes (%.17g) than the one before it", b, spare));
        }
        previousSpare = spare;
    }
}

void checkMarkers(const TapeHeader& h, double tapeLength, std::vector<std::string>& out)
{
    // An out-of-range count stops the marker check here, before the loop uses it as a bound.
    if (h.numMarkers < 0 || h.numMarkers > h.maxMarkers) {
        out.push_back(format("numMarkers %d outside 0 ... maxMarkers %d", int{h.numMarkers}, int{h.maxMarkers}));
        return;
    }
    double previousPos = -HUGE_VAL;
    // Also bounded by the size of the markers vector, so a short vector is walked only as far as
    // it goes.
    for (int m = 0; m < h.numMarkers && m < static_cast<int>(h.markers.size()); ++m) {
        const Marker& k = h.markers[m];
        if (k.kind != MARKER_SONG && k.kind != MARKER_MARK) {
            out.push_back(format("marker %d: kind %d is neither song (0) nor mark (1)", m, int{k.kind}));
        }
        // Positions must lie from 0 to the summed used bytes, and a NaN fails this test. Equal
        // neighbouring positions pass; only a decrease is reported.
        if (!(k.pos >= 0) || !(k.pos <= tapeLength)) {
            out.push_back(format("marker %d: position %.17g outside the tape (length %.17g)", m, k.pos, tapeLength));
        }
        if (k.pos < previousPos) {
            out.push_back(format("marker %d: position %.17g before the marker ahead of it", m, k.pos));
        }
        previousPos = k.pos;
    }
}

// recoverable, when given, takes the traces of an unfinished append run.
std::vector<std::string> checkTape(const TapeHeader& h, int recordingBlock, std::vector<std::string>* recoverable)
{
    std::vector<std::string> out;
    // Tables hold maxBlocks + 1 entries, and the size must match before any block is indexed.
    const int n = h.maxBlocks + 1;
    if (static_cast<int>(h.blocks.size()) != n) {
        out.push_back("block table has the wrong size");
        return out;
    }
    // The lists can't be walked past a broken link, so only the errors found so far are returned.
    if (!checkBlockLinks(h, n, out)) {
        return out;
    }
    checkPosList(h, out);
    const double tapeLength = checkTimeList(h, out);
    checkFreeList(h, n, recordingBlock, recoverable, out);
    checkMarkers(h, tapeLength, out);
    return out;
}

}  // namespace

std::vector<std::string> checkTapeInvariants(const TapeHeader& h, int recordingBlock)
{
    // With no recoverable list, blocks missing from freeList count as violations here.
    return checkTape(h, recordingBlock, nullptr);
}

std::vector<int> blocksPastEnd(const TapeHeader& h, double fileLength)
{
    std::vector<int> out;
    const int n = static_cast<int>(h.blocks.size());
    int steps = 0;
    // Stops at an index outside the table or after n steps, so a bad or cyclic link in an
    // unchecked header still ends the walk.
    for (int b = h.posList.first; b >= 0 && b < n && steps++ < n; b = h.posList.nextOf(b)) {
        const TapeBlock& k = h.blocks[b];
        // Empty blocks are skipped. A block at fileOffset 1000 with 500 bytes used, in a 1400-byte
        // file, reaches byte 1500 and is listed.
        if (k.used > 0 && k.fileOffset + k.used > fileLength) {
            out.push_back(b);
        }
    }
    return out;
}

TapeFileCheck checkTapeFile(const TapeHeader& h, double fileLength)
{
    TapeFileCheck c;
    // -1 means no append run is open, so every posList block should be on freeList.
    c.faults = checkTape(h, -1, &c.recoverable);
    // Audio past the end is only looked for on a header that passes the invariants; recoverable
    // traces alone don't stop this check.
    if (!c.faults.empty()) {
        return c;
    }
    for (const int b : blocksPastEnd(h, fileLength)) {
        const TapeBlock& k = h.blocks[b];
        c.faults.push_back(format("block %d: audio up to byte %.17g lies past the end of the file (%.17g bytes)", b,
                                  k.fileOffset + k.used, fileLength));
    }
    return c;
}

}  // namespace tavisto
