// What the formats share once detected: the FAT as links between clusters,
// read and written back through a device, chains claimed cluster by
// cluster, and the walk of a directory of one run of sectors. Internal to
// d88fs.
#pragma once

#include <functional>
#include <vector>

#include "FileSystem.h"
#include "Format.h"
#include "SectorDevice.h"

namespace d88fs {
namespace detail {

// Reads a directory sector into dest; when it cannot be read, the first
// such sector is recorded in the listing, which is then not whole.
bool readDirectorySector(SectorDevice& device, int logical, Bytes& dest, Listing& listing);

enum class LinkKind { Next, End, Free, Reserved };

struct Link {
    LinkKind kind;
    int value;  // Next: the next cluster (any number, checked when followed); End: sectors used
};

inline bool operator==(const Link& a, const Link& b) { return a.kind == b.kind && a.value == b.value; }

// Where the FAT lies: copies copies of sectors logical sectors each, copy k
// from logical sector first + k * stride.
struct FatPlace {
    int first = 0, sectors = 0, copies = 0, stride = 0;
};

// The FAT's sectors into table, each from the first copy that gives it;
// readable says which were read (the rest are zeros).
void readFat(SectorDevice& device, const FatPlace& place, Bytes& table, std::vector<bool>& readable);

struct Volume {
    const Format* format = nullptr;
    Geometry geometry;
    int firstCluster = 0;       // the number of the first cluster files can use
    int clusterCount = 0;       // clusters from firstCluster on
    int sectorsPerCluster = 0;
    int dataStart = 0;          // logical sector of cluster firstCluster
    std::vector<Link> links;    // by cluster number - firstCluster
    std::vector<bool> system;   // clusters that are the file system's own areas
    FatPlace fat;               // the sectors the links were read from

    struct AreaRange {
        AreaKind kind;
        int first, count;  // logical sectors
    };
    std::vector<AreaRange> areas;  // in disk order

    // count clusters from number first on, of perCluster sectors from
    // logical sector start, with no links yet and none the system's.
    void setClusters(int first, int count, int perCluster, int start) {
        firstCluster = first;
        clusterCount = count;
        sectorsPerCluster = perCluster;
        dataStart = start;
        links.clear();
        system.assign(static_cast<std::size_t>(count), false);
    }
    bool inRange(int cluster) const {
        return cluster >= firstCluster && cluster - firstCluster < clusterCount;
    }
    const Link& link(int cluster) const { return links[static_cast<std::size_t>(cluster - firstCluster)]; }
    Link& link(int cluster) { return links[static_cast<std::size_t>(cluster - firstCluster)]; }
    int logical(int cluster, int sector) const {
        return dataStart + (cluster - firstCluster) * sectorsPerCluster + sector;
    }
};

// The format whose structures check out, tried in the table's order, with
// its volume filled in; nullptr when none does.
const Format* detectVolume(DiskDevices& disk, Volume& volume);

// The volume's links written back to every copy of its FAT: the FAT read,
// the links encoded into it by the format, and its sectors written.
WriteStatus writeLinks(SectorDevice& device, const Volume& volume);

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

// Fills the areas, the cluster counts and the free and unowned sectors of
// a listing from the volume and the claims.
void finishListing(SectorDevice& device, const Volume& volume, const std::vector<int>& claims, Listing& listing);

// The entry's chain claimed and its sectors recorded, with the unused rest
// of its last cluster.
void claimEntry(SectorDevice& device, const Volume& volume, Entry& entry, std::vector<int>& claims, int owner);

// A format's directory entries: their size, which of them name a file, and
// the entry one of those makes.
struct EntryCodec {
    std::size_t size;
    bool (*listed)(const unsigned char* p);
    Entry (*decode)(const unsigned char* p);
};

// Walks a directory of count logical sectors from first: each sector in
// order, read, or else passed over (and recorded as the listing's stop when
// a listing is given); each listed entry in it decoded and handed to visit.
void walkDirectory(SectorDevice& device, int first, int count, const EntryCodec& codec, Listing* listing,
                   const std::function<void(Entry&)>& visit);

// Whether a directory has its format's shape taken as a whole: more than
// half the entries it lists are plausible (or it lists none), so that one
// damaged entry among good ones leaves the volume recognised, that entry
// listed with its damage, while sectors of other data rarely pass.
bool directoryPlausible(SectorDevice& device, int first, int count, const EntryCodec& codec,
                        const std::function<bool(const Entry&)>& plausible);

// Lists a volume whose files all lie in its one directory area: each entry
// walked, its chain claimed, then the listing finished.
Listing listDirectoryArea(SectorDevice& device, const Volume& volume, const EntryCodec& codec);

}  // namespace detail
}  // namespace d88fs
