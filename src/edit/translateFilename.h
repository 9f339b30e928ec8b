#pragma once
// Song names as file names: the characters file systems forbid (FAT and
// Windows ones too, since the files often go onto sticks and phones) become
// their full-width look-alikes; "/" so never makes a folder.

#include <string>

namespace tavisto {

std::string translateFilename(const std::string& utf8);

}  // namespace tavisto
