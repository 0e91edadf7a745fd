// A disk's content digest: SHA-1 over its sectors alone, in an order that
// does not depend on how the file stores them (the README gives the byte
// sequence), so that two images of one disk agree however they were written.
#pragma once

#include <array>
#include <system_error>

#include "DiskImageReader.h"

namespace d88 {

// The content digest of the reader's disk index; the error when the image
// could not be read.
std::error_code contentDigest(DiskImageReader& reader, int index, std::array<unsigned char, 20>& digest);

}  // namespace d88
