// Writing one output file so that an existing file is replaced only by whole
// new contents.
#pragma once

#include <cstddef>
#include <string>

namespace d88 {

// Writes size bytes, byte-exact, to the file path. Where the system has
// unnamed files (Linux: O_TMPFILE) the bytes go to one in path's directory,
// which is named only once it is complete: straight as path when nothing
// stands there, else as a temporary that is then renamed over path.
// Elsewhere they go to a new named temporary beside path, renamed over it.
// Whatever stands at path, a link included, is replaced, never written
// through. A file replaced keeps its permission bits; a new one gets 0666
// less the umask. On failure the file at path is left as it was, no
// temporary file remains, reason says what failed and why, and the result
// is false.
bool writeFileReplacing(const std::string& path, const unsigned char* data, std::size_t size,
                        std::string& reason);

}  // namespace d88
