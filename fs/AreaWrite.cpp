/*
 * Puts files into a single directory area and deletes them from it, with the format's own rules
 * supplied as function pointers and sizes. Directory sectors are edited in memory and links in the
 * volume; a new file's data goes to the device at the file's turn, then come the changed directory
 * sectors, and the FAT last. Done is set only once the FAT is written, and each earlier return
 * leaves its reason in the result. A put that stops midway may already have written data sectors,
 * so the device's contents are then not to be kept.
 */
#include "AreaWrite.h"

#include <algorithm>
#include <cstring>

namespace d88fs {
namespace detail {
namespace {

// What a name byte may not be on these disks: controls and the space (the
// fields' padding), 0x7F, 0xFF (an unused entry's mark), the dot that only
// splits, and the quote and colon BASIC's file names are written with.
bool refused(unsigned char b) { return b <= 0x20 || b == 0x7F || b == 0xFF || b == '.' || b == '"' || b == ':'; }

// Pads with spaces up to width and never truncates: a field that is too long is refused, and out
// is then left as it was.
bool fitField(const Bytes& in, std::size_t width, Bytes& out) {
    if (in.size() > width || std::any_of(in.begin(), in.end(), refused)) return false;
    out = in;
    out.resize(width, ' ');
    return true;
}

// Builds the form in which names are compared and stored. With sizes 6 and 3, AB and C become AB,
// four spaces, C, two spaces. A name without a dot gets a blank extension, but one that ends in
// its dot is refused.
bool fitName(const AreaFormat& format, const NameBytes& name, Bytes& fields) {
    Bytes base, extension;
    if (name.name.empty() || (name.dotted && name.extension.empty())) return false;
    if (!fitField(name.name, format.nameSize, base) || !fitField(name.extension, format.extensionSize, extension)) {
        return false;
    }
    fields = base;
    fields.insert(fields.end(), extension.begin(), extension.end());
    return true;
}

// Adds no padding, so the result matches that of fitName only if the listing keeps both fields at
// their full width.
Bytes fieldsOf(const Entry& entry) {
    Bytes fields = entry.name;
    fields.insert(fields.end(), entry.extension.begin(), entry.extension.end());
    return fields;
}

}  // namespace

void putInArea(const AreaFormat& format, WriteTrace& device, Volume& volume, const std::vector<NewFile>& files,
               bool replace, ChangeResult& result) {
    const auto area = std::find_if(volume.areas.begin(), volume.areas.end(),
                                   [](const Volume::AreaRange& a) { return a.kind == AreaKind::Directory; });
    const auto sectorSize = static_cast<std::size_t>(volume.geometry.sectorSize);
    std::vector<Bytes> directory;
    std::vector<bool> dirty(static_cast<std::size_t>(area->count), false);
    for (int i = 0; i < area->count; ++i) {
        Bytes one(sectorSize);
        if (!device.read(area->first + i, one).ok()) {
            result.status = ChangeStatus::Damaged;
            return;
        }
        directory.push_back(one);
    }
    std::vector<Bytes> given;
    const std::vector<int> order = format.order(volume);
    for (std::size_t i = 0; i < files.size(); ++i) {
        result.file = i;
        const NewFile& file = files[i];
        Bytes fields;
        if (!fitName(format, file.name, fields)) {
            result.status = ChangeStatus::NameDoesNotFit;
            return;
        }
        // Padded fields are compared, and this comes before the search of the old listing, which
        // does not know the files this change has already placed.
        if (std::find(given.begin(), given.end(), fields) != given.end()) {
            result.status = ChangeStatus::NameTwice;
            return;
        }
        for (const Entry& old : result.listing.entries) {
            if (fieldsOf(old) != fields) continue;
            if (!replace) {
                result.status = ChangeStatus::Exists;
                return;
            }
            // Freed before the search for room below, so a replacement can reuse the clusters and
            // the directory slot of the file it replaces.
            freeClusters(volume, old.clusters);
            // entrySector is a logical sector of the disk, while directory is indexed from the
            // start of the area.
            const auto s = static_cast<std::size_t>(old.entrySector - area->first);
            format.kill(directory[s].data() + old.entryOffset);
            dirty[s] = true;
        }
        // The bytes as stored: an ASCII file ends with its mark; an empty
        // file still takes one sector.
        Bytes data;
        if (!file.read(data)) {
            result.status = ChangeStatus::Unreadable;
            return;
        }
        if (file.type == FileType::Ascii && std::find(data.begin(), data.end(), format.textEnd) == data.end()) {
            data.push_back(format.textEnd);
        }
        // ASCII files are exempt because their entry is made with size 0. For the others 65,535
        // bytes still pass and 65,536 do not.
        if (format.recordsSize && file.type != FileType::Ascii && data.size() > 0xFFFF) {
            result.status = ChangeStatus::TooLarge;
            return;
        }
        // Both divisions round up. With 256-byte sectors and 8 sectors a cluster, 2,100 bytes take
        // 9 sectors and so 2 clusters.
        const std::size_t sectors = std::max<std::size_t>(1, (data.size() + sectorSize - 1) / sectorSize);
        const auto perCluster = static_cast<std::size_t>(volume.sectorsPerCluster);
        const std::size_t clusters = (sectors + perCluster - 1) / perCluster;
        std::vector<int> chain;
        int free = 0;
        // Runs on after the chain is long enough, so that free counts every free cluster in the
        // order for the NoRoom report.
        for (const int c : order) {
            if (volume.link(c).kind != LinkKind::Free) continue;
            ++free;
            if (chain.size() < clusters) chain.push_back(c);
        }
        if (chain.size() < clusters) {
            result.status = ChangeStatus::NoRoom;
            result.needed = static_cast<int>(clusters);
            result.free = free;
            return;
        }
        // Sectors used in the last cluster, from 1 to perCluster: 9 sectors in 2 clusters of 8
        // leave 1, and 16 leave 8.
        const int lastSectors = static_cast<int>(sectors - (clusters - 1) * perCluster);
        for (std::size_t k = 0; k < chain.size(); ++k) {
            // Marking the clusters as taken now keeps the next file of the same change from
            // choosing them again.
            volume.link(chain[k]) = k + 1 < chain.size() ? Link{LinkKind::Next, chain[k + 1]} : Link{LinkKind::End, lastSectors};
        }
        for (std::size_t s = 0; s < sectors; ++s) {
            // Starts as zeros, which pad the last sector; for an empty file the copy is skipped
            // and one sector of zeros is written.
            Bytes one(sectorSize, 0);
            const std::size_t from = s * sectorSize;
            if (from < data.size()) {
                const std::size_t n = std::min(sectorSize, data.size() - from);
                std::copy(data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(from + n),
                          one.begin());
            }
            const int logical = volume.logical(chain[s / perCluster], static_cast<int>(s % perCluster));
            if (!writeSector(device, logical, one, result)) return;
        }
        const Bytes entry = format.makeEntry(fields, file, chain[0], file.type == FileType::Ascii ? 0 : data.size());
        bool placed = false;
        for (std::size_t s = 0; s < directory.size() && !placed; ++s) {
            // Only whole entries are considered, so bytes at the sector's end too few for one are
            // never used.
            for (std::size_t at = 0; at + format.entrySize <= sectorSize; at += format.entrySize) {
                if (!format.freeSlot(directory[s].data() + at)) continue;
                std::copy(entry.begin(), entry.end(), directory[s].begin() + static_cast<std::ptrdiff_t>(at));
                dirty[s] = true;
                placed = true;
                break;
            }
        }
        if (!placed) {
            result.status = ChangeStatus::DirectoryFull;
            return;
        }
        given.push_back(fields);
    }
    // Written once after all files, so a sector that took several entries goes out a single time
    // and untouched ones not at all.
    for (std::size_t s = 0; s < directory.size(); ++s) {
        if (dirty[s] && !writeSector(device, area->first + static_cast<int>(s), directory[s], result)) return;
    }
    if (writeFat(device, volume, result)) result.status = ChangeStatus::Done;
}

// Kills entries in buffered sectors and frees their clusters in the volume, writing nothing until
// all entries have passed; a read-only refusal thus leaves the device unchanged. The indices must
// lie within the result's listing.
void removeFromArea(const AreaFormat& format, WriteTrace& device, Volume& volume,
                    const std::vector<std::size_t>& entries, bool force, ChangeResult& result) {
    std::vector<std::pair<int, Bytes>> sectors;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        result.file = k;
        const Entry& e = result.listing.entries[entries[k]];
        if (e.readOnly && !force) {
            result.status = ChangeStatus::ReadOnly;
            return;
        }
        // Entries in one sector must share one buffer: with two separate copies, the later write
        // would bring back the entry killed in the first.
        auto at = std::find_if(sectors.begin(), sectors.end(), [&](const std::pair<int, Bytes>& s) { return s.first == e.entrySector; });
        if (at == sectors.end()) {
            Bytes one(static_cast<std::size_t>(volume.geometry.sectorSize));
            if (!device.read(e.entrySector, one).ok()) {
                result.status = ChangeStatus::Damaged;
                return;
            }
            sectors.emplace_back(e.entrySector, one);
            // emplace_back may move the vector's storage, so the iterator is taken anew.
            at = sectors.end() - 1;
        }
        format.kill(at->second.data() + e.entryOffset);
        freeClusters(volume, e.clusters);
    }
    for (const auto& sector : sectors) {
        if (!writeSector(device, sector.first, sector.second, result)) return;
    }
    if (writeFat(device, volume, result)) result.status = ChangeStatus::Done;
}

}  // namespace detail
}  // namespace d88fs
