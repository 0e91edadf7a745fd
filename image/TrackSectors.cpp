#include "TrackSectors.h"

namespace d88 {

bool hasShortHeader(const DiskImageReader& reader) {
    std::uint32_t lowest = 0;
    for (int t = 0; t < 160; ++t) {
        const std::uint32_t entry = reader.trackEntry(t);
        if (entry != 0 && (lowest == 0 || entry < lowest)) lowest = entry;
    }
    return lowest == kShortHeaderSize;
}

bool isContentTrack(const DiskImageReader& reader, int track, bool shortHeader) {
    return reader.hasTrack(track) && !(shortHeader && track >= 160);
}

Lookup listAllSectors(DiskImageReader& reader, int track, std::vector<SectorEntry>& sectors) {
    // Most tracks fit the first try; a walk never reads more than 65,535
    // headers, so the second holds any track.
    for (const std::size_t room : {std::size_t{64}, std::size_t{65536}}) {
        sectors.resize(room);
        const TrackListing listing = reader.listSectors(track, sectors);
        sectors.resize(static_cast<std::size_t>(listing.count));
        if (!listing.full || listing.status != Lookup::Found) return listing.status;
    }
    return Lookup::Found;
}

}  // namespace d88
