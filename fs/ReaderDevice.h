// The sector device over the reader: the selected disk's sectors found by
// their ID fields, so their order in the image does not matter. The reader
// only reads, so every write is answered NotWritable.
#pragma once

#include "SectorDevice.h"

namespace d88fs {

class ReaderDevice : public SectorDevice {
public:
    ReaderDevice(d88::DiskImageReader& reader, const Geometry& geometry) : reader_(reader), geometry_(geometry) {}

    const Geometry& geometry() const override { return geometry_; }
    std::int64_t capacity() const override { return reader_.diskSizeField(); }
    Read read(int logical, Bytes& dest) override;
    WriteStatus write(int logical, const Bytes& source) override;
    SectorRef ref(int logical) override;
    bool located(int logical) override;
    bool hasTrackOf(int logical) override;

private:
    d88::DiskImageReader& reader_;
    Geometry geometry_;
};

// The reader's selected disk as devices of any geometry.
class ReaderDisk : public DiskDevices {
public:
    explicit ReaderDisk(d88::DiskImageReader& reader) : reader_(reader) {}
    std::unique_ptr<SectorDevice> open(const Geometry& geometry) override;

private:
    d88::DiskImageReader& reader_;
};

}  // namespace d88fs
