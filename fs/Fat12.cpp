// FAT12 as Microsoft's FAT overview describes it: the BIOS parameter block in
// the first sector, the FATs after the reserved sectors, the root directory
// after the FATs, then the clusters from number 2 on.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "D88Layout.h"
#include "Fat12Layout.h"
#include "Volume.h"

namespace d88fs {
namespace detail {
namespace {

using d88::le16;
using d88::le32;

struct Bpb {
    int bytesPerSector, sectorsPerCluster, reserved, fatCount, rootEntries;
    std::int64_t totalSectors;
    int media, fatSectors, sectorsPerTrack, heads;
    int rootSectors, dataStart, clusterCount;
};

bool powerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// The fields of the boot sector, checked against each other: false when they
// do not describe a FAT12 volume of floppy shape.
bool parseBpb(const unsigned char* p, int sectorSize, Bpb& b) {
    b.bytesPerSector = le16(p + fat::kBytesPerSector);
    b.sectorsPerCluster = p[fat::kSectorsPerCluster];
    b.reserved = le16(p + fat::kReservedSectors);
    b.fatCount = p[fat::kFatCount];
    b.rootEntries = le16(p + fat::kRootEntries);
    const int total16 = le16(p + fat::kTotalSectors16);
    b.totalSectors = total16 != 0 ? total16 : static_cast<std::int64_t>(le32(p + fat::kTotalSectors32));
    b.media = p[fat::kMedia];
    b.fatSectors = le16(p + fat::kFatSectors);
    b.sectorsPerTrack = le16(p + fat::kSectorsPerTrack);
    b.heads = le16(p + fat::kHeads);

    if (b.bytesPerSector != sectorSize) return false;
    if (!powerOfTwo(b.sectorsPerCluster) || b.reserved < 1 || b.fatCount < 1 || b.fatCount > 4) return false;
    if (b.rootEntries == 0 || b.fatSectors == 0 || b.totalSectors == 0) return false;
    // The media descriptor: 0xF0 or 0xF8-0xFF.
    if (b.media != 0xF0 && b.media < 0xF8) return false;
    // A floppy's tracks: one or two heads, and no more sectors than a D88
    // track table of 164 tracks can place (checked against the disk later).
    if (b.heads < 1 || b.heads > 2 || b.sectorsPerTrack < 1 || b.sectorsPerTrack > 255) return false;
    const std::int64_t most = static_cast<std::int64_t>(d88::kTrackCount) * b.sectorsPerTrack;
    if (b.totalSectors > most) return false;

    const int entriesPerSector = b.bytesPerSector / static_cast<int>(fat::kEntrySize);
    b.rootSectors = (b.rootEntries + entriesPerSector - 1) / entriesPerSector;
    const std::int64_t dataStart =
        static_cast<std::int64_t>(b.reserved) + static_cast<std::int64_t>(b.fatCount) * b.fatSectors + b.rootSectors;
    if (dataStart >= b.totalSectors) return false;
    b.dataStart = static_cast<int>(dataStart);
    const std::int64_t clusters = (b.totalSectors - dataStart) / b.sectorsPerCluster;
    if (clusters < 1 || clusters > fat::kMaxClusters) return false;
    b.clusterCount = static_cast<int>(clusters);
    // One FAT must hold an entry for every cluster, the two reserved ones too.
    const std::int64_t entries = static_cast<std::int64_t>(b.fatSectors) * b.bytesPerSector * 2 / 3;
    return entries >= b.clusterCount + fat::kFirstCluster;
}

// A cluster's FAT entry: 12 bits of the two bytes from cluster * 3 / 2 on,
// the low ones for an even cluster, the high ones for an odd one.
unsigned fatEntry(const Bytes& table, int cluster) {
    const auto at = static_cast<std::size_t>(cluster) * 3 / 2;
    const unsigned pair = table[at] | (static_cast<unsigned>(table[at + 1]) << 8);
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

void setFatEntry(Bytes& table, int cluster, unsigned value) {
    const auto at = static_cast<std::size_t>(cluster) * 3 / 2;
    const unsigned pair = table[at] | (static_cast<unsigned>(table[at + 1]) << 8);
    const unsigned set = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value;
    table[at] = static_cast<unsigned char>(set & 0xFF);
    table[at + 1] = static_cast<unsigned char>(set >> 8);
}

Link linkOf(unsigned v, int sectorsPerCluster) {
    if (v == fat::kFree) return {LinkKind::Free, 0};
    if (v == fat::kReservedEntry || v == fat::kBad) return {LinkKind::Reserved, 0};
    if (v >= fat::kEndMin) return {LinkKind::End, sectorsPerCluster};
    return {LinkKind::Next, static_cast<int>(v)};
}

// The reverse of linkOf: an entry that already says what the link says is
// kept, since several codes say the same (0x001 and 0xFF7, 0xFF8-0xFFF).
void encodeLinks(const Volume& volume, Bytes& table) {
    for (int c = volume.firstCluster; c < volume.firstCluster + volume.clusterCount; ++c) {
        const Link& link = volume.link(c);
        if (linkOf(fatEntry(table, c), volume.sectorsPerCluster) == link) continue;
        switch (link.kind) {
            case LinkKind::Free: setFatEntry(table, c, fat::kFree); break;
            case LinkKind::Reserved: setFatEntry(table, c, fat::kBad); break;
            case LinkKind::End: setFatEntry(table, c, fat::kEnd); break;
            case LinkKind::Next: setFatEntry(table, c, static_cast<unsigned>(link.value) & 0xFFF); break;
        }
    }
}

// Whether a directory entry names a file or a directory of its own: not
// deleted, not a long-name part, not a volume label, not "." or "..".
bool isListed(const unsigned char* p) {
    if (p[0] == fat::kDeleted) return false;
    const unsigned attributes = p[fat::kAttributes];
    if ((attributes & fat::kLongName) == fat::kLongName) return false;
    if ((attributes & fat::kVolumeLabel) != 0) return false;
    if (p[0] == '.') {
        const unsigned char* q = p + 1;
        if (*q == '.') ++q;
        if (std::all_of(q, p + fat::kNameSize + fat::kExtensionSize, [](unsigned char b) { return b == ' '; })) return false;
    }
    return true;
}

Date fatDate(unsigned date, unsigned time) {
    Date d;
    if (date == 0) return d;
    d.year = 1980 + static_cast<int>(date >> 9);
    d.month = static_cast<int>((date >> 5) & 0x0F);
    d.day = static_cast<int>(date & 0x1F);
    d.hour = static_cast<int>(time >> 11);
    d.minute = static_cast<int>((time >> 5) & 0x3F);
    d.second = static_cast<int>(time & 0x1F) * 2;
    d.present = d.month >= 1 && d.month <= 12 && d.day >= 1 && d.hour < 24 && d.minute < 60 && d.second < 60;
    return d;
}

Entry makeEntry(const unsigned char* p, int parent) {
    Entry e;
    e.name.assign(p + fat::kName, p + fat::kName + fat::kNameSize);
    e.extension.assign(p + fat::kExtension, p + fat::kExtension + fat::kExtensionSize);
    e.parent = parent;
    e.attributes = p[fat::kAttributes];
    e.readOnly = (e.attributes & fat::kReadOnly) != 0;
    e.hidden = (e.attributes & fat::kHidden) != 0;
    e.system = (e.attributes & fat::kSystem) != 0;
    e.date = fatDate(le16(p + fat::kDate), le16(p + fat::kTime));
    e.startCluster = le16(p + fat::kStartCluster);
    if ((e.attributes & fat::kDirectory) != 0) {
        e.type = FileType::Directory;
    } else {
        e.type = FileType::Data;
        e.size = le32(p + fat::kSize);
    }
    return e;
}

// Sector 1 of cylinder 0, head 0, of size code n, as logical sector 0.
Geometry bootGeometry(int n) {
    Geometry g;
    g.cylinders = g.heads = g.sectorsPerTrack = g.tracksPerCylinder = 1;
    g.sectorSize = 128 << n;
    g.sizeCode = n;
    return g;
}

bool detect(DiskDevices& disk, Volume& volume) {
    // The boot sector, of whatever size.
    std::unique_ptr<SectorDevice> boot;
    int sizeCode = -1;
    for (int n = 0; n <= 4 && sizeCode < 0; ++n) {
        boot = disk.open(bootGeometry(n));
        if (boot->located(0)) sizeCode = n;
    }
    if (sizeCode < 0) return false;
    const int sectorSize = 128 << sizeCode;
    Bytes sector(static_cast<std::size_t>(sectorSize));
    if (!boot->read(0, sector).ok()) return false;
    if (sectorSize < static_cast<int>(fat::kBpbEnd)) return false;
    Bpb b{};
    if (!parseBpb(sector.data(), sectorSize, b)) return false;

    Geometry g;
    g.heads = b.heads;
    g.sectorsPerTrack = b.sectorsPerTrack;
    g.sectorSize = sectorSize;
    g.sizeCode = sizeCode;
    g.cylinders = static_cast<int>((b.totalSectors + b.sectorsPerTrack * b.heads - 1) / (b.sectorsPerTrack * b.heads));
    g.tracksPerCylinder = 2;
    if (b.heads == 1) {
        // A one-sided disk is stored either with a track per cylinder or at
        // the even track indices only: sector 1 of cylinder 1 at track 1 says which.
        Geometry dense = g;
        dense.tracksPerCylinder = 1;
        const bool isDense = disk.open(dense)->located(b.sectorsPerTrack);
        g.tracksPerCylinder = isDense || g.cylinders < 2 ? 1 : 2;
    }
    const std::unique_ptr<SectorDevice> device = disk.open(g);
    // The disk must hold the tracks the BPB describes.
    if (!device->hasTrackOf(static_cast<int>(b.totalSectors - 1))) return false;

    // The FAT: entry 0 holds the media byte, entry 1 an end code. Only the
    // sectors holding the clusters' entries are read, however long the BPB
    // says a FAT is.
    const int entryBytes = (b.clusterCount + fat::kFirstCluster - 1) * 3 / 2 + 2;  // to the last entry's second byte
    const FatPlace place{b.reserved, std::min(b.fatSectors, (entryBytes + sectorSize - 1) / sectorSize), b.fatCount,
                         b.fatSectors};
    Bytes table;
    std::vector<bool> readable;
    readFat(*device, place, table, readable);
    if (!readable[0]) return false;
    if (fatEntry(table, 0) != (0xF00u | static_cast<unsigned>(b.media)) || fatEntry(table, 1) < fat::kEndMin) return false;

    // The root directory's first sector can be read. What its entries say is
    // not asked: the boot sector and the FAT have shown the volume, and an
    // entry whose chain starts past the clusters is listed as a damaged file.
    const int rootStart = b.reserved + b.fatCount * b.fatSectors;
    if (!device->read(rootStart, sector).ok()) return false;

    volume.geometry = g;
    volume.fat = place;
    volume.setClusters(fat::kFirstCluster, b.clusterCount, b.sectorsPerCluster, b.dataStart);
    volume.areas = {{AreaKind::Boot, 0, b.reserved},
                    {AreaKind::Fat, b.reserved, b.fatCount * b.fatSectors},
                    {AreaKind::Directory, rootStart, b.rootSectors}};
    for (int c = fat::kFirstCluster; c < fat::kFirstCluster + b.clusterCount; ++c) {
        const auto byte = static_cast<std::size_t>(c) * 3 / 2;
        if (!readable[byte / static_cast<std::size_t>(sectorSize)] ||
            !readable[(byte + 1) / static_cast<std::size_t>(sectorSize)]) {
            volume.links.push_back({LinkKind::Reserved, 0});  // unknown: never followed
        } else {
            volume.links.push_back(linkOf(fatEntry(table, c), b.sectorsPerCluster));
        }
    }
    return true;
}

Listing list(SectorDevice& device, const Volume& volume) {
    Listing listing;
    const Volume::AreaRange& root = volume.areas.back();

    std::vector<int> claims(static_cast<std::size_t>(volume.clusterCount), -1);

    // A directory's raw entries, read from its sectors up to the end mark,
    // and where each lies.
    struct Raw {
        Bytes bytes;
        std::vector<std::pair<int, std::size_t>> places;
    };
    auto readDirectory = [&](const std::vector<int>& sectors) {
        Raw raw;
        Bytes one(static_cast<std::size_t>(volume.geometry.sectorSize));
        for (const int logical : sectors) {
            if (!readDirectorySector(device, logical, one, listing)) break;
            bool ended = false;
            for (std::size_t e = 0; e + fat::kEntrySize <= one.size(); e += fat::kEntrySize) {
                if (one[e] == fat::kEndOfDirectory) {
                    ended = true;
                    break;
                }
                raw.bytes.insert(raw.bytes.end(), one.begin() + static_cast<std::ptrdiff_t>(e),
                                 one.begin() + static_cast<std::ptrdiff_t>(e + fat::kEntrySize));
                raw.places.emplace_back(logical, e);
            }
            if (ended) break;
        }
        return raw;
    };

    std::vector<int> rootSectors;
    for (int i = 0; i < root.count; ++i) rootSectors.push_back(root.first + i);

    // Depth first, each directory followed by what it holds; an explicit
    // stack, since directories may nest as deep as there are clusters.
    struct Level {
        int parent;
        Raw raw;
        std::size_t at;
    };
    std::vector<Level> stack;
    stack.push_back({-1, readDirectory(rootSectors), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.at + fat::kEntrySize > level.raw.bytes.size()) {
            stack.pop_back();
            continue;
        }
        const unsigned char* p = level.raw.bytes.data() + level.at;
        const std::pair<int, std::size_t> place = level.raw.places[level.at / fat::kEntrySize];
        level.at += fat::kEntrySize;
        if (!isListed(p)) continue;
        Entry entry = makeEntry(p, level.parent);
        entry.entrySector = place.first;
        entry.entryOffset = place.second;
        const int index = static_cast<int>(listing.entries.size());
        if (entry.startCluster == 0 && (entry.type == FileType::Directory || entry.size == 0)) {
            // An empty file, or a directory entry naming the root: nothing to claim.
            entry.chainEnd = entry.type == FileType::Directory ? ChainEnd::Loop : ChainEnd::NoCluster;
        } else {
            claimEntry(device, volume, entry, claims, index);
        }
        const bool descend = entry.type == FileType::Directory && !entry.clusters.empty();
        if (descend && entry.chainEnd != ChainEnd::EndCode && listing.status == ListStatus::Whole) {
            listing.status = ListStatus::DirectoryChainBroken;
            listing.brokenDirectory = index;
        }
        std::vector<int> sectors;
        for (const SectorRef& s : entry.sectors) sectors.push_back(logicalOf(volume.geometry, s.address));
        listing.entries.push_back(std::move(entry));
        // A directory whose chain was already another's (an ancestor, itself)
        // claimed no cluster and is not entered.
        if (descend) stack.push_back({index, readDirectory(sectors), 0});
    }
    finishListing(device, volume, claims, listing);
    return listing;
}

}  // namespace

extern const Format kFat12 = {
    "fat12", "FAT12", detect, list, encodeLinks,
    {true, true, true},    // reads, writes (Fat12Write.cpp) and formats (Formatting.h)
    {true, true},          // a first byte 0x05 for 0xE5; Shift_JIS pairs
    -1,                    // every file's size is recorded
};

}  // namespace detail
}  // namespace d88fs
