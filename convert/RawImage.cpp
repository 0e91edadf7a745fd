/*
 * Flattens a disk into a buffer sized from its geometry, reading each sector straight into its
 * computed place and giving up at the first track or sector that doesn't match.
 */
#include "RawImage.h"

#include "TrackSectors.h"

namespace d88 {

bool rawImageOf(DiskImageReader& reader, const Geometry& g, std::vector<unsigned char>& out) {
    const std::size_t sectorSize = static_cast<std::size_t>(g.sectorSize);
    const std::size_t trackSize = sectorSize * static_cast<std::size_t>(g.sectors);
    const int tracks = g.cylinders * g.heads;
    out.assign(trackSize * static_cast<std::size_t>(tracks), 0);
    std::vector<SectorEntry> sectors;
    for (int t = 0; t < tracks; ++t) {
        if (listAllSectors(reader, t, sectors) != Lookup::Found ||
            sectors.size() != static_cast<std::size_t>(g.sectors)) {
            return false;
        }
        // Sector R goes to place R - 1 of its track, whatever order the
        // file stores them in.
        for (const SectorEntry& e : sectors) {
            // R is bounded before it becomes an offset, so the write below stays inside its own
            // track.
            if (e.r < 1 || e.r > g.sectors || e.dataSize != g.sectorSize || e.available < e.dataSize) return false;
            // With 16 sectors of 256, track 1's sector 3 lands at 4096 + 512 = 4608.
            const std::size_t at = trackSize * static_cast<std::size_t>(t) + sectorSize * static_cast<std::size_t>(e.r - 1);
            if (!reader.readData(e, ByteSpan(out.data() + at, sectorSize))) return false;
        }
    }
    return true;
}

}  // namespace d88
