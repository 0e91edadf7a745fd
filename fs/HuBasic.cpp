// Hu-BASIC (the X1's disk BASIC, also read by S-OS) on 2D, 2DD and 2HD:
// clusters of 16 logical sectors; the FAT from logical sector 14 (2HD: 28),
// a byte per cluster and, past 128 clusters, a byte of its high bits; the
// directory in the 16 sectors from logical sector 16 (2HD: 32).
#include "D88Layout.h"
#include "HuBasicLayout.h"
#include "Volume.h"

namespace d88fs {
namespace detail {
namespace {

// Tried in this order: 2DD before 2D, since both have the FAT's first sector
// in track 0 sector 15 and only the second FAT sector of 2DD tells them apart.
constexpr const hu::Form* kForms[] = {&hu::k2HD, &hu::k2DD, &hu::k2D};

Geometry geometryOf(const hu::Form& form) {
    Geometry g;
    g.cylinders = form.cylinders;
    g.heads = hu::kHeads;
    g.sectorsPerTrack = form.sectorsPerTrack;
    g.sectorSize = hu::kSectorSize;
    g.sizeCode = hu::kSizeCode;
    g.tracksPerCylinder = 2;
    return g;
}

// Where cluster n's low byte lies in the FAT's sectors read end to end; its
// high bits lie kHighBits further on.
std::size_t lowByteOf(int cluster) {
    const auto n = static_cast<std::size_t>(cluster);
    return n / hu::kClustersPerFatSector * static_cast<std::size_t>(hu::kSectorSize) +
           n % hu::kClustersPerFatSector;
}

// A next link that says nothing of the disk: an end flag with a sector
// index past the cluster's 16.
constexpr int kNoCluster = -1;

Link linkOf(unsigned low, unsigned high) {
    if (low == hu::kFreeCluster && high == 0) return {LinkKind::Free, 0};
    if ((low & hu::kLastCluster) != 0) {
        const unsigned index = low & hu::kLowBits;
        if (index < static_cast<unsigned>(hu::kSectorsPerCluster)) return {LinkKind::End, static_cast<int>(index) + 1};
        return {LinkKind::Next, kNoCluster};  // followed no further than the disk's clusters
    }
    return {LinkKind::Next, static_cast<int>(high << 7 | low)};
}

unsigned highOf(const hu::Form& form, const Bytes& fat, int cluster) {
    return form.highBits ? fat[lowByteOf(cluster) + hu::kHighBits] : 0;
}

const hu::Form& formOf(const Volume& volume) {
    for (const hu::Form* form : kForms) {
        if (form->clusterCount == volume.clusterCount) return *form;
    }
    return hu::k2D;
}

// The reverse of linkOf. An entry that already says what its link says is
// kept, since several bytes say the same (every end flag past the 16
// sectors); on 2D only the low byte is written.
void encodeLinks(const Volume& volume, Bytes& fat) {
    const hu::Form& form = formOf(volume);
    for (int c = 0; c < volume.clusterCount; ++c) {
        const std::size_t at = lowByteOf(c);
        const Link& link = volume.link(c);
        if (linkOf(fat[at], highOf(form, fat, c)) == link) continue;
        unsigned low = 0, high = 0;
        switch (link.kind) {
            case LinkKind::Free: low = hu::kFreeCluster; break;
            case LinkKind::End: low = hu::kLastCluster + static_cast<unsigned>(link.value) - 1; break;
            case LinkKind::Next:
                if (link.value < 0) {
                    low = hu::kLastCluster | hu::kLowBits;  // an end flag past the 16 sectors, as linkOf reads it
                } else {
                    low = static_cast<unsigned>(link.value) & hu::kLowBits;
                    high = static_cast<unsigned>(link.value) >> 7;
                }
                break;
            case LinkKind::Reserved: continue;  // linkOf makes none, and no code says it: the bytes stay
        }
        if (!form.highBits) {
            // 2D's byte is the whole link, the cluster number itself.
            fat[at] = static_cast<unsigned char>(link.kind == LinkKind::Next && link.value >= 0
                                                     ? static_cast<unsigned>(link.value)
                                                     : low);
            continue;
        }
        fat[at] = static_cast<unsigned char>(low);
        fat[at + hu::kHighBits] = static_cast<unsigned char>(high);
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

// The FAT's markers of one form: the system clusters chained 0 to 1, each
// system cluster after the first ending with all 16 sectors used, and in a
// FAT of two sectors the entries past the disk's clusters marked the same.
bool fatMarked(const hu::Form& form, const Bytes& fat) {
    if (fat[0] != hu::kSystemChain0) return false;
    for (int c = 1; c < form.systemClusters; ++c) {
        if (fat[static_cast<std::size_t>(c)] != hu::kSystemEnd) return false;
    }
    if (form.fatSectors == 1) return true;
    const std::size_t last = lowByteOf(form.fatSectors * static_cast<int>(hu::kClustersPerFatSector) - 1);
    for (std::size_t at = lowByteOf(form.clusterCount); at <= last; ++at) {
        if (fat[at] != hu::kSystemEnd) return false;
    }
    return true;
}

bool tryForm(SectorDevice& device, const hu::Form& form, Volume& volume) {
    const FatPlace place{form.fatFirst, form.fatSectors, 1, 1};
    Bytes fat;
    std::vector<bool> readable;
    readFat(device, place, fat, readable);
    for (const bool read : readable) {
        if (!read) return false;
    }
    if (!fatMarked(form, fat)) return false;
    // Most directory entries in use start at a cluster of the disk.
    if (!directoryPlausible(device, form.directoryFirst, hu::kDirectorySectors, kEntries,
                            [&](const Entry& e) { return e.startCluster < form.clusterCount; })) {
        return false;
    }
    volume.geometry = device.geometry();
    volume.fat = place;
    volume.setClusters(0, form.clusterCount, hu::kSectorsPerCluster, 0);
    for (int c = 0; c < form.clusterCount; ++c) {
        volume.links.push_back(linkOf(fat[lowByteOf(c)], highOf(form, fat, c)));
        if (c < form.systemClusters) volume.system[static_cast<std::size_t>(c)] = true;
    }
    const int fatEnd = form.fatFirst + form.fatSectors;
    volume.areas = {{AreaKind::Boot, 0, 1}, {AreaKind::Reserved, 1, form.fatFirst - 1}, {AreaKind::Fat, form.fatFirst, form.fatSectors}};
    if (fatEnd < form.directoryFirst) volume.areas.push_back({AreaKind::Reserved, fatEnd, form.directoryFirst - fatEnd});
    volume.areas.push_back({AreaKind::Directory, form.directoryFirst, hu::kDirectorySectors});
    return true;
}

bool detect(DiskDevices& disk, Volume& volume) {
    for (const hu::Form* form : kForms) {
        if (tryForm(*disk.open(geometryOf(*form)), *form, volume)) return true;
    }
    return false;
}

Listing list(SectorDevice& device, const Volume& volume) { return listDirectoryArea(device, volume, kEntries); }

}  // namespace

extern const Format kHuBasic = {
    "hu_basic", "Hu-BASIC", detect, list, encodeLinks,
    {true, true, true},    // reads, writes (HuBasicWrite.cpp) and formats (Formatting.h)
    {false, false},
    hu::kEndOfText,  // an ASCII file ends at its end-of-text mark
};

}  // namespace detail
}  // namespace d88fs
