// FAT12 as Microsoft's FAT overview describes it: the BIOS parameter block in
// the first sector, the FATs after the reserved sectors, the root directory
// after the FATs, then the clusters from number 2 on.
#include <algorithm>
#include <cstdint>

#include "D88Layout.h"
#include "FsLayout.h"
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

unsigned fatEntry(const Bytes& table, int cluster) {
    const auto at = static_cast<std::size_t>(cluster) * 3 / 2;
    const unsigned pair = table[at] | (static_cast<unsigned>(table[at + 1]) << 8);
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

bool readLogical(SectorIo& io, const Geometry& g, int logical, Bytes& into) {
    into.resize(static_cast<std::size_t>(g.sectorSize));
    return io.read(addressOf(g, logical), into).ok();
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

}  // namespace

bool detectFat12(SectorIo& io, Volume& volume) {
    // The boot sector: sector 1 of cylinder 0, head 0, of whatever size.
    d88::SectorLookup boot{};
    int sizeCode = -1;
    for (int n = 0; n <= 4 && sizeCode < 0; ++n) {
        boot = io.reader().findSector(d88::SectorAddress{0, 0, 0, 1, n});
        if (boot.status == d88::Lookup::Found) sizeCode = n;
    }
    if (sizeCode < 0) return false;
    const int sectorSize = 128 << sizeCode;
    Bytes sector(static_cast<std::size_t>(sectorSize));
    if (!io.read(d88::SectorAddress{0, 0, 0, 1, sizeCode}, sector).ok()) return false;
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
        // the even track indices only.
        const bool dense = io.reader().findSector(d88::SectorAddress{1, 1, 0, 1, sizeCode}).status == d88::Lookup::Found;
        g.tracksPerCylinder = dense || g.cylinders < 2 ? 1 : 2;
    }
    // The disk must hold the tracks the BPB describes.
    const d88::SectorAddress last = addressOf(g, static_cast<int>(b.totalSectors - 1));
    if (last.track < 0 || !io.reader().hasTrack(last.track)) return false;

    // The FAT: entry 0 holds the media byte, entry 1 an end code. Only the
    // sectors holding the clusters' entries are read, however long the BPB
    // says a FAT is.
    const int entryBytes = (b.clusterCount + fat::kFirstCluster - 1) * 3 / 2 + 2;  // to the last entry's second byte
    const int needed = std::min(b.fatSectors, (entryBytes + sectorSize - 1) / sectorSize);
    Bytes table(static_cast<std::size_t>(needed) * static_cast<std::size_t>(sectorSize), 0);
    std::vector<bool> readable(static_cast<std::size_t>(needed), false);
    Bytes one;
    for (int s = 0; s < needed; ++s) {
        for (int copy = 0; copy < b.fatCount && !readable[static_cast<std::size_t>(s)]; ++copy) {
            if (readLogical(io, g, b.reserved + copy * b.fatSectors + s, one)) {
                std::copy(one.begin(), one.end(), table.begin() + static_cast<std::ptrdiff_t>(s) * sectorSize);
                readable[static_cast<std::size_t>(s)] = true;
            }
        }
    }
    if (!readable[0]) return false;
    if (fatEntry(table, 0) != (0xF00u | static_cast<unsigned>(b.media)) || fatEntry(table, 1) < fat::kEndMin) return false;

    volume.kind = Kind::Fat12;
    volume.geometry = g;
    volume.firstCluster = fat::kFirstCluster;
    volume.clusterCount = b.clusterCount;
    volume.sectorsPerCluster = b.sectorsPerCluster;
    volume.dataStart = b.dataStart;
    volume.system.assign(static_cast<std::size_t>(b.clusterCount), false);
    const int rootStart = b.reserved + b.fatCount * b.fatSectors;
    volume.areas = {{AreaKind::Boot, 0, b.reserved},
                    {AreaKind::Fat, b.reserved, b.fatCount * b.fatSectors},
                    {AreaKind::Directory, rootStart, b.rootSectors}};
    volume.links.clear();
    for (int c = fat::kFirstCluster; c < fat::kFirstCluster + b.clusterCount; ++c) {
        const auto byte = static_cast<std::size_t>(c) * 3 / 2;
        if (!readable[byte / static_cast<std::size_t>(sectorSize)] ||
            !readable[(byte + 1) / static_cast<std::size_t>(sectorSize)]) {
            volume.links.push_back({LinkKind::Reserved, 0});  // unknown: never followed
            continue;
        }
        const unsigned v = fatEntry(table, c);
        if (v == fat::kFree) {
            volume.links.push_back({LinkKind::Free, 0});
        } else if (v == fat::kReservedEntry || v == fat::kBad) {
            volume.links.push_back({LinkKind::Reserved, 0});
        } else if (v >= fat::kEndMin) {
            volume.links.push_back({LinkKind::End, b.sectorsPerCluster});
        } else {
            volume.links.push_back({LinkKind::Next, static_cast<int>(v)});
        }
    }

    // The root directory's first sector: every entry in it that names a file
    // starts at no cluster or at one of the volume's.
    if (!readLogical(io, g, rootStart, one)) return false;
    for (std::size_t at = 0; at + fat::kEntrySize <= one.size(); at += fat::kEntrySize) {
        const unsigned char* p = one.data() + at;
        if (p[0] == fat::kEndOfDirectory) break;
        if (!isListed(p)) continue;
        const int start = le16(p + fat::kStartCluster);
        if (start != 0 && !volume.inRange(start)) return false;
    }
    return true;
}

Listing listFat12(SectorIo& io, const Volume& volume) {
    Listing listing;
    const Geometry& g = volume.geometry;
    const Volume::AreaRange& root = volume.areas.back();

    std::vector<int> claims(static_cast<std::size_t>(volume.clusterCount), -1);

    // A directory's raw entries, read from its sectors up to the end mark.
    auto readDirectory = [&](const std::vector<d88::SectorAddress>& sectors) {
        Bytes raw;
        Bytes one(static_cast<std::size_t>(g.sectorSize));
        for (const d88::SectorAddress& at : sectors) {
            if (!readDirectorySector(io, at, one, listing)) break;
            bool ended = false;
            for (std::size_t e = 0; e + fat::kEntrySize <= one.size(); e += fat::kEntrySize) {
                if (one[e] == fat::kEndOfDirectory) {
                    ended = true;
                    break;
                }
                raw.insert(raw.end(), one.begin() + static_cast<std::ptrdiff_t>(e),
                           one.begin() + static_cast<std::ptrdiff_t>(e + fat::kEntrySize));
            }
            if (ended) break;
        }
        return raw;
    };

    std::vector<d88::SectorAddress> rootAddresses;
    for (int i = 0; i < root.count; ++i) rootAddresses.push_back(addressOf(g, root.first + i));

    // Depth first, each directory followed by what it holds; an explicit
    // stack, since directories may nest as deep as there are clusters.
    struct Level {
        int parent;
        Bytes raw;
        std::size_t at;
    };
    std::vector<Level> stack;
    stack.push_back({-1, readDirectory(rootAddresses), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.at + fat::kEntrySize > level.raw.size()) {
            stack.pop_back();
            continue;
        }
        const unsigned char* p = level.raw.data() + level.at;
        level.at += fat::kEntrySize;
        if (!isListed(p)) continue;
        Entry entry = makeEntry(p, level.parent);
        const int index = static_cast<int>(listing.entries.size());
        if (entry.startCluster == 0 && (entry.type == FileType::Directory || entry.size == 0)) {
            // An empty file, or a directory entry naming the root: nothing to claim.
            entry.chainEnd = entry.type == FileType::Directory ? ChainEnd::Loop : ChainEnd::NoCluster;
        } else {
            claimEntry(io, volume, entry, claims, index);
        }
        const bool descend = entry.type == FileType::Directory && !entry.clusters.empty();
        if (descend && entry.chainEnd != ChainEnd::EndCode && listing.status == ListStatus::Whole) {
            listing.status = ListStatus::DirectoryChainBroken;
            listing.brokenDirectory = index;
        }
        std::vector<d88::SectorAddress> sectors;
        for (const SectorRef& s : entry.sectors) sectors.push_back(s.address);
        listing.entries.push_back(std::move(entry));
        // A directory whose chain was already another's (an ancestor, itself)
        // claimed no cluster and is not entered.
        if (descend) stack.push_back({index, readDirectory(sectors), 0});
    }
    finishListing(io, volume, claims, listing);
    return listing;
}

}  // namespace detail
}  // namespace d88fs
