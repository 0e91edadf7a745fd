// D88 image bytes made from a description of its disks: each disk's header
// (name, write-protect, media type, size), its track table, and each
// track's sectors stored in the order given, a 16-byte header before each
// one's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d88 {

using ComposeBytes = std::vector<unsigned char>;

struct NewSector {
    unsigned char c = 0, h = 0, r = 1, n = 1;  // the ID field
    unsigned char density = 0;                 // 0x00 double density, 0x40 single
    unsigned char deleted = 0;                 // 0x10 for a deleted-data mark
    unsigned char status = 0;                  // the reading's status, 0 for none
    ComposeBytes data;                         // stored whole; its size is the header's data size
};

// A track's sectors in the order they are stored; a track without any is
// absent from the image (its table entry 0).
struct NewTrack {
    std::vector<NewSector> sectors;
};

struct NewDisk {
    ComposeBytes name;  // at most 16 bytes, stored zero-padded in the 17-byte field
    bool writeProtected = false;
    unsigned char mediaType = 0x00;  // 0x00 2D, 0x10 2DD, 0x20 2HD
    std::vector<NewTrack> tracks;    // by track index, at most 164
};

enum class ComposeStatus {
    Made,
    NameTooLong,     // more than 16 bytes
    TooManyTracks,   // more than the 164 a track table holds
    TooManySectors,  // more sectors in a track than the 16-bit count can say
    SectorTooLarge,  // more data than the 16-bit data size can say
    DiskTooLarge,    // a disk past the 32-bit size field
};

// The disks end to end in out; out is left empty unless the result is Made.
ComposeStatus composeImage(const std::vector<NewDisk>& disks, ComposeBytes& out);

// Tracks of one shape: cylinders * heads tracks, track t holding cylinder
// t / heads and head t % heads, each with sectors 1 to sectorsPerTrack of
// size code n in rising order.
struct UniformShape {
    int cylinders = 0, heads = 0, sectorsPerTrack = 0, sizeCode = 0;
    int sectorCount() const { return cylinders * heads * sectorsPerTrack; }
    std::size_t sectorSize() const { return std::size_t{128} << sizeCode; }
};

// The tracks of a shape from its sectors in logical order: sector L on
// track L / sectorsPerTrack as number L % sectorsPerTrack + 1. sectors holds
// shape.sectorCount() sectors.
std::vector<NewTrack> uniformTracks(const UniformShape& shape, const std::vector<ComposeBytes>& sectors);

}  // namespace d88
