#pragma once
// Opening a file the user named for reading, as the import and the name
// lists do: never blocks (a FIFO or device under the name is refused, not
// waited on), and only a regular file is taken.

#include "base/messagePort.h"

#include <cstdint>
#include <string>

namespace tavisto {

// The open descriptor (the caller closes it) and the file's size, or -1 after
// "ファイル … が存在しません" or "ファイルが開けません。…" was shown.
int openReadableFile(const std::string& path, MessagePort& port, std::uint64_t& size);

}  // namespace tavisto
