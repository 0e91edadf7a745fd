// Hu-BASIC on 2D (the X1's disk BASIC, also read by S-OS): clusters of 16
// sectors, one track each; the FAT in logical sector 14, one byte per
// cluster; the directory in cluster 1, logical sectors 16 to 31.
#include "D88Layout.h"
#include "FsLayout.h"
#include "Volume.h"

namespace d88fs {
namespace detail {
namespace {

constexpr int kCylinders = 40, kHeads = 2, kSectorsPerTrack = 16, kSectorSize = 256, kSizeCode = 1;
constexpr int kSectorsPerCluster = 16;
constexpr int kClusterCount = kCylinders * kHeads * kSectorsPerTrack / kSectorsPerCluster;  // 80
constexpr int kFatSector = 14;
constexpr int kDirectoryFirst = 16, kDirectorySectors = 16;
// Clusters 0 (IPL and FAT) and 1 (directory): the FAT chains them, 0 to 1,
// 1 ending with all 16 sectors used.
constexpr unsigned kSystemChain0 = 0x01, kSystemChain1 = 0x8F;

Geometry geometry() {
    Geometry g;
    g.cylinders = kCylinders;
    g.heads = kHeads;
    g.sectorsPerTrack = kSectorsPerTrack;
    g.sectorSize = kSectorSize;
    g.sizeCode = kSizeCode;
    g.tracksPerCylinder = 2;
    return g;
}

Link linkOf(unsigned v) {
    if (v == hu::kFreeCluster) return {LinkKind::Free, 0};
    if (v >= hu::kLastCluster && v <= hu::kLastCluster + kSectorsPerCluster - 1) {
        return {LinkKind::End, static_cast<int>(v - hu::kLastCluster) + 1};
    }
    return {LinkKind::Next, static_cast<int>(v)};  // followed only within the clusters
}

bool listed(const unsigned char* p) {
    const unsigned mode = p[hu::kMode];
    if (mode == hu::kNotAFile || mode == hu::kUnused) return false;
    return (mode & (hu::kBin | hu::kBas | hu::kAsc)) != 0;
}

int bcd(unsigned char b) {
    const int high = b >> 4, low = b & 0x0F;
    return high <= 9 && low <= 9 ? high * 10 + low : -1;
}

Date huDate(const unsigned char* p) {
    Date d;
    const int yy = bcd(p[0]);
    const int month = p[1] >> 4;
    const int day = bcd(p[2]), hour = bcd(p[3]), minute = bcd(p[4]), second = bcd(p[5]);
    if (yy < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return d;
    }
    d.present = true;
    d.year = yy >= 80 ? 1900 + yy : 2000 + yy;
    d.month = month;
    d.day = day;
    d.hour = hour;
    d.minute = minute;
    d.second = second;
    return d;
}

}  // namespace

bool detectHu(SectorIo& io, Volume& volume) {
    const Geometry g = geometry();
    Bytes fat(kSectorSize);
    if (!io.read(addressOf(g, kFatSector), fat).ok()) return false;
    if (fat[0] != kSystemChain0 || fat[1] != kSystemChain1) return false;
    Bytes sector(kSectorSize);
    for (int i = 0; i < kDirectorySectors; ++i) {
        if (!io.read(addressOf(g, kDirectoryFirst + i), sector).ok()) continue;
        for (std::size_t at = 0; at < sector.size(); at += hu::kEntrySize) {
            const unsigned char* p = sector.data() + at;
            if (listed(p) && d88::le16(p + hu::kStartCluster) >= kClusterCount) return false;
        }
    }
    volume.kind = Kind::HuBasic;
    volume.geometry = g;
    volume.firstCluster = 0;
    volume.clusterCount = kClusterCount;
    volume.sectorsPerCluster = kSectorsPerCluster;
    volume.dataStart = 0;
    volume.links.clear();
    for (int c = 0; c < kClusterCount; ++c) volume.links.push_back(linkOf(fat[static_cast<std::size_t>(c)]));
    volume.system.assign(kClusterCount, false);
    volume.system[0] = volume.system[1] = true;
    volume.areas = {{AreaKind::Boot, 0, 1},
                    {AreaKind::Reserved, 1, kFatSector - 1},
                    {AreaKind::Fat, kFatSector, 1},
                    {AreaKind::Reserved, kFatSector + 1, kDirectoryFirst - kFatSector - 1},
                    {AreaKind::Directory, kDirectoryFirst, kDirectorySectors}};
    return true;
}

Listing listHu(SectorIo& io, const Volume& volume) {
    Listing listing;
    std::vector<int> claims(static_cast<std::size_t>(volume.clusterCount), -1);
    Bytes sector(kSectorSize);
    for (int i = 0; i < kDirectorySectors; ++i) {
        const d88::SectorAddress at = addressOf(volume.geometry, kDirectoryFirst + i);
        if (!readDirectorySector(io, at, sector, listing)) continue;
        for (std::size_t e = 0; e < sector.size(); e += hu::kEntrySize) {
            const unsigned char* p = sector.data() + e;
            if (!listed(p)) continue;
            Entry entry;
            entry.name.assign(p + hu::kName, p + hu::kName + hu::kNameSize);
            entry.extension.assign(p + hu::kExtension, p + hu::kExtension + hu::kExtensionSize);
            entry.attributes = p[hu::kMode];
            entry.type = (entry.attributes & hu::kBin) != 0   ? FileType::Binary
                         : (entry.attributes & hu::kBas) != 0 ? FileType::Basic
                                                               : FileType::Ascii;
            entry.readOnly = (entry.attributes & hu::kReadOnly) != 0;
            entry.hidden = (entry.attributes & hu::kHidden) != 0;
            const unsigned size = d88::le16(p + hu::kSize);
            // An ASCII file's size is not recorded: it ends at its end-of-text mark.
            entry.size = entry.type == FileType::Ascii && size == 0 ? -1 : static_cast<std::int64_t>(size);
            entry.hasAddresses = true;
            entry.loadAddress = d88::le16(p + hu::kLoadAddress);
            entry.execAddress = d88::le16(p + hu::kExecAddress);
            entry.date = huDate(p + hu::kDate);
            entry.startCluster = d88::le16(p + hu::kStartCluster);
            claimEntry(io, volume, entry, claims, static_cast<int>(listing.entries.size()));
            listing.entries.push_back(std::move(entry));
        }
    }
    finishListing(io, volume, claims, listing);
    return listing;
}

}  // namespace detail
}  // namespace d88fs
