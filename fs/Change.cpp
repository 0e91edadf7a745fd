/*
 * Runs a change to a disk's file system: it detects and lists the volume, refuses one that cannot
 * be changed, then hands over to the writer that matches the format. The helpers shared by the
 * writers live here too. Allocating and freeing alter only the volume's links in memory, and these
 * reach the device when writeFat is called, so a writer must call it after its last change to the
 * links.
 */
#include "Change.h"

#include <algorithm>
#include <cstring>

#include "Format.h"
#include "Writers.h"

namespace d88fs {
namespace detail {

extern const Writer kFat12Writer, kN88BasicWriter, kHuBasicWriter;

// Matches by the text of the code, not by address; a null format or one without a writer gives
// nullptr.
const Writer* writerOf(const Format* format) {
    static const Writer* const table[] = {&kFat12Writer, &kN88BasicWriter, &kHuBasicWriter};
    for (const Writer* writer : table) {
        if (format != nullptr && std::strcmp(writer->code, format->code) == 0) return writer;
    }
    return nullptr;
}

// On refusal fills in the result, with the logical sector turned into its disk address, so callers
// need only return.
bool writeSector(WriteTrace& device, int logical, const Bytes& bytes, ChangeResult& result) {
    const WriteStatus status = device.write(logical, bytes);
    if (status == WriteStatus::Written) return true;
    result.status = ChangeStatus::WriteRefused;
    result.write = status;
    result.sector = device.address(logical);
    return false;
}

bool writeFat(WriteTrace& device, const Volume& volume, ChangeResult& result) {
    // Cleared first, so that a sector left from an earlier refusal is not reported; if none is
    // noted, the FAT's first sector stands in.
    device.refused = -1;
    const WriteStatus status = writeLinks(device, volume);
    if (status == WriteStatus::Written) return true;
    result.status = ChangeStatus::WriteRefused;
    result.write = status;
    result.sector = device.address(device.refused >= 0 ? device.refused : volume.fat.first);
    return false;
}

// Takes the lowest free clusters that are not marked system. No link changes unless count of them
// are found, so a NoRoom refusal leaves the volume as it was. For found clusters 5, 6 and 9, the
// links become 5 to 6, 6 to 9, and 9 an end holding lastSectors.
bool allocateChain(Volume& volume, int count, int lastSectors, std::vector<int>& chain, ChangeResult& result) {
    std::vector<int> found;
    int free = 0;
    for (int c = volume.firstCluster; c < volume.firstCluster + volume.clusterCount; ++c) {
        // The system flags count from firstCluster: if that is 2, cluster 5 has flag 3.
        if (volume.link(c).kind != LinkKind::Free || volume.system[static_cast<std::size_t>(c - volume.firstCluster)]) {
            continue;
        }
        ++free;
        if (static_cast<int>(found.size()) < count) found.push_back(c);
    }
    if (static_cast<int>(found.size()) < count) {
        result.status = ChangeStatus::NoRoom;
        result.needed = count;
        result.free = free;
        return false;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        volume.link(found[i]) = i + 1 < found.size() ? Link{LinkKind::Next, found[i + 1]} : Link{LinkKind::End, lastSectors};
    }
    chain = found;
    return true;
}

void freeClusters(Volume& volume, const std::vector<int>& clusters) {
    for (const int c : clusters) {
        // Numbers outside the volume's clusters are skipped, since they have no link to free.
        if (volume.inRange(c)) volume.link(c) = Link{LinkKind::Free, 0};
    }
}

namespace {

// NoCluster counts as sound, as it is how an empty file without a chain is listed.
bool broken(const Entry& entry) {
    return entry.chainEnd != ChainEnd::EndCode && entry.chainEnd != ChainEnd::NoCluster;
}

// Detects and lists the disk and checks it may be changed: a format with a
// writer, a whole listing, no broken chain but those of allowed. Fills
// volume and the result's listing; false with the result's status set.
bool startChange(DiskDevices& disk, Volume& volume, const std::vector<bool>& allowed, ChangeResult& result,
                 std::unique_ptr<SectorDevice>& device) {
    if (detectVolume(disk, volume) == nullptr) {
        result.status = ChangeStatus::NoFileSystem;
        return false;
    }
    device = disk.open(volume.geometry);
    // Listed before the checks below, so the result carries the listing even when the change is
    // refused.
    result.listing = volume.format->list(*device, volume);
    if (!volume.format->abilities.write || writerOf(volume.format) == nullptr) {
        result.status = ChangeStatus::NotWritable;
        return false;
    }
    if (result.listing.status != ListStatus::Whole) {
        result.status = ChangeStatus::Damaged;
        return false;
    }
    for (std::size_t i = 0; i < result.listing.entries.size(); ++i) {
        // An index past the end of allowed counts as not allowed, so an empty vector tolerates no
        // broken chain.
        if (broken(result.listing.entries[i]) && !(i < allowed.size() && allowed[i])) {
            result.status = ChangeStatus::Damaged;
            result.damagedEntry = static_cast<int>(i);
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace detail

ChangeResult putFiles(DiskDevices& disk, const std::vector<NewFile>& files, bool replace) {
    ChangeResult result;
    detail::Volume volume;
    std::unique_ptr<SectorDevice> device;
    if (!detail::startChange(disk, volume, {}, result, device)) return result;
    detail::WriteTrace trace(*device);
    detail::writerOf(volume.format)->put(trace, volume, files, replace, result);
    return result;
}

ChangeResult removeFiles(DiskDevices& disk, const std::vector<std::size_t>& entries, bool force) {
    ChangeResult result;
    detail::Volume volume;
    std::unique_ptr<SectorDevice> device;
    // Broken chains are tolerated by entry index, so the listing's size is needed before
    // startChange makes its own; both listings must number the entries alike.
    const Listing before = listFiles(disk);
    std::vector<bool> allowed(before.entries.size(), false);
    for (const std::size_t i : entries) {
        if (i < allowed.size()) allowed[i] = true;
    }
    if (!detail::startChange(disk, volume, allowed, result, device)) return result;
    detail::WriteTrace trace(*device);
    detail::writerOf(volume.format)->remove(trace, volume, entries, force, result);
    return result;
}

}  // namespace d88fs
