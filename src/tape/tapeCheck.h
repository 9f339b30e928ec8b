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

}  // namespace tavisto
