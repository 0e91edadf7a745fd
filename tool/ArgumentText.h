// Command-line arguments as the programs hold them, and a check on what an
// output name stands for before it is written.
#pragma once

#include <string>

namespace d88 {

// The argument as UTF-8: as it is on POSIX; on Windows it comes in the ANSI
// code page and is converted.
std::string argumentText(const char* argument);

// Whether anything stands at path: a file, a directory, a link, even one
// that leads nowhere.
bool somethingStandsAt(const std::string& path);

}  // namespace d88
