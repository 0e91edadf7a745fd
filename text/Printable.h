// Bytes from an image shown on a terminal: printable ASCII as it is, every
// other byte as \xNN, so that nothing in an image can steer the terminal.
#pragma once

#include <string>

namespace d88 {

std::string printable(const std::string& bytes);

// The same in double quotes, with backslash and double quote escaped too so
// that the quoted text reads back unambiguously.
std::string quoted(const std::string& bytes);

}  // namespace d88
