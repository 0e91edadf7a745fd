// N88-BASIC's disk BASIC: one system track in the middle of the disk holds
// the directory, the ID sector and three copies of the FAT, one byte per
// cluster. On 2D a cluster is half a track (8 sectors of 256 bytes) and the
// system track is cylinder 18, head 1; on 2DD and 2HD a cluster is a track.
#include "N88BasicLayout.h"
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

// The reverse of linkOf, one byte a cluster.
void encodeLinks(const Volume& volume, Bytes& fat) {
    for (int c = 0; c < volume.clusterCount; ++c) {
        const Link& link = volume.link(c);
        unsigned v = 0;
        switch (link.kind) {
            case LinkKind::Free: v = n88::kFreeCluster; break;
            case LinkKind::Reserved: v = n88::kReservedCluster; break;
            case LinkKind::End: v = n88::kLastCluster + static_cast<unsigned>(link.value); break;
            case LinkKind::Next: v = static_cast<unsigned>(link.value); break;
        }
        fat[static_cast<std::size_t>(c)] = static_cast<unsigned char>(v);
    }
}

bool listed(const unsigned char* p) { return p[0] != n88::kKilled && p[0] != n88::kUnused; }

Entry decode(const unsigned char* p) {
    Entry entry;
    entry.name.assign(p + n88::kName, p + n88::kName + n88::kNameSize);
    entry.extension.assign(p + n88::kExtension, p + n88::kExtension + n88::kExtensionSize);
    entry.attributes = p[n88::kAttributes];
    entry.type = (entry.attributes & n88::kBasic) != 0    ? FileType::Basic
                 : (entry.attributes & n88::kBinary) != 0 ? FileType::Binary
                                                           : FileType::Ascii;
    entry.readOnly = (entry.attributes & n88::kWriteProtected) != 0;
    entry.startCluster = p[n88::kStartCluster];
    return entry;
}

constexpr EntryCodec kEntries{n88::kEntrySize, listed, decode};

bool tryForm(SectorDevice& device, const Form& f, Volume& volume) {
    const int clusterCount = f.cylinders * f.heads * f.sectorsPerTrack / f.sectorsPerCluster;
    const int systemLogical = f.systemTrack * f.sectorsPerTrack;
    const int firstSystem = systemLogical / f.sectorsPerCluster;
    const int systemClusters = f.sectorsPerTrack / f.sectorsPerCluster;
    if (!device.hasTrackOf(systemLogical)) return false;

    // The first FAT copy that can be read.
    const FatPlace place{systemLogical + f.fatFirst - 1, 1, f.fatLast - f.fatFirst + 1, 1};
    Bytes fat;
    std::vector<bool> readable;
    readFat(device, place, fat, readable);
    if (!readable[0]) return false;
    // The system track's clusters are reserved.
    for (int c = firstSystem; c < firstSystem + systemClusters; ++c) {
        if (fat[static_cast<std::size_t>(c)] != n88::kReservedCluster) return false;
    }
    // Most directory entries in use start at a cluster of the disk.
    const int directoryFirst = systemLogical + f.directoryFirst - 1;
    const int directorySectors = f.directoryLast - f.directoryFirst + 1;
    if (!directoryPlausible(device, directoryFirst, directorySectors, kEntries,
                            [&](const Entry& e) { return e.startCluster < clusterCount; })) {
        return false;
    }

    volume.geometry = device.geometry();
    volume.fat = place;
    volume.setClusters(0, clusterCount, f.sectorsPerCluster, 0);
    for (int c = 0; c < clusterCount; ++c) {
        volume.links.push_back(linkOf(fat[static_cast<std::size_t>(c)], clusterCount, f.sectorsPerCluster));
        if (c >= firstSystem && c < firstSystem + systemClusters) volume.system[static_cast<std::size_t>(c)] = true;
    }
    volume.areas = {{AreaKind::Directory, directoryFirst, directorySectors},
                    {AreaKind::Id, systemLogical + f.idSector - 1, 1},
                    {AreaKind::Fat, place.first, place.copies}};
    // Sectors of the system track outside these three areas.
    const int used = f.fatLast;
    if (used < f.sectorsPerTrack) volume.areas.push_back({AreaKind::Reserved, systemLogical + used, f.sectorsPerTrack - used});
    return true;
}

bool detect(DiskDevices& disk, Volume& volume) {
    for (const Form& f : kForms) {
        if (tryForm(*disk.open(geometryOf(f)), f, volume)) return true;
    }
    return false;
}

Listing list(SectorDevice& device, const Volume& volume) { return listDirectoryArea(device, volume, kEntries); }

}  // namespace

extern const Format kN88Basic = {
    "n88_basic", "N88-BASIC", detect, list, encodeLinks,
    {true, true, true},    // reads, writes (N88BasicWrite.cpp) and formats (Formatting.h)
    {false, false},
    -1,  // an ASCII file is its whole sectors, its end-of-text mark kept
};

}  // namespace detail
}  // namespace d88fs
