// Paths on Windows. The programs hold every output path as UTF-8, since the
// names of a disk's files are UTF-8 on every platform; Windows opens them
// through its wide API, and an argument from the command line, in the
// console's ANSI code page, becomes UTF-8 first.
#pragma once

#ifdef _WIN32

#include <string>

namespace d88 {

// UTF-8 as UTF-16 for the wide API.
std::wstring widePath(const std::string& utf8);

// A command-line argument in the ANSI code page as UTF-8.
std::string utf8Argument(const char* argument);

}  // namespace d88

#endif
