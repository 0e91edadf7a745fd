// Hu-BASIC on 2D (the X1's disk BASIC, also read by S-OS): clusters of 16
// sectors, one track each; the FAT in logical sector 14, one byte per
// cluster; the directory in cluster 1, logical sectors 16 to 31.
#include "D88Layout.h"
#include "HuBasicLayout.h"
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

// The reverse of linkOf, one byte a cluster.
void encodeLinks(const Volume& volume, Bytes& fat) {
    for (int c = 0; c < volume.clusterCount; ++c) {
        const Link& link = volume.link(c);
        unsigned char& v = fat[static_cast<std::size_t>(c)];
        switch (link.kind) {
            case LinkKind::Free: v = static_cast<unsigned char>(hu::kFreeCluster); break;
            case LinkKind::End:
                v = static_cast<unsigned char>(hu::kLastCluster + static_cast<unsigned>(link.value) - 1);
                break;
            case LinkKind::Next: v = static_cast<unsigned char>(link.value); break;
            case LinkKind::Reserved: break;  // linkOf makes none, and no code says it: the byte stays
        }
    }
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
    const int day = bcd(p[2]), hour = bcd(p[3]), minute = bcd(p[4]);
    if (yy < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59) {
        return d;
    }
    d.present = true;
    d.hasSecond = false;
    d.year = yy >= 80 ? 1900 + yy : 2000 + yy;
    d.month = month;
    d.day = day;
    d.hour = hour;
    d.minute = minute;
    return d;
}

Entry decode(const unsigned char* p) {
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
    entry.startCluster = static_cast<int>(static_cast<unsigned>(p[hu::kStartClusterHigh]) << 14 |
                                          static_cast<unsigned>(p[hu::kStartClusterMiddle]) << 7 |
                                          (p[hu::kStartClusterLow] & 0x7Fu));
    return entry;
}

constexpr EntryCodec kEntries{hu::kEntrySize, listed, decode};

bool detect(DiskDevices& disk, Volume& volume) {
    const std::unique_ptr<SectorDevice> device = disk.open(geometry());
    const FatPlace place{kFatSector, 1, 1, 1};
    Bytes fat;
    std::vector<bool> readable;
    readFat(*device, place, fat, readable);
    if (!readable[0]) return false;
    if (fat[0] != kSystemChain0 || fat[1] != kSystemChain1) return false;
    // Most directory entries in use start at a cluster of the disk.
    if (!directoryPlausible(*device, kDirectoryFirst, kDirectorySectors, kEntries,
                            [](const Entry& e) { return e.startCluster < kClusterCount; })) {
        return false;
    }
    volume.geometry = device->geometry();
    volume.fat = place;
    volume.setClusters(0, kClusterCount, kSectorsPerCluster, 0);
    for (int c = 0; c < kClusterCount; ++c) volume.links.push_back(linkOf(fat[static_cast<std::size_t>(c)]));
    volume.system[0] = volume.system[1] = true;
    volume.areas = {{AreaKind::Boot, 0, 1},
                    {AreaKind::Reserved, 1, kFatSector - 1},
                    {AreaKind::Fat, kFatSector, 1},
                    {AreaKind::Reserved, kFatSector + 1, kDirectoryFirst - kFatSector - 1},
                    {AreaKind::Directory, kDirectoryFirst, kDirectorySectors}};
    return true;
}

Listing list(SectorDevice& device, const Volume& volume) { return listDirectoryArea(device, volume, kEntries); }

}  // namespace

extern const Format kHuBasic = {
    "hu_basic", "Hu-BASIC", detect, list, encodeLinks,
    {true, true, false},   // reads and writes (HuBasicWrite.cpp); formats not yet
    {false, false},
    hu::kEndOfText,  // an ASCII file ends at its end-of-text mark
};

}  // namespace detail
}  // namespace d88fs
