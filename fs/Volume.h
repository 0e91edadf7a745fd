// What the three file systems share once detected: sectors read by address,
// the FAT as links between clusters, and chains claimed cluster by cluster.
// Internal to d88fs.
#pragma once

#include <vector>

#include "FileSystem.h"

namespace d88fs {
namespace detail {

// Reads whole sectors of the selected disk through the reader.
class SectorIo {
public:
    explicit SectorIo(d88::DiskImageReader& reader) : reader_(reader) {}

    // Copies dest.size() bytes of the sector's data into dest when they are
    // there; otherwise says why not, as a run would, with the header found.
    struct Read {
        d88::StopReason reason;
        d88::SectorEntry sector;
        bool ok() const { return reason == d88::StopReason::None; }
    };
    Read read(const d88::SectorAddress& at, Bytes& dest);

    // The reference of a sector for a listing: its address and its place in
    // its track's file order when the reader gives it.
    SectorRef ref(const d88::SectorAddress& at);

    d88::DiskImageReader& reader() { return reader_; }

private:
    d88::DiskImageReader& reader_;
};

// Reads a directory sector into dest; when it cannot be read, the first
// such sector is recorded in the listing, which is then not whole.
bool readDirectorySector(SectorIo& io, const d88::SectorAddress& at, Bytes& dest, Listing& listing);

// The address of logical sector number logical, or track -1 when it lies
// past the 164 tracks a D88 disk can hold.
d88::SectorAddress addressOf(const Geometry& geometry, int logical);

enum class LinkKind { Next, End, Free, Reserved };

struct Link {
    LinkKind kind;
    int value;  // Next: the next cluster (any number, checked when followed); End: sectors used
};

struct Volume {
    Kind kind = Kind::None;
    Geometry geometry;
    int firstCluster = 0;       // the number of the first cluster files can use
    int clusterCount = 0;       // clusters from firstCluster on
    int sectorsPerCluster = 0;
    int dataStart = 0;          // logical sector of cluster firstCluster
    std::vector<Link> links;    // by cluster number - firstCluster
    std::vector<bool> system;   // clusters that are the file system's own areas

    struct AreaRange {
        AreaKind kind;
        int first, count;  // logical sectors
    };
    std::vector<AreaRange> areas;  // in disk order

    bool inRange(int cluster) const {
        return cluster >= firstCluster && cluster - firstCluster < clusterCount;
    }
    const Link& link(int cluster) const { return links[static_cast<std::size_t>(cluster - firstCluster)]; }
    int logical(int cluster, int sector) const {
        return dataStart + (cluster - firstCluster) * sectorsPerCluster + sector;
    }
};

// The clusters of the chain from start, claimed for owner in claims (one
// entry per cluster, -1 when unclaimed); the walk ends at the end code, at a
// cluster that is not the chain's to take, or at a loop. At most
// clusterCount steps.
struct Chain {
    std::vector<int> clusters;
    ChainEnd end = ChainEnd::EndCode;
    int lastClusterSectors = 0;  // from the end code
};
Chain claimChain(const Volume& volume, int start, std::vector<int>& claims, int owner);

// The sectors of a chain: whole clusters, the last one only as far as its
// end code says it is used.
std::vector<d88::SectorAddress> chainSectors(const Volume& volume, const Chain& chain);

// Fills the areas, the cluster counts and the free and unowned sectors of
// a listing from the volume and the claims.
void finishListing(SectorIo& io, const Volume& volume, const std::vector<int>& claims, Listing& listing);

// The entry's chain claimed and its sectors recorded, with the unused rest
// of its last cluster.
void claimEntry(SectorIo& io, const Volume& volume, Entry& entry, std::vector<int>& claims, int owner);

// Per format: detection and listing.
bool detectFat12(SectorIo& io, Volume& volume);
bool detectN88(SectorIo& io, Volume& volume);
bool detectHu(SectorIo& io, Volume& volume);
Listing listFat12(SectorIo& io, const Volume& volume);
Listing listN88(SectorIo& io, const Volume& volume);
Listing listHu(SectorIo& io, const Volume& volume);

}  // namespace detail
}  // namespace d88fs
