// A track's every sector, however many it holds, and which tracks hold a
// disk's content: what the content digest and the comparison of two images
// both walk.
#pragma once

#include <vector>

#include "DiskImageReader.h"

namespace d88 {

// Where the sector data of a header with only 160 track entries begins, as
// older tools wrote it: its entries 160 to 163 are then the first sector's
// header bytes, not entries.
constexpr std::uint32_t kShortHeaderSize = kTrackTableOffset + 160 * kTrackEntrySize;  // 672

// Whether the selected disk's header is one of 160 entries: the lowest
// non-zero entry among entries 0 to 159, which are entries either way, is 672.
bool hasShortHeader(const DiskImageReader& reader);

// Whether the track's sectors belong to the selected disk's content: its
// entry is present (not 0, within the disk size) and, in a header of 160
// entries, it is one of them.
bool isContentTrack(const DiskImageReader& reader, int track, bool shortHeader);

// Lists every sector header of the track in file order into sectors; the
// status of the walk (Found, TrackAbsent or ReadError).
Lookup listAllSectors(DiskImageReader& reader, int track, std::vector<SectorEntry>& sectors);

}  // namespace d88
