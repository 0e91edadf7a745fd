#include "FileSystem.h"

#include <algorithm>

#include "FsLayout.h"
#include "Volume.h"

namespace d88fs {
namespace {

// value in decimal, zero-padded to width digits.
void appendDigits(std::string& out, int value, std::size_t width) {
    const std::string digits = std::to_string(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

}  // namespace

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
    text += ':';
    appendDigits(text, date.second, 2);
    return text;
}

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Fat12: return "fat12";
        case Kind::N88Basic: return "n88_basic";
        case Kind::HuBasic: return "hu_basic";
        case Kind::None: break;
    }
    return "none";
}

const char* areaName(AreaKind kind) {
    switch (kind) {
        case AreaKind::Boot: return "boot";
        case AreaKind::Fat: return "fat";
        case AreaKind::Directory: return "directory";
        case AreaKind::Id: return "id";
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

namespace {

// The formats in the order they are tried: FAT12 first, since its boot
// sector says most about itself.
bool detectVolume(detail::SectorIo& io, detail::Volume& volume) {
    return detail::detectFat12(io, volume) || detail::detectN88(io, volume) || detail::detectHu(io, volume);
}

}  // namespace

Detection detect(d88::DiskImageReader& reader) {
    detail::SectorIo io(reader);
    detail::Volume volume;
    if (!detectVolume(io, volume)) return Detection{};
    return Detection{volume.kind, volume.geometry};
}

Listing listFiles(d88::DiskImageReader& reader) {
    detail::SectorIo io(reader);
    detail::Volume volume;
    if (!detectVolume(io, volume)) return Listing{};
    switch (volume.kind) {
        case Kind::Fat12: return detail::listFat12(io, volume);
        case Kind::N88Basic: return detail::listN88(io, volume);
        case Kind::HuBasic: return detail::listHu(io, volume);
        case Kind::None: break;
    }
    return Listing{};
}

FileData readFile(d88::DiskImageReader& reader, const Listing& listing, std::size_t index) {
    FileData out;
    if (index >= listing.entries.size() || listing.entries[index].type == FileType::Directory) {
        out.status = FileStatus::NotAFile;
        return out;
    }
    const Entry& entry = listing.entries[index];
    out.chainEnd = entry.chainEnd;
    const bool sized = entry.size >= 0;
    // No file is larger than the clusters of its disk or the disk's own size
    // field; a size past them is not filled in.
    const std::int64_t capacity = std::min<std::int64_t>(
        static_cast<std::int64_t>(listing.clusterCount) * listing.clusterSize, reader.diskSizeField());
    const bool pastDisk = sized && entry.size > capacity;
    const int sectorSize = listing.geometry.sectorSize;

    detail::SectorIo io(reader);
    Bytes sector(static_cast<std::size_t>(sectorSize));
    bool unreadable = false;
    for (const SectorRef& ref : entry.sectors) {
        if (sized && !pastDisk && static_cast<std::int64_t>(out.bytes.size()) >= entry.size) break;
        const detail::SectorIo::Read read = io.read(ref.address, sector);
        if (!read.ok()) {
            unreadable = true;
            out.stopSector = ref;
            out.reason = read.reason;
            out.stopped = read.sector;
            break;
        }
        out.bytes.insert(out.bytes.end(), sector.begin(), sector.end());
    }

    const bool chainWhole = entry.chainEnd == ChainEnd::EndCode || entry.chainEnd == ChainEnd::NoCluster;
    auto shortBecause = [&]() {
        out.status = FileStatus::Short;
        out.stop = unreadable ? FileStop::SectorUnreadable : !chainWhole ? FileStop::Chain : FileStop::ChainShorterThanSize;
    };
    if (pastDisk) {
        out.status = FileStatus::SizePastDisk;
        out.stop = unreadable ? FileStop::SectorUnreadable : chainWhole ? FileStop::None : FileStop::Chain;
        return out;
    }
    if (sized) {
        if (static_cast<std::int64_t>(out.bytes.size()) >= entry.size) {
            out.bytes.resize(static_cast<std::size_t>(entry.size));
            out.status = FileStatus::Whole;
            out.stop = FileStop::None;
        } else {
            shortBecause();
        }
        return out;
    }
    if (listing.kind == Kind::HuBasic && entry.type == FileType::Ascii) {
        const auto mark = std::find(out.bytes.begin(), out.bytes.end(), hu::kEndOfText);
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
