/*
 * Adds up a track's bytes from its encoding's field lengths and its sectors' data lengths, then
 * shares what is left of the capacity equally among the sectors as the gap after data.
 */
#include "FloppyTrack.h"

namespace d88 {
namespace {

// The track's bytes before any gap after data is counted.
std::int64_t fixedBytes(const TrackFormat& f, const std::vector<int>& dataLengths) {
    std::int64_t bytes = f.gap4a + f.sync + f.indexMark + f.gap1;
    for (int length : dataLengths) {
        bytes += f.sync + f.mark + kIdBytes + kCrcBytes + f.gap2 + f.sync + f.mark + std::int64_t{length} + kCrcBytes;
    }
    return bytes;
}

}  // namespace

std::int64_t leastTrackBytes(Encoding encoding, const std::vector<int>& dataLengths) {
    const TrackFormat& f = formatOf(encoding);
    return fixedBytes(f, dataLengths) + std::int64_t{f.gap3Least} * static_cast<std::int64_t>(dataLengths.size());
}

int gapAfterData(Encoding encoding, const std::vector<int>& dataLengths, int capacity) {
    const TrackFormat& f = formatOf(encoding);
    if (leastTrackBytes(encoding, dataLengths) > capacity) return -1;
    if (dataLengths.empty()) return f.gap3Most;
    // Sixteen 256-byte MFM sectors take 146 + 16 * 318 = 5234 bytes; of 6250 that leaves 1016, or
    // 63 each, rounded down so the gaps cannot overrun the track.
    const std::int64_t room = (capacity - fixedBytes(f, dataLengths)) / static_cast<std::int64_t>(dataLengths.size());
    return room < f.gap3Most ? static_cast<int>(room) : f.gap3Most;
}

}  // namespace d88
