/*
 * Turns a detected volume into a listing, and reads and writes its FAT, for formats that keep a
 * directory area and cluster chains. A directory walk decodes the entries, each entry claims the
 * clusters of its chain, and what is left unclaimed is sorted into free and unowned sectors at the
 * end. The claims table ties these steps together: it has one slot per cluster, -1 until a file
 * takes it and then that file's index in the listing. Format differences come in through the entry
 * codec and the volume's encodeLinks.
 */
#include "Volume.h"

#include <algorithm>

namespace d88fs {
namespace detail {

bool readDirectorySector(SectorDevice& device, int logical, Bytes& dest, Listing& listing) {
    const SectorDevice::Read read = device.read(logical, dest);
    // Only the first failure is recorded; later ones leave status and stop as they are, so the
    // listing names the sector where trouble began.
    if (!read.ok() && listing.status == ListStatus::Whole) {
        listing.status = ListStatus::SectorUnreadable;
        listing.stop = device.address(logical);
        listing.stopReason = read.reason;
        listing.stopped = read.sector;
    }
    return read.ok();
}

// Builds the table sector by sector, each from the first copy that reads, so the result may mix
// copies. A sector that no copy yields stays zero with its readable flag false, and callers must
// check the flag before trusting those bytes.
void readFat(SectorDevice& device, const FatPlace& place, Bytes& table, std::vector<bool>& readable) {
    const auto size = static_cast<std::size_t>(device.geometry().sectorSize);
    table.assign(static_cast<std::size_t>(place.sectors) * size, 0);
    readable.assign(static_cast<std::size_t>(place.sectors), false);
    Bytes one(size);
    for (int s = 0; s < place.sectors; ++s) {
        const auto at = static_cast<std::size_t>(s);
        for (int copy = 0; copy < place.copies && !readable[at]; ++copy) {
            // With first 605, one sector a copy and a stride of 1, the copies are tried at 605,
            // 606 and 607.
            if (device.read(place.first + copy * place.stride + s, one).ok()) {
                std::copy(one.begin(), one.end(), table.begin() + static_cast<std::ptrdiff_t>(at * size));
                readable[at] = true;
            }
        }
    }
}

// The table is read before it is encoded so that bytes encodeLinks does not set keep their values
// on disk. All copies are then written from this one table, which makes them alike even if they
// differed before. The first failed write ends the work, with the sectors before it already
// written.
WriteStatus writeLinks(SectorDevice& device, const Volume& volume) {
    const FatPlace& place = volume.fat;
    Bytes table;
    std::vector<bool> readable;
    readFat(device, place, table, readable);
    // A sector not read would be written with no more than the links in it.
    if (std::find(readable.begin(), readable.end(), false) != readable.end()) return WriteStatus::Unreadable;
    volume.format->encodeLinks(volume, table);
    const auto size = static_cast<std::size_t>(device.geometry().sectorSize);
    Bytes one(size);
    for (int copy = 0; copy < place.copies; ++copy) {
        for (int s = 0; s < place.sectors; ++s) {
            const auto from = table.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(s) * size);
            std::copy(from, from + static_cast<std::ptrdiff_t>(size), one.begin());
            const WriteStatus status = device.write(place.first + copy * place.stride + s, one);
            if (status != WriteStatus::Written) return status;
        }
    }
    return WriteStatus::Written;
}

// Follows the links from start and marks each cluster it accepts with owner, which must not be -1,
// the mark of an unclaimed cluster. A chain that ends badly still returns the clusters gathered so
// far: 5 to 6 and back to 5 gives clusters 5 and 6 with the end Loop.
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
        // Tested before the general claim check, since a cluster this chain already holds would
        // otherwise be reported as cross-linked.
        if (claim == owner) {
            chain.end = ChainEnd::Loop;
            return chain;
        }
        if (claim != -1 || volume.system[static_cast<std::size_t>(cluster - volume.firstCluster)]) {
            chain.end = claim != -1 ? ChainEnd::CrossLinked : ChainEnd::Reserved;
            return chain;
        }
        const Link& link = volume.link(cluster);
        // Returning before the claim leaves this cluster unowned, so finishListing can still sort
        // it by its link.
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

// Needs startCluster already decoded. With 8 sectors a cluster and an end code of 3, the last
// cluster adds 3 sectors to the file and 5 to its slack; a chain without an end code counts its
// clusters whole and has no slack.
void claimEntry(SectorDevice& device, const Volume& volume, Entry& entry, std::vector<int>& claims, int owner) {
    const Chain chain = claimChain(volume, entry.startCluster, claims, owner);
    entry.clusters = chain.clusters;
    entry.chainEnd = chain.end;
    entry.lastClusterSectors = chain.lastClusterSectors;
    // Whole clusters, the last one only as far as its end code says it is used.
    for (std::size_t i = 0; i < chain.clusters.size(); ++i) {
        const bool last = i + 1 == chain.clusters.size() && chain.end == ChainEnd::EndCode;
        const int count = last ? chain.lastClusterSectors : volume.sectorsPerCluster;
        for (int s = 0; s < count; ++s) entry.sectors.push_back(device.ref(volume.logical(chain.clusters[i], s)));
    }
    if (chain.end != ChainEnd::EndCode || chain.clusters.empty()) return;
    for (int s = chain.lastClusterSectors; s < volume.sectorsPerCluster; ++s) {
        entry.slackSectors.push_back(device.ref(volume.logical(chain.clusters.back(), s)));
    }
}

// Must run after all entries have made their claims, or their clusters would be listed as unowned.
void finishListing(SectorDevice& device, const Volume& volume, const std::vector<int>& claims, Listing& listing) {
    listing.format = volume.format;
    listing.geometry = volume.geometry;
    listing.clusterCount = volume.clusterCount;
    listing.clusterSize = volume.sectorsPerCluster * volume.geometry.sectorSize;
    for (const Volume::AreaRange& range : volume.areas) {
        SystemArea area{range.kind, {}};
        for (int i = 0; i < range.count; ++i) area.sectors.push_back(device.ref(range.first + i));
        listing.areas.push_back(std::move(area));
    }
    for (int i = 0; i < volume.clusterCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The counts go by the FAT link alone, so system clusters and clusters of broken chains
        // are included; only the sector lists below depend on the claims.
        const bool free = volume.links[at].kind == LinkKind::Free;
        if (free) {
            ++listing.clustersFree;
        } else {
            ++listing.clustersUsed;
        }
        if (volume.system[at] || claims[at] != -1) continue;
        std::vector<SectorRef>& into = free ? listing.freeSectors : listing.unownedSectors;
        for (int s = 0; s < volume.sectorsPerCluster; ++s) {
            into.push_back(device.ref(volume.logical(volume.firstCluster + i, s)));
        }
    }
}

// Visits listed entries in disk order and skips a sector that cannot be read, going on with the
// next. A null listing, as probes pass, means such failures are not recorded.
void walkDirectory(SectorDevice& device, int first, int count, const EntryCodec& codec, Listing* listing,
                   const std::function<void(Entry&)>& visit) {
    Bytes sector(static_cast<std::size_t>(device.geometry().sectorSize));
    for (int i = 0; i < count; ++i) {
        const bool read = listing != nullptr ? readDirectorySector(device, first + i, sector, *listing)
                                             : device.read(first + i, sector).ok();
        if (!read) continue;
        // Entries do not cross sectors: 256 bytes hold 16 entries of 16, and a remainder too short
        // for an entry is ignored.
        for (std::size_t at = 0; at + codec.size <= sector.size(); at += codec.size) {
            const unsigned char* p = sector.data() + at;
            if (!codec.listed(p)) continue;
            Entry entry = codec.decode(p);
            entry.entrySector = first + i;
            entry.entryOffset = at;
            visit(entry);
        }
    }
}

bool directoryPlausible(SectorDevice& device, int first, int count, const EntryCodec& codec,
                        const std::function<bool(const Entry&)>& plausible) {
    int listed = 0, good = 0;
    walkDirectory(device, first, count, codec, nullptr, [&](const Entry& entry) {
        ++listed;
        if (plausible(entry)) ++good;
    });
    // A strict majority must be plausible: 2 of 3 pass, 2 of 4 do not. A directory with no listed
    // entries passes, since a blank disk has none.
    return listed == 0 || good > listed - good;
}

// The volume must have a Directory area, because the search result is used without a check.
Listing listDirectoryArea(SectorDevice& device, const Volume& volume, const EntryCodec& codec) {
    Listing listing;
    std::vector<int> claims(static_cast<std::size_t>(volume.clusterCount), -1);
    const auto directory = std::find_if(volume.areas.begin(), volume.areas.end(),
                                        [](const Volume::AreaRange& a) { return a.kind == AreaKind::Directory; });
    walkDirectory(device, directory->first, directory->count, codec, &listing, [&](Entry& entry) {
        // The owner number is taken before the push, so it equals the index the entry is about to
        // get. Entries earlier in the directory claim first, and a later one that runs into their
        // clusters ends as cross-linked.
        claimEntry(device, volume, entry, claims, static_cast<int>(listing.entries.size()));
        listing.entries.push_back(std::move(entry));
    });
    finishListing(device, volume, claims, listing);
    return listing;
}

}  // namespace detail
}  // namespace d88fs
