// The hashes an image report carries: of the image file, of each disk as a
// standalone one-disk file would hold it, of each cut's file and each whole
// file of a disk's file system, and each disk's content digest. Computed
// once, into the report, by addHashes (ReportHashes.h); the renderings only
// show them.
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
    // Of the files of its file system, as they are written; none for a short
    // one, so that nothing is hashed over the zeros that fill it.
    std::vector<std::optional<HashSet>> files;
};

struct ImageHashes {
    HashSet file;
    std::vector<DiskHashes> disks;              // as ImageReport::disks
    std::vector<std::optional<HashSet>> cuts;   // as ImageReport::cuts; none for a cut not written
};

}  // namespace d88
