// The D88 disk image records: byte offsets, sizes and little-endian field helpers.
//
// A D88 file holds one or more disks end to end. Each disk starts with a fixed
// 688-byte image header; each track is a run of sectors, each sector a 16-byte
// sector header followed at once by its data. Every multi-byte field is an
// unsigned little-endian integer, assembled here byte by byte so that nothing
// depends on the host's byte order or on struct padding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d88 {

// Image header, at the start of every disk.
constexpr std::size_t kImageHeaderSize = 0x2B0;    // 688 bytes
constexpr std::size_t kNameOffset = 0x00;          // disk name, zero-padded
constexpr std::size_t kNameFieldSize = 17;         // of which the first 16 bytes are the name
constexpr std::size_t kNameLength = 16;
constexpr std::size_t kWriteProtectOffset = 0x1A;  // write-protect flag
constexpr std::size_t kMediaTypeOffset = 0x1B;     // media type byte, not interpreted
constexpr std::size_t kDiskSizeOffset = 0x1C;      // u32: bytes from this header to the disk's end
constexpr std::size_t kTrackTableOffset = 0x20;    // u32 per track: offset from the disk start, 0 = absent
constexpr std::size_t kTrackCount = 164;
constexpr std::size_t kTrackEntrySize = 4;

static_assert(kTrackTableOffset + kTrackCount * kTrackEntrySize == kImageHeaderSize,
              "the track table ends where the image header ends");
static_assert(kNameOffset + kNameFieldSize <= kDiskSizeOffset, "the name lies before the size field");

// Sector header, in front of every sector's data.
constexpr std::size_t kSectorHeaderSize = 16;
constexpr std::size_t kCylinderOffset = 0x00;      // C
constexpr std::size_t kHeadOffset = 0x01;          // H
constexpr std::size_t kRecordOffset = 0x02;        // R, the sector number
constexpr std::size_t kSizeCodeOffset = 0x03;      // N: nominal data length 128 << N
constexpr std::size_t kSectorCountOffset = 0x04;   // u16: sectors in this track
constexpr std::size_t kDensityOffset = 0x06;       // density
constexpr std::size_t kDeletedOffset = 0x07;       // deleted-data mark
constexpr std::size_t kStatusOffset = 0x08;        // status of the sector's reading
constexpr std::size_t kDataSizeOffset = 0x0E;      // u16: data bytes that follow this header

static_assert(kDataSizeOffset + 2 == kSectorHeaderSize, "the data size closes the sector header");

// Most disks one file may hold; further disks are not looked for.
constexpr int kMaxDisks = 64;

// The nominal data length of size code n, 128 << n. Past n = 23 the shift
// would overflow an int; such a length is longer than any run, which INT_MAX
// stands for as well. A negative code matches no sector, so any length does.
constexpr int nominalLength(int n) { return n >= 0 && n <= 23 ? 128 << n : 0x7FFFFFFF; }

constexpr std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace d88
