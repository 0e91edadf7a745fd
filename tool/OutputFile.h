// Writing one output file so that an existing file is replaced only by whole
// new contents.
#pragma once

#include <cstddef>
#include <string>

namespace d88 {

// Writes size bytes, byte-exact, to the file path. The bytes go to a new
// temporary file beside it, which is then renamed over path. On failure the
// file at path is left as it was, no temporary file remains, reason says what
// failed and why, and the result is false.
bool writeFileReplacing(const std::string& path, const unsigned char* data, std::size_t size,
                        std::string& reason);

}  // namespace d88
