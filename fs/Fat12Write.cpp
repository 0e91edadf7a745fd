// Writing FAT12 as MS-DOS does: names in upper case in their 8.3 fields, a
// first byte 0xE5 stored as 0x05, the archive bit set, the lowest free
// clusters first, a new entry in the first slot deleted or never used, a
// subdirectory grown by a cluster when it is full (the root cannot grow),
// and deletion as a first name byte 0xE5 with the chain freed in every FAT.
#include <algorithm>
#include <map>
#include <cstring>
#include <string>

#include "Fat12Layout.h"
#include "Writers.h"

namespace d88fs {
namespace detail {
namespace {

constexpr unsigned char kArchive = 0x20;
constexpr unsigned char kStoredE5 = 0x05;
constexpr int kFirstYear = 1980, kLastYear = 2107;  // 7 bits of years from 1980

bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// What a name byte may not be: the controls, 0x7F, a space, and the marks
// MS-DOS keeps out of names, the dot among them since it only splits.
bool refused(unsigned char b) {
    static const char kMarks[] = " *?<>|\"+,;=[]./\\:";
    return b < 0x20 || b == 0x7F || std::strchr(kMarks, b) != nullptr;
}

// One field in upper case, a Shift_JIS pair's second byte kept as it is;
// false when a byte is refused or the field is longer than width.
bool fitField(const Bytes& in, std::size_t width, Bytes& out) {
    if (in.size() > width) return false;
    out.assign(width, ' ');
    for (std::size_t i = 0; i < in.size(); ++i) {
        const unsigned char b = in[i];
        if (isLead(b) && i + 1 < in.size()) {
            out[i] = b;
            out[i + 1] = in[i + 1];
            ++i;
            continue;
        }
        if (refused(b)) return false;
        out[i] = b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 'a' + 'A') : b;
    }
    return true;
}

// The 11 bytes of a name's fields, or false when it does not fit them.
bool fitName(const NameBytes& name, Bytes& fields) {
    Bytes base, extension;
    if (name.name.empty() || (name.dotted && name.extension.empty())) return false;
    if (!fitField(name.name, fat::kNameSize, base) || !fitField(name.extension, fat::kExtensionSize, extension)) {
        return false;
    }
    if (base[0] == fat::kDeleted) base[0] = kStoredE5;
    fields = base;
    fields.insert(fields.end(), extension.begin(), extension.end());
    return true;
}

Bytes fieldsOf(const Entry& entry) {
    Bytes fields = entry.name;
    fields.insert(fields.end(), entry.extension.begin(), entry.extension.end());
    return fields;
}

void putLe16(unsigned char* p, unsigned value) {
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void putLe32(unsigned char* p, std::uint32_t value) {
    putLe16(p, value & 0xFFFF);
    putLe16(p + 2, value >> 16);
}

// The date and time fields: to its 2 seconds, the year clamped to
// 1980-2107; 0 and 0 when no date is known.
void putDate(unsigned char* entry, const Date& date) {
    if (!date.present) return;
    int year = date.year, month = date.month, day = date.day, hour = date.hour, minute = date.minute,
        second = date.second;
    if (year < kFirstYear) year = kFirstYear, month = 1, day = 1, hour = minute = second = 0;
    if (year > kLastYear) year = kLastYear, month = 12, day = 31, hour = 23, minute = 59, second = 58;
    putLe16(entry + fat::kDate, static_cast<unsigned>(((year - kFirstYear) << 9) | (month << 5) | day));
    putLe16(entry + fat::kTime, static_cast<unsigned>((hour << 11) | (minute << 5) | (second / 2)));
}

Bytes makeEntry(const Bytes& fields, unsigned char attributes, const Date& date, int cluster, std::uint32_t size) {
    Bytes e(fat::kEntrySize, 0);
    std::copy(fields.begin(), fields.end(), e.begin());
    e[fat::kAttributes] = attributes;
    putDate(e.data(), date);
    putLe16(e.data() + fat::kStartCluster, static_cast<unsigned>(cluster));
    putLe32(e.data() + fat::kSize, size);
    return e;
}

// A directory as the change holds it: its sectors' bytes, which of them
// changed, and for a subdirectory its chain, which can grow.
struct Directory {
    bool root = false;
    std::vector<int> sectors;
    std::vector<Bytes> bytes;
    std::vector<bool> dirty;
    std::vector<int> clusters;
    int listed = -1;     // its entry in the listing, -1 for the root
    bool fresh = false;  // made by the change: nothing of the listing is in it
    std::vector<std::pair<Bytes, int>> made;  // names the change gave here: fields, directory made (-1: a file)
};

struct Change {
    WriteTrace& device;
    Volume& volume;
    ChangeResult& result;
    std::vector<Directory> directories;  // the root first
    std::map<int, std::size_t> byEntry;  // listing entry to directory

    int sectorSize() const { return volume.geometry.sectorSize; }

    bool loadSectors(Directory& d) {
        for (const int logical : d.sectors) {
            Bytes one(static_cast<std::size_t>(sectorSize()));
            const SectorDevice::Read read = device.read(logical, one);
            if (!read.ok()) {
                // The listing read it: it can only be a read error now.
                result.status = ChangeStatus::Damaged;
                return false;
            }
            d.bytes.push_back(one);
            d.dirty.push_back(false);
        }
        return true;
    }

    bool open(int entry, std::size_t& index) {
        const auto known = byEntry.find(entry);
        if (known != byEntry.end()) {
            index = known->second;
            return true;
        }
        Directory d;
        d.listed = entry;
        const Entry& e = result.listing.entries[static_cast<std::size_t>(entry)];
        d.clusters = e.clusters;
        for (const int c : e.clusters) {
            for (int s = 0; s < volume.sectorsPerCluster; ++s) d.sectors.push_back(volume.logical(c, s));
        }
        if (!loadSectors(d)) return false;
        index = directories.size();
        byEntry[entry] = index;
        directories.push_back(std::move(d));
        return true;
    }

    // A fresh cluster of zeros for directory d, its sectors all to be written.
    bool grow(std::size_t d) {
        std::vector<int> chain;
        if (!allocateChain(volume, 1, volume.sectorsPerCluster, chain, result)) return false;
        Directory& dir = directories[d];
        if (!dir.clusters.empty()) volume.link(dir.clusters.back()) = Link{LinkKind::Next, chain[0]};
        dir.clusters.push_back(chain[0]);
        for (int s = 0; s < volume.sectorsPerCluster; ++s) {
            dir.sectors.push_back(volume.logical(chain[0], s));
            dir.bytes.emplace_back(static_cast<std::size_t>(sectorSize()), 0);
            dir.dirty.push_back(true);
        }
        return true;
    }

    // Puts entry bytes into the first slot of d deleted or never used.
    bool place(std::size_t d, const Bytes& entry) {
        for (;;) {
            Directory& dir = directories[d];
            for (std::size_t s = 0; s < dir.bytes.size(); ++s) {
                for (std::size_t at = 0; at + fat::kEntrySize <= dir.bytes[s].size(); at += fat::kEntrySize) {
                    const unsigned char first = dir.bytes[s][at];
                    if (first != fat::kEndOfDirectory && first != fat::kDeleted) continue;
                    std::copy(entry.begin(), entry.end(), dir.bytes[s].begin() + static_cast<std::ptrdiff_t>(at));
                    dir.dirty[s] = true;
                    return true;
                }
            }
            if (dir.root) {
                result.status = ChangeStatus::DirectoryFull;
                return false;
            }
            if (!grow(d)) return false;
        }
    }

    void markDeleted(int sector, std::size_t offset) {
        for (Directory& dir : directories) {
            for (std::size_t s = 0; s < dir.sectors.size(); ++s) {
                if (dir.sectors[s] != sector) continue;
                dir.bytes[s][offset] = fat::kDeleted;
                dir.dirty[s] = true;
                return;
            }
        }
    }

    // The entry of the listing named fields in the directory of listing
    // index parent (-1: the root), or -1.
    int listedChild(int parent, const Bytes& fields) const {
        const std::vector<Entry>& entries = result.listing.entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].parent == parent && fieldsOf(entries[i]) == fields) return static_cast<int>(i);
        }
        return -1;
    }

    // A new subdirectory named fields in d: one cluster with "." and "..".
    bool makeDirectory(std::size_t d, const Bytes& fields, const Date& date, std::size_t& made) {
        const int parentCluster = directories[d].root ? 0 : directories[d].clusters.front();
        Directory fresh;
        fresh.fresh = true;
        directories.push_back(fresh);
        made = directories.size() - 1;
        if (!grow(made)) return false;
        Directory& dir = directories[made];
        const Bytes dot = makeEntry(Bytes{'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, fat::kDirectory, date,
                                    dir.clusters[0], 0);
        const Bytes dotdot = makeEntry(Bytes{'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, fat::kDirectory,
                                       date, parentCluster, 0);
        std::copy(dot.begin(), dot.end(), dir.bytes[0].begin());
        std::copy(dotdot.begin(), dotdot.end(), dir.bytes[0].begin() + static_cast<std::ptrdiff_t>(fat::kEntrySize));
        const Bytes entry = makeEntry(fields, fat::kDirectory, date, dir.clusters[0], 0);
        if (!place(d, entry)) return false;
        directories[d].made.emplace_back(fields, static_cast<int>(made));
        return true;
    }

    // The directory a file's path leads to, made where missing.
    bool walkTo(const NewFile& file, std::size_t& d) {
        d = 0;
        for (const NameBytes& part : file.directory) {
            Bytes fields;
            if (!fitName(part, fields)) {
                result.status = ChangeStatus::NameDoesNotFit;
                return false;
            }
            const auto made = std::find_if(directories[d].made.begin(), directories[d].made.end(),
                                           [&](const std::pair<Bytes, int>& m) { return m.first == fields; });
            if (made != directories[d].made.end()) {
                if (made->second < 0) {
                    result.status = ChangeStatus::NotAFile;
                    return false;
                }
                d = static_cast<std::size_t>(made->second);
                continue;
            }
            const int child = directories[d].fresh ? -1 : listedChild(directories[d].listed, fields);
            if (child >= 0) {
                if (result.listing.entries[static_cast<std::size_t>(child)].type != FileType::Directory) {
                    result.status = ChangeStatus::NotAFile;
                    return false;
                }
                if (!open(child, d)) return false;
                continue;
            }
            std::size_t fresh = 0;
            if (!makeDirectory(d, fields, file.date, fresh)) return false;
            d = fresh;
        }
        return true;
    }

    bool putOne(const NewFile& file, bool replace) {
        std::size_t d = 0;
        if (!walkTo(file, d)) return false;
        Bytes fields;
        if (!fitName(file.name, fields)) {
            result.status = ChangeStatus::NameDoesNotFit;
            return false;
        }
        Directory& dir = directories[d];
        if (std::any_of(dir.made.begin(), dir.made.end(), [&](const std::pair<Bytes, int>& m) { return m.first == fields; })) {
            result.status = ChangeStatus::NameTwice;
            return false;
        }
        if (!dir.fresh) {
            const int taken = listedChild(dir.listed, fields);
            if (taken >= 0) {
                const Entry& old = result.listing.entries[static_cast<std::size_t>(taken)];
                if (old.type == FileType::Directory) {
                    result.status = ChangeStatus::NotAFile;
                    return false;
                }
                if (!replace) {
                    result.status = ChangeStatus::Exists;
                    return false;
                }
                freeClusters(volume, old.clusters);
                markDeleted(old.entrySector, old.entryOffset);
            }
        }
        Bytes data;
        if (!file.read(data)) {
            result.status = ChangeStatus::Unreadable;
            return false;
        }
        if (data.size() > 0xFFFFFFFFu) {
            result.status = ChangeStatus::TooLarge;
            return false;
        }
        const std::size_t clusterBytes = static_cast<std::size_t>(volume.sectorsPerCluster) * static_cast<std::size_t>(sectorSize());
        const int count = static_cast<int>((data.size() + clusterBytes - 1) / clusterBytes);
        std::vector<int> chain;
        if (count > 0 && !allocateChain(volume, count, volume.sectorsPerCluster, chain, result)) return false;
        const auto size = static_cast<std::size_t>(sectorSize());
        for (std::size_t k = 0; k < chain.size(); ++k) {
            for (int s = 0; s < volume.sectorsPerCluster; ++s) {
                const std::size_t from = (k * static_cast<std::size_t>(volume.sectorsPerCluster) + static_cast<std::size_t>(s)) * size;
                if (from >= data.size()) break;
                Bytes one(size, 0);
                const std::size_t n = std::min(size, data.size() - from);
                std::copy(data.begin() + static_cast<std::ptrdiff_t>(from),
                          data.begin() + static_cast<std::ptrdiff_t>(from + n), one.begin());
                if (!writeSector(device, volume.logical(chain[k], s), one, result)) return false;
            }
        }
        const Bytes entry = makeEntry(fields, kArchive, file.date, chain.empty() ? 0 : chain[0],
                                      static_cast<std::uint32_t>(data.size()));
        if (!place(d, entry)) return false;
        directories[d].made.emplace_back(fields, -1);
        return true;
    }

    bool writeDirectories() {
        for (const Directory& dir : directories) {
            for (std::size_t s = 0; s < dir.sectors.size(); ++s) {
                if (dir.dirty[s] && !writeSector(device, dir.sectors[s], dir.bytes[s], result)) return false;
            }
        }
        return true;
    }

    bool openRoot() {
        Directory root;
        root.root = true;
        const auto area = std::find_if(volume.areas.begin(), volume.areas.end(),
                                       [](const Volume::AreaRange& a) { return a.kind == AreaKind::Directory; });
        for (int i = 0; i < area->count; ++i) root.sectors.push_back(area->first + i);
        if (!loadSectors(root)) return false;
        directories.push_back(std::move(root));
        return true;
    }
};

void put(WriteTrace& device, Volume& volume, const std::vector<NewFile>& files, bool replace, ChangeResult& result) {
    Change change{device, volume, result, {}, {}};
    if (!change.openRoot()) return;
    for (std::size_t i = 0; i < files.size(); ++i) {
        result.file = i;
        if (!change.putOne(files[i], replace)) return;
    }
    if (change.writeDirectories() && writeFat(device, volume, result)) result.status = ChangeStatus::Done;
}

void remove(WriteTrace& device, Volume& volume, const std::vector<std::size_t>& entries, bool force,
            ChangeResult& result) {
    const std::vector<Entry>& listed = result.listing.entries;
    std::vector<bool> going(listed.size(), false);
    for (const std::size_t i : entries) going[i] = true;
    std::map<int, Bytes> sectors;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        result.file = k;
        const Entry& e = listed[entries[k]];
        if (e.readOnly && !force) {
            result.status = ChangeStatus::ReadOnly;
            return;
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (listed[i].parent == static_cast<int>(entries[k]) && !going[i]) {
                result.status = ChangeStatus::NotEmpty;
                return;
            }
        }
        auto at = sectors.find(e.entrySector);
        if (at == sectors.end()) {
            Bytes one(static_cast<std::size_t>(volume.geometry.sectorSize));
            if (!device.read(e.entrySector, one).ok()) {
                result.status = ChangeStatus::Damaged;
                return;
            }
            at = sectors.emplace(e.entrySector, one).first;
        }
        at->second[e.entryOffset] = fat::kDeleted;
        freeClusters(volume, e.clusters);
    }
    for (const auto& sector : sectors) {
        if (!writeSector(device, sector.first, sector.second, result)) return;
    }
    if (writeFat(device, volume, result)) result.status = ChangeStatus::Done;
}

}  // namespace

extern const Writer kFat12Writer = {"fat12", put, remove};

}  // namespace detail
}  // namespace d88fs
