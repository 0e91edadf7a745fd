// Bytes from an image shown on a terminal: printable ASCII as it is, every
// other byte as \xNN, so that nothing in an image can steer the terminal.
#pragma once

#include <cstddef>
#include <string>

namespace d88 {

// Backslash and double quote are escaped too, so a quoted result reads back
// unambiguously.
std::string printable(const char* bytes, std::size_t size);
inline std::string printable(const std::string& bytes) { return printable(bytes.data(), bytes.size()); }

}  // namespace d88
