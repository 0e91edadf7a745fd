/*
 * Converts between logical sector numbers and D88 addresses, in both directions, by arithmetic on
 * the geometry alone.
 */
#include "SectorDevice.h"

namespace d88fs {

d88::SectorAddress addressOf(const Geometry& g, int logical) {
    // With 2 heads of 16 sectors, logical 600 gives cylinder 18, head 1, track 37 and sector 9.
    const int perCylinder = g.sectorsPerTrack * g.heads;
    const int c = logical / perCylinder;
    const int h = logical / g.sectorsPerTrack % g.heads;
    const int track = c * g.tracksPerCylinder + h;
    const int r = g.firstSector + logical % g.sectorsPerTrack;
    return d88::SectorAddress{track < static_cast<int>(d88::kTrackCount) ? track : -1, c, h, r, g.sizeCode};
}

int logicalOf(const Geometry& g, const d88::SectorAddress& a) {
    return (a.c * g.heads + a.h) * g.sectorsPerTrack + a.r - g.firstSector;
}

}  // namespace d88fs
