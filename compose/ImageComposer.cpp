/*
 * Builds D88 images in two passes: all disks are checked against the widths of the format's
 * fields, then each is appended to the same buffer. Because checking comes first, a refusal leaves
 * no partial image, and the writing code can narrow sizes without testing them again. Offsets
 * within a disk count from that disk's first byte, not from the start of the buffer. A separate
 * helper turns a flat list of equal sectors into the track descriptions the composer takes.
 */
#include "ImageComposer.h"

#include <algorithm>
#include <limits>

#include "D88Layout.h"

namespace d88 {
namespace {

// Stores the low byte first and drops bits above 16, so check must have bounded the value; 0x0100
// becomes 00 01. The two bytes must already exist in out.
void put16(ComposeBytes& out, std::size_t at, std::size_t value) {
    out[at] = static_cast<unsigned char>(value & 0xFF);
    out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Low byte first as well: a track offset of 688 (0x2B0) is stored as B0 02 00 00.
void put32(ComposeBytes& out, std::size_t at, std::uint64_t value) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

constexpr unsigned char kWriteProtected = 0x10;

// Must pass before appendDisk runs on the same disk, since appendDisk copies the name and fills
// the track table without bounds checks of its own.
ComposeStatus check(const NewDisk& disk) {
    if (disk.name.size() > kNameLength) return ComposeStatus::NameTooLong;
    if (disk.tracks.size() > kTrackCount) return ComposeStatus::TooManyTracks;
    // Sizes summed in 64 bits: a disk's bytes must fit the 32-bit size field.
    std::uint64_t size = kImageHeaderSize;
    for (const NewTrack& track : disk.tracks) {
        if (track.sectors.size() > std::numeric_limits<std::uint16_t>::max()) return ComposeStatus::TooManySectors;
        for (const NewSector& sector : track.sectors) {
            if (sector.data.size() > std::numeric_limits<std::uint16_t>::max()) return ComposeStatus::SectorTooLarge;
            // Headers count too: 80 tracks of 16 sectors of 256 bytes make 688 + 1280 x 272 =
            // 348,848 bytes.
            size += kSectorHeaderSize + sector.data.size();
        }
    }
    if (size > std::numeric_limits<std::uint32_t>::max()) return ComposeStatus::DiskTooLarge;
    return ComposeStatus::Made;
}

void appendDisk(const NewDisk& disk, ComposeBytes& out) {
    // Positions are kept as indexes because out grows below, and a resize or insert may move its
    // storage and invalidate pointers.
    const std::size_t start = out.size();
    out.resize(start + kImageHeaderSize, 0);
    std::copy(disk.name.begin(), disk.name.end(), out.begin() + static_cast<std::ptrdiff_t>(start + kNameOffset));
    out[start + kWriteProtectOffset] = disk.writeProtected ? kWriteProtected : 0;
    out[start + kMediaTypeOffset] = disk.mediaType;
    for (std::size_t t = 0; t < disk.tracks.size(); ++t) {
        const NewTrack& track = disk.tracks[t];
        // The header was zero-filled, so skipping here leaves the track's table entry 0; t still
        // advances, and later tracks keep their own places.
        if (track.sectors.empty()) continue;
        // Taken before the track's first sector is added, so out.size() is where the track begins.
        put32(out, start + kTrackTableOffset + t * kTrackEntrySize, out.size() - start);
        for (const NewSector& sector : track.sectors) {
            const std::size_t at = out.size();
            out.resize(at + kSectorHeaderSize, 0);
            out[at + kCylinderOffset] = sector.c;
            out[at + kHeadOffset] = sector.h;
            out[at + kRecordOffset] = sector.r;
            out[at + kSizeCodeOffset] = sector.n;
            // The track's sector count is repeated in each of its sector headers.
            put16(out, at + kSectorCountOffset, track.sectors.size());
            out[at + kDensityOffset] = sector.density;
            out[at + kDeletedOffset] = sector.deleted;
            out[at + kStatusOffset] = sector.status;
            put16(out, at + kDataSizeOffset, sector.data.size());
            out.insert(out.end(), sector.data.begin(), sector.data.end());
        }
    }
    // The disk's size is known once the last sector is in, so this field is filled last.
    put32(out, start + kDiskSizeOffset, out.size() - start);
}

}  // namespace

ComposeStatus composeImage(const std::vector<NewDisk>& disks, ComposeBytes& out) {
    out.clear();
    for (const NewDisk& disk : disks) {
        const ComposeStatus status = check(disk);
        if (status != ComposeStatus::Made) return status;
    }
    for (const NewDisk& disk : disks) appendDisk(disk, out);
    return ComposeStatus::Made;
}

std::vector<NewTrack> uniformTracks(const UniformShape& shape, const std::vector<ComposeBytes>& sectors) {
    std::vector<NewTrack> tracks(static_cast<std::size_t>(shape.cylinders * shape.heads));
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const int track = static_cast<int>(t);
        for (int r = 1; r <= shape.sectorsPerTrack; ++r) {
            NewSector sector;
            sector.c = static_cast<unsigned char>(track / shape.heads);
            sector.h = static_cast<unsigned char>(track % shape.heads);
            sector.r = static_cast<unsigned char>(r);
            sector.n = static_cast<unsigned char>(shape.sizeCode);
            // Sectors are numbered from 1 but the list from 0: with 2 heads and 16 sectors per
            // track, track 3 is cylinder 1, head 1, and its sector 5 is sectors[3 x 16 + 4], item
            // 52.
            sector.data = sectors[static_cast<std::size_t>(track * shape.sectorsPerTrack + r - 1)];
            tracks[t].sectors.push_back(std::move(sector));
        }
    }
    return tracks;
}

}  // namespace d88
