#pragma once
// A song name list file read as the names are given out: line by line and
// only as far as there are songs to name, so a huge or endless file costs
// neither memory nor time.

#include "base/messagePort.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tavisto {

// The first maxLines lines of the file at path, as UTF-8. A BOM says UTF-8,
// UTF-16LE or UTF-16BE; without one the lines are UTF-8 when the lines read
// are valid UTF-8, else CP932. Lines end in CR LF, LF or CR; a last line
// without its break counts unless empty. Of a line only its first
// kNameLineBytes bytes are kept (a name holds far fewer). False after a
// message when the file cannot be opened or read.
bool readNameListFile(const std::string& path, std::size_t maxLines, MessagePort& port,
                      std::vector<std::string>& lines);

constexpr std::size_t kNameLineBytes = 4096;

}  // namespace tavisto
