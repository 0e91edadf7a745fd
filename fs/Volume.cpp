#include "Volume.h"

#include <climits>

namespace d88fs {
namespace detail {

SectorIo::Read SectorIo::read(const d88::SectorAddress& at, Bytes& dest) {
    const d88::SectorLookup found = reader_.findSector(at);
    Read result{d88::stopReasonFor(found, static_cast<int>(dest.size())), found.sector};
    if (result.ok() && !reader_.readData(found.sector, dest)) result.reason = d88::StopReason::ReadError;
    return result;
}

SectorRef SectorIo::ref(const d88::SectorAddress& at) {
    const d88::SectorLookup found = reader_.findSector(at);
    const bool there = found.status == d88::Lookup::Found || found.status == d88::Lookup::CutShort;
    return SectorRef{at, there ? found.sector.index : -1};
}

bool readDirectorySector(SectorIo& io, const d88::SectorAddress& at, Bytes& dest, Listing& listing) {
    const SectorIo::Read read = io.read(at, dest);
    if (!read.ok() && listing.status == ListStatus::Whole) {
        listing.status = ListStatus::SectorUnreadable;
        listing.stop = at;
        listing.stopReason = read.reason;
        listing.stopped = read.sector;
    }
    return read.ok();
}

d88::SectorAddress addressOf(const Geometry& g, int logical) {
    const int perCylinder = g.sectorsPerTrack * g.heads;
    const int c = logical / perCylinder;
    const int h = logical / g.sectorsPerTrack % g.heads;
    const int track = c * g.tracksPerCylinder + h;
    const int r = g.firstSector + logical % g.sectorsPerTrack;
    return d88::SectorAddress{track < static_cast<int>(d88::kTrackCount) ? track : -1, c, h, r, g.sizeCode};
}

Chain claimChain(const Volume& volume, int start, std::vector<int>& claims, int owner) {
    Chain chain;
    int cluster = start;
    // Every step claims a cluster, so the walk ends within clusterCount steps.
    for (;;) {
        if (!volume.inRange(cluster)) {
            chain.end = ChainEnd::OutOfRange;
            return chain;
        }
        int& claim = claims[static_cast<std::size_t>(cluster - volume.firstCluster)];
        if (claim == owner) {
            chain.end = ChainEnd::Loop;
            return chain;
        }
        if (claim != -1 || volume.system[static_cast<std::size_t>(cluster - volume.firstCluster)]) {
            chain.end = claim != -1 ? ChainEnd::CrossLinked : ChainEnd::Reserved;
            return chain;
        }
        const Link& link = volume.link(cluster);
        if (link.kind == LinkKind::Free || link.kind == LinkKind::Reserved) {
            chain.end = link.kind == LinkKind::Free ? ChainEnd::Free : ChainEnd::Reserved;
            return chain;
        }
        claim = owner;
        chain.clusters.push_back(cluster);
        if (link.kind == LinkKind::End) {
            chain.end = ChainEnd::EndCode;
            chain.lastClusterSectors = link.value;
            return chain;
        }
        cluster = link.value;
    }
}

std::vector<d88::SectorAddress> chainSectors(const Volume& volume, const Chain& chain) {
    std::vector<d88::SectorAddress> out;
    for (std::size_t i = 0; i < chain.clusters.size(); ++i) {
        const bool last = i + 1 == chain.clusters.size() && chain.end == ChainEnd::EndCode;
        const int count = last ? chain.lastClusterSectors : volume.sectorsPerCluster;
        for (int s = 0; s < count; ++s) out.push_back(addressOf(volume.geometry, volume.logical(chain.clusters[i], s)));
    }
    return out;
}

void claimEntry(SectorIo& io, const Volume& volume, Entry& entry, std::vector<int>& claims, int owner) {
    const Chain chain = claimChain(volume, entry.startCluster, claims, owner);
    entry.clusters = chain.clusters;
    entry.chainEnd = chain.end;
    entry.lastClusterSectors = chain.lastClusterSectors;
    for (const d88::SectorAddress& at : chainSectors(volume, chain)) entry.sectors.push_back(io.ref(at));
    if (chain.end != ChainEnd::EndCode || chain.clusters.empty()) return;
    for (int s = chain.lastClusterSectors; s < volume.sectorsPerCluster; ++s) {
        entry.slackSectors.push_back(io.ref(addressOf(volume.geometry, volume.logical(chain.clusters.back(), s))));
    }
}

void finishListing(SectorIo& io, const Volume& volume, const std::vector<int>& claims, Listing& listing) {
    listing.kind = volume.kind;
    listing.geometry = volume.geometry;
    listing.clusterCount = volume.clusterCount;
    listing.clusterSize = volume.sectorsPerCluster * volume.geometry.sectorSize;
    for (const Volume::AreaRange& range : volume.areas) {
        SystemArea area{range.kind, {}};
        for (int i = 0; i < range.count; ++i) area.sectors.push_back(io.ref(addressOf(volume.geometry, range.first + i)));
        listing.areas.push_back(std::move(area));
    }
    for (int i = 0; i < volume.clusterCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const bool free = volume.links[at].kind == LinkKind::Free;
        if (free) {
            ++listing.clustersFree;
        } else {
            ++listing.clustersUsed;
        }
        if (volume.system[at] || claims[at] != -1) continue;
        std::vector<SectorRef>& into = free ? listing.freeSectors : listing.unownedSectors;
        for (int s = 0; s < volume.sectorsPerCluster; ++s) {
            into.push_back(io.ref(addressOf(volume.geometry, volume.logical(volume.firstCluster + i, s))));
        }
    }
}

}  // namespace detail
}  // namespace d88fs
