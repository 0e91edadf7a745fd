/*
 * Finds which format a disk holds, lists its files, reads one file's bytes, and gives the text
 * names of dates and enum values. Detection tries the formats in turn, and the volume the
 * accepting one filled in goes to that format's own list. Reading a file detects nothing: it takes
 * the geometry, cluster figures and entries from the listing, so the listing must belong to the
 * disk being read. The overloads for an image reader wrap it in a device and call the device
 * versions.
 */
#include "FileSystem.h"

#include <algorithm>

#include "ReaderDevice.h"
#include "Volume.h"

namespace d88fs {
namespace {

// value in decimal, zero-padded to width digits.
void appendDigits(std::string& out, int value, std::size_t width) {
    const std::string digits = std::to_string(value);
    // Pads but never cuts: 7 at width 2 gives 07, while 123 at width 2 stays 123.
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

}  // namespace

// Does not look at date.present, so a caller has to check that a date is known. The seconds are
// left out when the date has none.
std::string dateText(const Date& date, char between) {
    std::string text;
    appendDigits(text, date.year, 4);
    text += '-';
    appendDigits(text, date.month, 2);
    text += '-';
    appendDigits(text, date.day, 2);
    text += between;
    appendDigits(text, date.hour, 2);
    text += ':';
    appendDigits(text, date.minute, 2);
    if (!date.hasSecond) return text;
    text += ':';
    appendDigits(text, date.second, 2);
    return text;
}

const char* areaName(AreaKind kind) {
    switch (kind) {
        case AreaKind::Boot: return "boot";
        case AreaKind::Fat: return "fat";
        case AreaKind::Directory: return "directory";
        case AreaKind::Id: return "id";
        // The last case leaves the switch for the return below, so a value outside the enum gets
        // this name too. The other name functions work the same way.
        case AreaKind::Reserved: break;
    }
    return "reserved";
}

const char* fileTypeName(FileType type) {
    switch (type) {
        case FileType::Data: return "data";
        case FileType::Directory: return "directory";
        case FileType::Basic: return "basic";
        case FileType::Binary: return "binary";
        case FileType::Ascii: break;
    }
    return "ascii";
}

const char* chainEndName(ChainEnd end) {
    switch (end) {
        case ChainEnd::EndCode: return "end_code";
        case ChainEnd::Loop: return "loop";
        case ChainEnd::CrossLinked: return "cross_linked";
        case ChainEnd::OutOfRange: return "out_of_range";
        case ChainEnd::Free: return "free";
        case ChainEnd::Reserved: return "reserved";
        case ChainEnd::NoCluster: break;
    }
    return "no_cluster";
}

const char* listStatusName(ListStatus status) {
    switch (status) {
        case ListStatus::Whole: return "whole";
        case ListStatus::SectorUnreadable: return "sector_unreadable";
        case ListStatus::DirectoryChainBroken: break;
    }
    return "directory_chain_broken";
}

const char* fileStatusName(FileStatus status) {
    switch (status) {
        case FileStatus::Whole: return "whole";
        case FileStatus::Short: return "short";
        case FileStatus::SizePastDisk: return "size_past_disk";
        case FileStatus::NotAFile: break;
    }
    return "not_a_file";
}

// The first format to accept the disk wins, so the order of formats() decides when two would. On
// nullptr, volume holds whatever the last attempt left in it.
const Format* detail::detectVolume(DiskDevices& disk, Volume& volume) {
    for (const Format* format : formats()) {
        // Cleared before each attempt, or fields set by a format that then refused would reach the
        // next one.
        volume = Volume{};
        if (format->detect(disk, volume)) {
            volume.format = format;
            return format;
        }
    }
    return nullptr;
}

Detection detect(DiskDevices& disk) {
    detail::Volume volume;
    if (detail::detectVolume(disk, volume) == nullptr) return Detection{};
    return Detection{volume.format, volume.geometry};
}

Detection detect(d88::DiskImageReader& reader) {
    ReaderDisk disk(reader);
    return detect(disk);
}

Listing listFiles(DiskDevices& disk) {
    detail::Volume volume;
    if (detail::detectVolume(disk, volume) == nullptr) return Listing{};
    return volume.format->list(*disk.open(volume.geometry), volume);
}

Listing listFiles(d88::DiskImageReader& reader) {
    ReaderDisk disk(reader);
    return listFiles(disk);
}

FileData readFile(d88::DiskImageReader& reader, const Listing& listing, std::size_t index) {
    ReaderDevice device(reader, listing.geometry);
    return readFile(device, listing, index);
}

FileData readFile(SectorDevice& device, const Listing& listing, std::size_t index) {
    FileData out;
    // The bounds test must come first, since the type is looked up with the same index.
    if (index >= listing.entries.size() || listing.entries[index].type == FileType::Directory) {
        out.status = FileStatus::NotAFile;
        return out;
    }
    const Entry& entry = listing.entries[index];
    out.chainEnd = entry.chainEnd;
    // A negative size means the directory gives none; the end then comes from the chain or a text
    // end mark.
    const bool sized = entry.size >= 0;
    // No file is larger than the clusters of its disk or the disk's own size
    // field; a size past them is not filled in.
    const std::int64_t capacity = std::min<std::int64_t>(
        static_cast<std::int64_t>(listing.clusterCount) * listing.clusterSize, device.capacity());
    const bool pastDisk = sized && entry.size > capacity;
    const int sectorSize = listing.geometry.sectorSize;

    Bytes sector;
    bool unreadable = false;
    for (const SectorRef& ref : entry.sectors) {
        // Only the bytes the file still needs are asked of a sector, so that
        // a last sector whose data is shorter than its size code but holds
        // them all gives them.
        const std::int64_t have = static_cast<std::int64_t>(out.bytes.size());
        // With 512-byte sectors, a file of 1000 bytes asks for 512, then 488, then stops at 0 even
        // if the chain goes on. Without a usable size, whole sectors are read to the end of the
        // list.
        const std::int64_t need = sized && !pastDisk ? entry.size - have : sectorSize;
        if (need <= 0) break;
        sector.resize(static_cast<std::size_t>(std::min<std::int64_t>(need, sectorSize)));
        const SectorDevice::Read read = device.read(logicalOf(listing.geometry, ref.address), sector);
        if (!read.ok()) {
            unreadable = true;
            out.stopSector = ref;
            out.reason = read.reason;
            out.stopped = read.sector;
            // The failed sector adds nothing; the bytes gathered before it stay in the result.
            break;
        }
        out.bytes.insert(out.bytes.end(), sector.begin(), sector.end());
    }

    // NoCluster counts as whole: a file without clusters has no chain to break.
    const bool chainWhole = entry.chainEnd == ChainEnd::EndCode || entry.chainEnd == ChainEnd::NoCluster;
    auto shortBecause = [&]() {
        out.status = FileStatus::Short;
        // An unreadable sector is named before a broken chain, as it is what ended the reading.
        // The last reason arises only for a file with a size, whose chain ended properly but too
        // early.
        out.stop = unreadable ? FileStop::SectorUnreadable : !chainWhole ? FileStop::Chain : FileStop::ChainShorterThanSize;
    };
    if (pastDisk) {
        out.status = FileStatus::SizePastDisk;
        // The bytes read are still returned, and the status stays SizePastDisk even when the chain
        // was read to its end.
        out.stop = unreadable ? FileStop::SectorUnreadable : chainWhole ? FileStop::None : FileStop::Chain;
        return out;
    }
    if (sized) {
        // Enough bytes make the file whole even if its chain is broken further on; chainEnd still
        // reports that. A size of 0 is whole without any read.
        if (static_cast<std::int64_t>(out.bytes.size()) >= entry.size) {
            out.bytes.resize(static_cast<std::size_t>(entry.size));
            out.status = FileStatus::Whole;
            out.stop = FileStop::None;
        } else {
            shortBecause();
        }
        return out;
    }
    const int textEnd = listing.format != nullptr ? listing.format->textEnd : -1;
    if (textEnd >= 0 && entry.type == FileType::Ascii) {
        // Searched even after a failed read or a broken chain: a mark among the bytes already read
        // proves the text complete. The mark and what follows it are dropped.
        const auto mark = std::find(out.bytes.begin(), out.bytes.end(), static_cast<unsigned char>(textEnd));
        if (mark != out.bytes.end()) {
            out.bytes.erase(mark, out.bytes.end());
            out.status = FileStatus::Whole;
            out.stop = FileStop::None;
            return out;
        }
    }
    if (!unreadable && chainWhole) {
        out.status = FileStatus::Whole;
        out.stop = FileStop::None;
    } else {
        shortBecause();
    }
    return out;
}

}  // namespace d88fs
