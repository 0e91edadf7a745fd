// The one decision of what a cut gets: its run read from the image into a
// cut buffer, and what came of it. d88cut writes from it, d88info and the
// page report it.
#pragma once

#include <vector>

#include "Cuts.h"
#include "DiskImageReader.h"

namespace d88 {

// The one buffer size every cut is read into: 327,680 bytes.
constexpr int kCutBufferSize = 0x50000;

static_assert(longestCut() <= kCutBufferSize, "every built-in cut fits the cut buffer");

enum class CutStatus {
    Whole,       // every byte read
    Short,       // some bytes read: written at full length, zero past them
    NotWritten,  // no byte read: no file
};

// A sector a run read whole, by its address and where its data lies.
struct UsedSector {
    SectorAddress address;
    std::int64_t dataOffset;
};

struct CutOutcome {
    CutStatus status;
    int wanted;     // skip + length
    int got;        // bytes of the run read in whole chunks
    int bytesRead;  // of them, bytes of the file's length
    // For a short or unwritten cut: the first sector that could not be read
    // and what its lookup found.
    SectorAddress firstUnread;
    SectorLookup why;
    std::vector<UsedSector> sectors;  // in run order
};

// Selects the disk the cuts come from, the image's first, and the sector
// numbers its tracks run through.
void prepareForCutting(DiskImageReader& reader);

// Reads the cut's run into buffer (kCutBufferSize bytes) from its first byte,
// zero past the bytes read, so that buffer + skip holds the file's bytes.
// A read error shows as a lookup of Lookup::ReadError.
CutOutcome readCut(DiskImageReader& reader, const Cut& cut, unsigned char* buffer);

}  // namespace d88
