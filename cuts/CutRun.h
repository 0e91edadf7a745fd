// The one decision of what a cut gets: its run read from the image, the bytes
// of its file, and why it stopped short if it did. d88cut writes from it,
// d88info and the page report it; nothing reads a run twice.
#pragma once

#include <cstdint>
#include <vector>

#include "Cuts.h"
#include "DiskImageReader.h"
#include "Output.h"

namespace d88 {

// A sector a run read whole: its address, and where the reader found it, by
// the track it was read from and its place in that track's file order.
struct UsedSector {
    SectorAddress address;
    int index;
    std::int64_t dataOffset;
};

// A run's output is named by its cut, is as long as the cut, and a short one
// is zero-filled: its bytes, no longer than the longest cut, are held whole.
struct CutResult : Output {
    Cut cut;
    std::vector<unsigned char> bytes;  // what is written, the zeros of a short one included
    // For a short or unwritten cut: why, the first sector that could not be
    // read, the chunk asked of it and its header when one was found.
    StopReason reason;
    SectorAddress firstUnread;
    int chunk;
    SectorEntry stopped;
    std::vector<UsedSector> sectors;  // in run order
};

// Reads one cut's run from the selected disk.
CutResult readCut(DiskImageReader& reader, const Cut& cut);

// Every cut of disk, in order. A read error ends the list: its last result
// is the cut it stopped, whose reason is StopReason::ReadError.
std::vector<CutResult> runCuts(DiskImageReader& reader, int disk = 0);

// Whether any cut read a byte.
bool anyCutRead(const std::vector<CutResult>& cuts);

}  // namespace d88
