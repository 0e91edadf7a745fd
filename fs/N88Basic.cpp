// N88-BASIC's disk BASIC: one system track in the middle of the disk holds
// the directory, the ID sector and three copies of the FAT, one byte per
// cluster. On 2D a cluster is half a track (8 sectors of 256 bytes) and the
// system track is cylinder 18, head 1; on 2DD and 2HD a cluster is a track.
#include "FsLayout.h"
#include "Volume.h"

namespace d88fs {
namespace detail {
namespace {

struct Form {
    int cylinders, heads, sectorsPerTrack, sectorsPerCluster;
    int systemTrack;  // track index: cylinder * 2 + head
    int directoryFirst, directoryLast, idSector, fatFirst, fatLast;  // sector numbers in the system track
};

constexpr Form kForms[] = {
    {40, 2, 16, 8, 37, 1, 12, 13, 14, 16},   // 2D
    {80, 2, 16, 16, 80, 1, 12, 13, 14, 16},  // 2DD
    {77, 2, 26, 26, 70, 1, 22, 23, 24, 26},  // 2HD
};

constexpr int kSectorSize = 256;
constexpr int kSizeCode = 1;

Geometry geometryOf(const Form& f) {
    Geometry g;
    g.cylinders = f.cylinders;
    g.heads = f.heads;
    g.sectorsPerTrack = f.sectorsPerTrack;
    g.sectorSize = kSectorSize;
    g.sizeCode = kSizeCode;
    g.tracksPerCylinder = 2;
    return g;
}

Link linkOf(unsigned v, int clusterCount, int sectorsPerCluster) {
    if (v == n88::kFreeCluster) return {LinkKind::Free, 0};
    if (v == n88::kReservedCluster) return {LinkKind::Reserved, 0};
    if (static_cast<int>(v) < clusterCount) return {LinkKind::Next, static_cast<int>(v)};
    const int used = static_cast<int>(v) - static_cast<int>(n88::kLastCluster);
    if (used >= 1 && used <= sectorsPerCluster) return {LinkKind::End, used};
    // Neither a cluster nor an end code: a link out of range.
    return {LinkKind::Next, static_cast<int>(v)};
}

bool listed(const unsigned char* p) { return p[0] != n88::kKilled && p[0] != n88::kUnused; }

bool tryForm(SectorIo& io, const Form& f, Volume& volume) {
    const Geometry g = geometryOf(f);
    const int clusterCount = f.cylinders * f.heads * f.sectorsPerTrack / f.sectorsPerCluster;
    const int systemLogical = f.systemTrack * f.sectorsPerTrack;
    const int firstSystem = systemLogical / f.sectorsPerCluster;
    const int systemClusters = f.sectorsPerTrack / f.sectorsPerCluster;
    if (!io.reader().hasTrack(f.systemTrack)) return false;

    // The first FAT copy that can be read.
    Bytes fat(kSectorSize);
    bool read = false;
    for (int r = f.fatFirst; r <= f.fatLast && !read; ++r) {
        read = io.read(addressOf(g, systemLogical + r - 1), fat).ok();
    }
    if (!read) return false;
    // The system track's clusters are reserved.
    for (int c = firstSystem; c < firstSystem + systemClusters; ++c) {
        if (fat[static_cast<std::size_t>(c)] != n88::kReservedCluster) return false;
    }
    // Every directory entry in use starts at a cluster of the disk.
    Bytes sector(kSectorSize);
    for (int r = f.directoryFirst; r <= f.directoryLast; ++r) {
        if (!io.read(addressOf(g, systemLogical + r - 1), sector).ok()) continue;
        for (std::size_t at = 0; at < sector.size(); at += n88::kEntrySize) {
            const unsigned char* p = sector.data() + at;
            if (listed(p) && p[n88::kStartCluster] >= clusterCount) return false;
        }
    }

    volume.kind = Kind::N88Basic;
    volume.geometry = g;
    volume.firstCluster = 0;
    volume.clusterCount = clusterCount;
    volume.sectorsPerCluster = f.sectorsPerCluster;
    volume.dataStart = 0;
    volume.links.clear();
    volume.system.assign(static_cast<std::size_t>(clusterCount), false);
    for (int c = 0; c < clusterCount; ++c) {
        volume.links.push_back(linkOf(fat[static_cast<std::size_t>(c)], clusterCount, f.sectorsPerCluster));
        if (c >= firstSystem && c < firstSystem + systemClusters) volume.system[static_cast<std::size_t>(c)] = true;
    }
    volume.areas = {{AreaKind::Directory, systemLogical + f.directoryFirst - 1, f.directoryLast - f.directoryFirst + 1},
                    {AreaKind::Id, systemLogical + f.idSector - 1, 1},
                    {AreaKind::Fat, systemLogical + f.fatFirst - 1, f.fatLast - f.fatFirst + 1}};
    // Sectors of the system track outside these three areas.
    const int used = f.fatLast;
    if (used < f.sectorsPerTrack) volume.areas.push_back({AreaKind::Reserved, systemLogical + used, f.sectorsPerTrack - used});
    return true;
}

}  // namespace

bool detectN88(SectorIo& io, Volume& volume) {
    for (const Form& f : kForms) {
        if (tryForm(io, f, volume)) return true;
    }
    return false;
}

Listing listN88(SectorIo& io, const Volume& volume) {
    Listing listing;
    std::vector<int> claims(static_cast<std::size_t>(volume.clusterCount), -1);
    const Volume::AreaRange& directory = volume.areas.front();
    Bytes sector(kSectorSize);
    for (int i = 0; i < directory.count; ++i) {
        const d88::SectorAddress at = addressOf(volume.geometry, directory.first + i);
        if (!readDirectorySector(io, at, sector, listing)) continue;
        for (std::size_t e = 0; e < sector.size(); e += n88::kEntrySize) {
            const unsigned char* p = sector.data() + e;
            if (!listed(p)) continue;
            Entry entry;
            entry.name.assign(p + n88::kName, p + n88::kName + n88::kNameSize);
            entry.extension.assign(p + n88::kExtension, p + n88::kExtension + n88::kExtensionSize);
            entry.attributes = p[n88::kAttributes];
            entry.type = (entry.attributes & n88::kBasic) != 0    ? FileType::Basic
                         : (entry.attributes & n88::kBinary) != 0 ? FileType::Binary
                                                                   : FileType::Ascii;
            entry.readOnly = (entry.attributes & n88::kWriteProtected) != 0;
            entry.startCluster = p[n88::kStartCluster];
            claimEntry(io, volume, entry, claims, static_cast<int>(listing.entries.size()));
            listing.entries.push_back(std::move(entry));
        }
    }
    finishListing(io, volume, claims, listing);
    return listing;
}

}  // namespace detail
}  // namespace d88fs
