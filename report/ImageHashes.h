// The hashes an image report carries: of the image file, of each disk as a
// standalone one-disk file would hold it, of each cut's file and each file of
// a disk's file system, and each disk's content digest. Computed once, into
// the report, by addHashes (ReportHashes.h); the renderings only show them.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "Hashes.h"

namespace d88 {

struct DiskHashes {
    HashSet bytes;  // from its offset to its offset plus its size field, clamped to the file
    // SHA-1 over its sectors alone, in an order that does not depend on how
    // the file stores them (the README gives the byte sequence).
    std::array<unsigned char, 20> content{};
    // The same bytes with the write-protect byte 0, when asked for and the
    // byte is not 0.
    std::optional<HashSet> writeProtectCleared;
    std::vector<HashSet> files;  // of the files of its file system, as they are written
};

struct ImageHashes {
    HashSet file;
    std::vector<DiskHashes> disks;              // as ImageReport::disks
    std::vector<std::optional<HashSet>> cuts;   // as ImageReport::cuts; none for a cut not written
};

}  // namespace d88
