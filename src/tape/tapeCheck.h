#pragma once
// Every invariant a tape at rest keeps, for repair and for tests: the blocks
// tile the data region, the lists agree with each other and the markers lie
// sorted on the tape.

#include "tape/tapeRecords.h"

#include <string>
#include <vector>

namespace tavisto {

// One line per violation; empty when the tape is sound. recordingBlock is the
// block an open append run holds (-1 for a tape at rest).
std::vector<std::string> checkTapeInvariants(const TapeHeader& h, int recordingBlock = -1);

// A tape file as a crash or damage may leave it.
struct TapeFileCheck {
    std::vector<std::string> faults;       // damage: something is or would be lost
    std::vector<std::string> recoverable;  // a crash's traces that the next open for writing repairs
};

// The invariants of a tape whose file is fileLength bytes long, with the
// traces of an unfinished append run (blocks left out of freeList) told apart
// from damage, and audio the header counts beyond the end of the file as damage.
TapeFileCheck checkTapeFile(const TapeHeader& h, double fileLength);

// Blocks of posList whose audio reaches beyond fileLength, in file order.
std::vector<int> blocksPastEnd(const TapeHeader& h, double fileLength);

}  // namespace tavisto
