// Runs the file-system layer over an arbitrary image in memory, on every disk
// of it: detects, lists, reads every file and makes the output paths, and
// checks what must always hold:
// - detect finds what the listing is of, and the geometry fits a D88 disk;
// - every sector the listing names (a file's, an area's, a free or an
//   unowned one) is an address of that geometry, and its index says what
//   findSector finds there: that sector, its data inside the disk's part of
//   the file, or nothing;
// - the listing is bounded by the disk: no cluster or sector in two places,
//   each file's sectors in its own clusters, no more sectors than its
//   clusters hold, no more entries than a directory holds, no more clusters
//   than the disk holds (on FAT12, than its boot sector gives them);
// - readFile gives the data of the entry's sectors read through findSector
//   and readData, cut to the recorded size or the end-of-text mark, with the
//   status they call for;
// - on Hu-BASIC, each entry's start cluster is byte 0x1D << 14 | byte 0x1F
//   << 7 | (byte 0x1E & 0x7F) of its directory bytes, and its date has no
//   seconds;
// - the output paths are relative, never leave their directories, hold no
//   byte a platform refuses in a name, and are distinct when case folded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CaseFold.h"
#include "D88Layout.h"
#include "DiskImageReader.h"
#include "Fat12Layout.h"
#include "FileSystem.h"
#include "FuzzCheck.h"
#include "HuBasicLayout.h"
#include "MemorySource.h"
#include "N88BasicLayout.h"
#include "OutputName.h"

namespace {

using d88::Lookup;
using d88::SectorAddress;
using d88fs::Entry;
using d88fs::FileStatus;
using d88fs::FileStop;
using d88fs::FileType;
using d88fs::Geometry;
using d88fs::Listing;
using d88fs::SectorRef;

// The code of the listing's format, as the reports print it.
std::string codeOf(const Listing& listing) { return d88fs::formatCode(listing.format); }

// Where a listing's clusters lie, from the format or the boot sector rather
// than from the listing: the number of the first cluster, the logical sector
// it starts at, and how many entries the root directory holds.
struct Layout {
    int firstCluster = 0;
    int dataStart = 0;
    int sectorsPerCluster = 0;
    int rootCapacity = 0;
};

// The logical sector number of an address of the geometry.
int logicalNumber(const Geometry& g, const SectorAddress& a) {
    return (a.c * g.heads + a.h) * g.sectorsPerTrack + a.r - g.firstSector;
}

bool sameAddress(const SectorAddress& a, const SectorAddress& b) {
    return a.track == b.track && a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n;
}

// The geometry is one a D88 disk can hold, and the listing's clusters fit in
// it; on FAT12, as the boot sector the detection took describes them.
Layout checkGeometry(d88::DiskImageReader& reader, const Listing& listing) {
    const Geometry& g = listing.geometry;
    D88_CHECK(g.heads >= 1 && g.heads <= 2 && g.tracksPerCylinder >= g.heads && g.tracksPerCylinder <= 2);
    D88_CHECK(g.cylinders >= 1 && g.sectorsPerTrack >= 1 && g.sectorsPerTrack <= 255);
    D88_CHECK(g.sizeCode >= 0 && g.sizeCode <= 4 && g.sectorSize == 128 << g.sizeCode);
    D88_CHECK((g.cylinders - 1) * g.tracksPerCylinder + g.heads - 1 < static_cast<int>(d88::kTrackCount));
    D88_CHECK(listing.clusterCount >= 1 && listing.clusterSize >= g.sectorSize &&
              listing.clusterSize % g.sectorSize == 0);
    D88_CHECK(listing.clustersFree >= 0 && listing.clustersUsed >= 0 &&
              listing.clustersFree + listing.clustersUsed == listing.clusterCount);
    Layout layout;
    layout.sectorsPerCluster = listing.clusterSize / g.sectorSize;
    const std::int64_t diskSectors = static_cast<std::int64_t>(g.cylinders) * g.heads * g.sectorsPerTrack;
    std::int64_t dataSectors = diskSectors;
    const std::string code = codeOf(listing);
    if (code == "fat12") {
        namespace fat = d88fs::fat;
        const d88::SectorLookup boot = reader.findSector({0, 0, 0, 1, g.sizeCode});
        D88_CHECK(boot.status == Lookup::Found && boot.sector.available >= static_cast<int>(fat::kBpbEnd));
        unsigned char p[fat::kBpbEnd];
        D88_CHECK(reader.readData(boot.sector, p));
        const int bytesPerSector = d88::le16(p + fat::kBytesPerSector);
        const int total16 = d88::le16(p + fat::kTotalSectors16);
        const std::int64_t total =
            total16 != 0 ? total16 : static_cast<std::int64_t>(d88::le32(p + fat::kTotalSectors32));
        const int perSector = bytesPerSector / static_cast<int>(fat::kEntrySize);
        D88_CHECK(bytesPerSector == g.sectorSize && perSector >= 1);
        D88_CHECK(d88::le16(p + fat::kSectorsPerTrack) == g.sectorsPerTrack && d88::le16(p + fat::kHeads) == g.heads);
        D88_CHECK(p[fat::kSectorsPerCluster] == layout.sectorsPerCluster);
        const int rootSectors = (d88::le16(p + fat::kRootEntries) + perSector - 1) / perSector;
        layout.firstCluster = fat::kFirstCluster;
        layout.dataStart = d88::le16(p + fat::kReservedSectors) + p[fat::kFatCount] * d88::le16(p + fat::kFatSectors) +
                           rootSectors;
        layout.rootCapacity = rootSectors * perSector;
        D88_CHECK(total <= diskSectors && layout.dataStart < total);
        D88_CHECK(listing.clusterCount <= fat::kMaxClusters);
        dataSectors = total - layout.dataStart;
    } else if (code == "n88_basic") {
        // The directory: sectors 1-12 of the system track, 1-22 on 2HD.
        layout.rootCapacity = (g.sectorsPerTrack == 26 ? 22 : 12) * 256 / static_cast<int>(d88fs::n88::kEntrySize);
    } else {
        D88_CHECK(code == "hu_basic");
        layout.rootCapacity = 16 * 256 / static_cast<int>(d88fs::hu::kEntrySize);
    }
    D88_CHECK(static_cast<std::int64_t>(listing.clusterCount) * layout.sectorsPerCluster <= dataSectors);
    return layout;
}

// The sector is an address of the geometry, and its index says what the
// reader finds there: the sector at that place in its track, inside the
// disk's part of the file, or nothing.
void checkSector(d88::DiskImageReader& reader, const Geometry& g, const SectorRef& ref) {
    const SectorAddress& a = ref.address;
    D88_CHECK(a.c >= 0 && a.c < g.cylinders && a.h >= 0 && a.h < g.heads);
    D88_CHECK(a.r >= g.firstSector && a.r < g.firstSector + g.sectorsPerTrack && a.n == g.sizeCode);
    D88_CHECK(a.track == a.c * g.tracksPerCylinder + a.h);
    const d88::SectorLookup found = reader.findSector(a);
    if (ref.index < 0) {
        D88_CHECK(found.status == Lookup::TrackAbsent || found.status == Lookup::NotFound);
        return;
    }
    D88_CHECK(found.status == Lookup::Found || found.status == Lookup::CutShort);
    D88_CHECK(found.sector.index == ref.index);
    D88_CHECK(found.sector.dataOffset >= reader.diskStart() + 16);
    D88_CHECK(found.sector.dataOffset + found.sector.available <= reader.diskLimit());
}

// Every sector the listing names, each once, and where the format puts it:
// a file's in its own clusters in chain order, a free or unowned one in the
// clusters, on FAT12 an area's before them.
void checkSectors(d88::DiskImageReader& reader, const Listing& listing, const Layout& layout) {
    const Geometry& g = listing.geometry;
    const int perCluster = layout.sectorsPerCluster;
    const auto clusterOf = [&](const SectorAddress& a) {
        const int logical = logicalNumber(g, a) - layout.dataStart;
        return logical < 0 ? -1 : layout.firstCluster + logical / perCluster;
    };
    // Every sector named so far, by its logical number: checkSector has made
    // sure that only one address has it.
    std::vector<bool> named(static_cast<std::size_t>(g.cylinders * g.heads * g.sectorsPerTrack), false);
    const auto name = [&](const SectorAddress& a) {
        const auto at = static_cast<std::size_t>(logicalNumber(g, a));
        D88_CHECK(!named[at]);
        named[at] = true;
    };
    std::vector<bool> claimed(static_cast<std::size_t>(listing.clusterCount), false);
    std::int64_t fileSectors = 0;
    for (const Entry& e : listing.entries) {
        // Whole clusters, the last one of a chain that ended with its end
        // code only as far as the code says.
        const int last = e.chainEnd == d88fs::ChainEnd::EndCode ? e.lastClusterSectors : perCluster;
        D88_CHECK(last >= 1 && last <= perCluster);
        D88_CHECK(e.sectors.size() ==
                  (e.clusters.empty() ? 0 : (e.clusters.size() - 1) * static_cast<std::size_t>(perCluster) +
                                                static_cast<std::size_t>(last)));
        for (const int c : e.clusters) {
            D88_CHECK(c >= layout.firstCluster && c - layout.firstCluster < listing.clusterCount);
            const auto at = static_cast<std::size_t>(c - layout.firstCluster);
            D88_CHECK(!claimed[at]);
            claimed[at] = true;
        }
        for (std::size_t i = 0; i < e.sectors.size(); ++i) {
            const SectorAddress& a = e.sectors[i].address;
            checkSector(reader, g, e.sectors[i]);
            const int cluster = e.clusters[i / static_cast<std::size_t>(perCluster)];
            D88_CHECK(logicalNumber(g, a) == layout.dataStart + (cluster - layout.firstCluster) * perCluster +
                                             static_cast<int>(i % static_cast<std::size_t>(perCluster)));
            name(a);
        }
        fileSectors += static_cast<std::int64_t>(e.sectors.size());
    }
    D88_CHECK(fileSectors <= static_cast<std::int64_t>(listing.clusterCount) * perCluster);
    for (const std::vector<SectorRef>* list : {&listing.freeSectors, &listing.unownedSectors}) {
        for (const SectorRef& s : *list) {
            checkSector(reader, g, s);
            const int cluster = clusterOf(s.address);
            D88_CHECK(cluster >= layout.firstCluster && cluster - layout.firstCluster < listing.clusterCount);
            D88_CHECK(!claimed[static_cast<std::size_t>(cluster - layout.firstCluster)]);
            name(s.address);
        }
    }
    D88_CHECK(listing.freeSectors.size() <= static_cast<std::size_t>(listing.clustersFree * perCluster));
    D88_CHECK(listing.unownedSectors.size() <= static_cast<std::size_t>(listing.clustersUsed * perCluster));
    for (const d88fs::SystemArea& area : listing.areas) {
        for (const SectorRef& s : area.sectors) {
            checkSector(reader, g, s);
            if (codeOf(listing) == "fat12") D88_CHECK(logicalNumber(g, s.address) < layout.dataStart);
            name(s.address);
        }
    }
}

// Each entry in a directory listed before it, and no directory holding more
// entries than its sectors have room for.
void checkDirectories(const Listing& listing, const Layout& layout) {
    std::vector<int> held(listing.entries.size(), 0);
    int inRoot = 0;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const int parent = listing.entries[i].parent;
        if (parent < 0) {
            D88_CHECK(parent == -1);
            ++inRoot;
            continue;
        }
        const auto p = static_cast<std::size_t>(parent);
        D88_CHECK(codeOf(listing) == "fat12" && p < i && listing.entries[p].type == FileType::Directory);
        ++held[p];
    }
    D88_CHECK(inRoot <= layout.rootCapacity);
    const auto perSector = static_cast<std::size_t>(listing.geometry.sectorSize) / d88fs::fat::kEntrySize;
    for (std::size_t p = 0; p < listing.entries.size(); ++p) {
        D88_CHECK(static_cast<std::size_t>(held[p]) <= listing.entries[p].sectors.size() * perSector);
    }
}

// The listing says it is whole unless a directory sector could not be read,
// which it names as a lookup there says, or a directory's chain broke.
void checkStatus(d88::DiskImageReader& reader, const Listing& listing) {
    using d88fs::ListStatus;
    D88_CHECK((listing.status == ListStatus::SectorUnreadable) == (listing.stopReason != d88::StopReason::None));
    D88_CHECK((listing.status == ListStatus::DirectoryChainBroken) == (listing.brokenDirectory >= 0));
    if (listing.status == ListStatus::SectorUnreadable) {
        D88_CHECK(d88fuzz::expectedStop(reader.findSector(listing.stop), listing.geometry.sectorSize) ==
                  listing.stopReason);
    }
    if (listing.brokenDirectory >= 0) {
        D88_CHECK(static_cast<std::size_t>(listing.brokenDirectory) < listing.entries.size());
        const Entry& e = listing.entries[static_cast<std::size_t>(listing.brokenDirectory)];
        D88_CHECK(e.type == FileType::Directory && e.chainEnd != d88fs::ChainEnd::EndCode);
    }
}

// readFile gives the data of the entry's sectors in order, as far as the
// first one that cannot give a whole sector, or the bytes still needed of a
// file whose size is within the disk, and no further than the
// recorded size when that is within the disk; then cut to the size, or on
// Hu-BASIC to the end-of-text mark, and whole when the chain and its
// sectors, the size or the mark say so.
void checkFile(d88::DiskImageReader& reader, const Listing& listing, std::size_t index, d88fs::Bytes& sector) {
    const Entry& entry = listing.entries[index];
    const d88fs::FileData file = d88fs::readFile(reader, listing, index);
    if (entry.type == FileType::Directory) {
        D88_CHECK(file.status == FileStatus::NotAFile && file.bytes.empty());
        return;
    }
    D88_CHECK(file.chainEnd == entry.chainEnd);
    const bool sized = entry.size >= 0;
    const std::int64_t capacity = std::min<std::int64_t>(
        static_cast<std::int64_t>(listing.clusterCount) * listing.clusterSize, reader.diskSizeField());
    const bool pastDisk = sized && entry.size > capacity;
    d88fs::Bytes expected;
    bool unreadable = false;
    for (const SectorRef& ref : entry.sectors) {
        const std::int64_t need =
            sized && !pastDisk ? entry.size - static_cast<std::int64_t>(expected.size()) : listing.geometry.sectorSize;
        if (need <= 0) break;
        sector.resize(static_cast<std::size_t>(std::min<std::int64_t>(need, listing.geometry.sectorSize)));
        const d88::SectorLookup found = reader.findSector(ref.address);
        const d88::StopReason reason = d88fuzz::expectedStop(found, static_cast<int>(sector.size()));
        if (reason != d88::StopReason::None) {
            unreadable = true;
            D88_CHECK(sameAddress(file.stopSector.address, ref.address) && file.reason == reason);
            break;
        }
        D88_CHECK(reader.readData(found.sector, sector));
        expected.insert(expected.end(), sector.begin(), sector.end());
    }

    const bool chainWhole = entry.chainEnd == d88fs::ChainEnd::EndCode || entry.chainEnd == d88fs::ChainEnd::NoCluster;
    FileStatus status = !unreadable && chainWhole ? FileStatus::Whole : FileStatus::Short;
    if (pastDisk) {
        status = FileStatus::SizePastDisk;
    } else if (sized) {
        if (static_cast<std::int64_t>(expected.size()) >= entry.size) {
            expected.resize(static_cast<std::size_t>(entry.size));
            status = FileStatus::Whole;
        } else {
            status = FileStatus::Short;
        }
    } else if (codeOf(listing) == "hu_basic" && entry.type == FileType::Ascii) {
        const auto mark = std::find(expected.begin(), expected.end(), d88fs::hu::kEndOfText);
        if (mark != expected.end()) {
            expected.erase(mark, expected.end());
            status = FileStatus::Whole;
        }
    }
    D88_CHECK(file.status == status);
    D88_CHECK(file.bytes == expected);
    // Why it is not whole: the sector that could not be read, else the chain
    // that broke, else (a short file) the size the chain did not reach.
    const FileStop stop = status == FileStatus::Whole ? FileStop::None
                          : unreadable               ? FileStop::SectorUnreadable
                          : !chainWhole              ? FileStop::Chain
                          : pastDisk                 ? FileStop::None
                                                     : FileStop::ChainShorterThanSize;
    D88_CHECK(file.stop == stop);
    if (status == FileStatus::Whole && sized) D88_CHECK(static_cast<std::int64_t>(file.bytes.size()) == entry.size);
}

// A Hu-BASIC listing read whole holds the directory's file entries in order,
// each starting at byte 0x1D << 14 | byte 0x1F << 7 | (byte 0x1E & 0x7F) and
// dated without seconds (the 5-byte date ends before byte 0x1D, which is the
// cluster's).
void checkHuEntries(d88::DiskImageReader& reader, const Listing& listing, d88fs::Bytes& sector) {
    namespace hu = d88fs::hu;
    if (codeOf(listing) != "hu_basic" || listing.status != d88fs::ListStatus::Whole) return;
    const auto directory = std::find_if(listing.areas.begin(), listing.areas.end(),
                                        [](const d88fs::SystemArea& a) { return a.kind == d88fs::AreaKind::Directory; });
    D88_CHECK(directory != listing.areas.end());
    std::size_t next = 0;
    for (const SectorRef& ref : directory->sectors) {
        sector.resize(static_cast<std::size_t>(listing.geometry.sectorSize));
        const d88::SectorLookup found = reader.findSector(ref.address);
        D88_CHECK(d88fuzz::expectedStop(found, static_cast<int>(sector.size())) == d88::StopReason::None);
        D88_CHECK(reader.readData(found.sector, sector));
        for (std::size_t at = 0; at + hu::kEntrySize <= sector.size(); at += hu::kEntrySize) {
            const unsigned char* p = sector.data() + at;
            const unsigned mode = p[hu::kMode];
            if (mode == hu::kNotAFile || mode == hu::kUnused || (mode & (hu::kBin | hu::kBas | hu::kAsc)) == 0) continue;
            D88_CHECK(next < listing.entries.size());
            const Entry& entry = listing.entries[next++];
            const unsigned start = static_cast<unsigned>(p[0x1D]) << 14 | static_cast<unsigned>(p[0x1F]) << 7 |
                                   (p[0x1E] & 0x7Fu);
            D88_CHECK(entry.startCluster == static_cast<int>(start));
            D88_CHECK(!entry.date.present || (!entry.date.hasSecond && entry.date.second == 0));
        }
    }
    D88_CHECK(next == listing.entries.size());
}

// A Windows device name, in any ASCII case, with or without an extension.
bool deviceName(std::string name) {
    name = name.substr(0, name.find('.'));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (name == device) return true;
    }
    for (const char* port : {"com", "lpt"}) {
        for (const char* digit : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
            if (name == std::string(port) + digit) return true;
        }
    }
    return false;
}

// Every path relative and below its directory's, of names that are neither
// empty, "." nor "..", hold no byte below 0x20 nor one a platform refuses,
// end in no dot or space and name no device; all distinct once folded.
void checkPaths(const Listing& listing) {
    const std::vector<std::string> paths = d88fs::outputPaths(listing);
    D88_CHECK(paths.size() == listing.entries.size());
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const int parent = listing.entries[i].parent;
        std::size_t start = 0;
        if (parent >= 0) {
            const std::string& above = paths[static_cast<std::size_t>(parent)];
            D88_CHECK(path.size() > above.size() + 1 && path.compare(0, above.size(), above) == 0 &&
                      path[above.size()] == '/');
            start = above.size() + 1;
        }
        const std::string name = path.substr(start);
        D88_CHECK(!name.empty() && name != "." && name != ".." && name.back() != '.' && name.back() != ' ');
        D88_CHECK(std::none_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || std::string("/\\:*?\"<>|").find(c) != std::string::npos;
        }));
        D88_CHECK(!deviceName(name));
        keys.push_back(d88::foldCase(path));
    }
    std::sort(keys.begin(), keys.end());
    D88_CHECK(std::adjacent_find(keys.begin(), keys.end()) == keys.end());
}

void checkDisk(d88::DiskImageReader& reader) {
    const d88fs::Detection detection = d88fs::detect(reader);
    const Listing listing = d88fs::listFiles(reader);
    D88_CHECK(detection.format == listing.format);
    if (listing.format == nullptr) {
        D88_CHECK(listing.entries.empty() && listing.areas.empty() && listing.freeSectors.empty() &&
                  listing.unownedSectors.empty());
        D88_CHECK(d88fs::outputPaths(listing).empty());
        return;
    }
    const Geometry& g = listing.geometry;
    const Geometry& d = detection.geometry;
    D88_CHECK(d.cylinders == g.cylinders && d.heads == g.heads && d.sectorsPerTrack == g.sectorsPerTrack &&
              d.sectorSize == g.sectorSize && d.sizeCode == g.sizeCode && d.tracksPerCylinder == g.tracksPerCylinder &&
              d.firstSector == g.firstSector);
    const Layout layout = checkGeometry(reader, listing);
    checkSectors(reader, listing, layout);
    checkDirectories(listing, layout);
    checkStatus(reader, listing);
    d88fs::Bytes sector(static_cast<std::size_t>(g.sectorSize));
    for (std::size_t i = 0; i < listing.entries.size(); ++i) checkFile(reader, listing, i, sector);
    checkHuEntries(reader, listing, sector);
    D88_CHECK(d88fs::readFile(reader, listing, listing.entries.size()).status == FileStatus::NotAFile);
    checkPaths(listing);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    d88::MemorySource source(data, size);
    d88::DiskImageReader reader(source);
    const d88fuzz::DiskStarts starts = d88fuzz::diskStarts(data, size);
    D88_CHECK(reader.diskCount() == starts.count);
    // A disk over the same part of the file as the one before it lists the
    // same: each part is checked once.
    for (int disk = 0; disk < starts.count; ++disk) {
        if (disk > 0 && starts.at[disk] == starts.at[disk - 1] &&
            starts.boundary(disk + 1, size) == starts.boundary(disk, size)) {
            continue;
        }
        D88_CHECK(reader.selectDisk(disk));
        checkDisk(reader);
    }
    D88_CHECK(!reader.error());
    return 0;
}
