// A writable disk in memory, for the tests of writing: a builder's logical
// disk whose sectors are found by the address a geometry gives them, where
// LogicalDisk::toDisk would put them (track t holds cylinder t / heads,
// head t % heads, sectors 1 on of the disk's one size), and written in place.
#pragma once

#include <algorithm>
#include <memory>

#include "FsImageBuilder.h"
#include "SectorDevice.h"

namespace d88test {

class MemoryDevice : public d88fs::SectorDevice {
public:
    MemoryDevice(LogicalDisk& disk, const d88fs::Geometry& geometry) : disk_(disk), geometry_(geometry) {}

    const d88fs::Geometry& geometry() const override { return geometry_; }
    std::int64_t capacity() const override {
        return static_cast<std::int64_t>(disk_.count()) * disk_.geometry().sectorSize;
    }
    Read read(int logical, d88fs::Bytes& dest) override {
        const int at = find(logical);
        if (at < 0) return Read{d88::StopReason::SectorNotFound, {}};
        std::copy_n(disk_.sector(at).begin(), dest.size(), dest.begin());
        return Read{d88::StopReason::None, {}};
    }
    d88fs::WriteStatus write(int logical, const d88fs::Bytes& source) override {
        const int at = find(logical);
        if (at < 0) return d88fs::WriteStatus::NoSuchSector;
        disk_.sector(at) = source;
        return d88fs::WriteStatus::Written;
    }
    d88fs::SectorRef ref(int logical) override {
        const int at = find(logical);
        return d88fs::SectorRef{address(logical), at < 0 ? -1 : disk_.recordOf(at) - 1};
    }
    bool located(int logical) override { return find(logical) >= 0; }
    bool hasTrackOf(int logical) override {
        const int track = address(logical).track;
        return track >= 0 && track < disk_.geometry().cylinders * disk_.geometry().heads;
    }

private:
    // The builder's logical sector at the address, -1 when none is there.
    int find(int logical) const {
        const d88::SectorAddress a = address(logical);
        const FsGeometry& d = disk_.geometry();
        if (a.track < 0 || a.track >= d.cylinders * d.heads || a.c != a.track / d.heads || a.h != a.track % d.heads) {
            return -1;
        }
        if (a.r < 1 || a.r > d.sectors || (128 << a.n) != d.sectorSize) return -1;
        return a.track * d.sectors + a.r - 1;
    }

    LogicalDisk& disk_;
    d88fs::Geometry geometry_;
};

class MemoryDisk : public d88fs::DiskDevices {
public:
    explicit MemoryDisk(LogicalDisk& disk) : disk_(disk) {}
    std::unique_ptr<d88fs::SectorDevice> open(const d88fs::Geometry& geometry) override {
        return std::make_unique<MemoryDevice>(disk_, geometry);
    }

private:
    LogicalDisk& disk_;
};

}  // namespace d88test
