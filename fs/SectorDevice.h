// A disk seen as the logical sectors of one geometry: what the formats read
// and write through, and nothing else. Sectors keep their D88 addresses,
// since a listing names them so.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DiskImageReader.h"

namespace d88fs {

using Bytes = std::vector<unsigned char>;

// The shape of the file system's sectors. A logical sector number L lies on
// cylinder L / (sectorsPerTrack * heads), head (L / sectorsPerTrack) % heads,
// sector number firstSector + L % sectorsPerTrack; its D88 track index is
// cylinder * tracksPerCylinder + head.
struct Geometry {
    int cylinders = 0;
    int heads = 0;
    int sectorsPerTrack = 0;
    int sectorSize = 0;         // bytes, 128 << sizeCode
    int sizeCode = 0;
    int tracksPerCylinder = 0;  // 2 for two sides; a one-sided disk is stored either way
    int firstSector = 1;
};

// The address of logical sector number logical, or track -1 when it lies
// past the 164 tracks a D88 disk can hold.
d88::SectorAddress addressOf(const Geometry& geometry, int logical);

// The logical sector number of an address addressOf gave.
int logicalOf(const Geometry& geometry, const d88::SectorAddress& address);

// A sector by its address, and its place in its track's file order (-1 when
// not known).
struct SectorRef {
    d88::SectorAddress address;
    int index;
};

enum class WriteStatus {
    Written,
    NotWritable,   // the device takes no writes
    NoSuchSector,  // the sector is not on the disk
    Unreadable,    // a sector the write patches could not be read first
    StatusError,   // the sector's status byte records an error in its reading
    DeletedMark,   // the sector carries a deleted-data mark
    Shared,        // its bytes are also another track's or another disk's
    WrongSize,     // its data is not 128 << N bytes, or is cut off by the disk's end
};

class SectorDevice {
public:
    virtual ~SectorDevice() = default;

    virtual const Geometry& geometry() const = 0;

    // The most bytes a file of the disk can hold, whatever its directory says.
    virtual std::int64_t capacity() const = 0;

    // Copies dest.size() bytes of the sector's data into dest when they are
    // there; otherwise says why not, as a run would, with the header found.
    struct Read {
        d88::StopReason reason;
        d88::SectorEntry sector;
        bool ok() const { return reason == d88::StopReason::None; }
    };
    virtual Read read(int logical, Bytes& dest) = 0;

    // Replaces the sector's data with source, of the sector's size.
    virtual WriteStatus write(int logical, const Bytes& source) = 0;

    // The reference of a sector for a listing: its address and its place in
    // its track's file order when the disk gives it.
    virtual SectorRef ref(int logical) = 0;

    // Whether the sector is there with its data whole, for probes.
    virtual bool located(int logical) = 0;

    // Whether the track that holds the sector is there.
    virtual bool hasTrackOf(int logical) = 0;

    d88::SectorAddress address(int logical) const { return addressOf(geometry(), logical); }
};

// One disk as devices of any geometry: detection tries several.
class DiskDevices {
public:
    virtual ~DiskDevices() = default;
    virtual std::unique_ptr<SectorDevice> open(const Geometry& geometry) = 0;
};

}  // namespace d88fs
