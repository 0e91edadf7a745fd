// What d88info says of one present track, from its sector IDs in file order.
#pragma once

#include <cstdint>
#include <string>

namespace d88 {

// The sectors a standard track holds, and the size code of all of them.
constexpr int kStandardFirstSector = 1;
constexpr int kStandardLastSector = 16;
constexpr int kStandardSizeCode = 1;

// Describes a track whose entry is not 0 and lies within its disk. ids holds
// count entries of C, H, R, N bytes; more is set when the listing was full
// and the track may hold further sectors. A standard track (sectors 1 to 16,
// each once, size code 1, C and H as its index implies) gets one short line;
// any other spells out its IDs and names what is odd about it.
std::string describeTrack(int track, std::uint32_t entry, const unsigned char* ids, int count, bool more);

}  // namespace d88
