// The sector devices of one disk of an image held in memory: read as the
// reader reads, written in place. A write is refused, with nothing written,
// for a sector that is missing, whose data is not 128 << N bytes, whose
// status records an error, that carries a deleted mark, or whose bytes are
// shared with another track or disk: a change writes only sectors that are
// plainly the file system's own.
#pragma once

#include "ImageEdit.h"
#include "ReaderDevice.h"

namespace d88edit {

class EditDevice : public d88fs::SectorDevice {
public:
    EditDevice(ImageEdit& image, int disk, const d88fs::Geometry& geometry)
        : image_(image), disk_(disk), reads_(image.reader(), geometry) {}

    const d88fs::Geometry& geometry() const override { return reads_.geometry(); }
    std::int64_t capacity() const override { return reads_.capacity(); }
    Read read(int logical, d88fs::Bytes& dest) override { return reads_.read(logical, dest); }
    d88fs::WriteStatus write(int logical, const d88fs::Bytes& source) override;
    d88fs::SectorRef ref(int logical) override { return reads_.ref(logical); }
    bool located(int logical) override { return reads_.located(logical); }
    bool hasTrackOf(int logical) override { return reads_.hasTrackOf(logical); }

private:
    ImageEdit& image_;
    int disk_;
    d88fs::ReaderDevice reads_;
};

// Disk disk of the image as devices of any geometry; the disk must be the
// one the image's reader has selected.
class EditDisk : public d88fs::DiskDevices {
public:
    EditDisk(ImageEdit& image, int disk) : image_(image), disk_(disk) {}
    std::unique_ptr<d88fs::SectorDevice> open(const d88fs::Geometry& geometry) override {
        return std::make_unique<EditDevice>(image_, disk_, geometry);
    }

private:
    ImageEdit& image_;
    int disk_;
};

}  // namespace d88edit
