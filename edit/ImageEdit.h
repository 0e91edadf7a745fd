// An image's bytes held once in memory, read through the reader as a file
// would be and changed in place, sector data only: headers, the order of
// sectors and every byte no change asks for stay as they were.
#pragma once

#include <cstdint>
#include <vector>

#include "DiskImageReader.h"
#include "MemorySource.h"

namespace d88edit {

using Bytes = std::vector<unsigned char>;

class ImageEdit {
public:
    explicit ImageEdit(Bytes bytes);
    ImageEdit(const ImageEdit&) = delete;
    ImageEdit& operator=(const ImageEdit&) = delete;

    const Bytes& bytes() const { return bytes_; }
    d88::DiskImageReader& reader() { return reader_; }

    // Whether bytes begin to end (file offsets) of a sector of track of disk
    // are also part of a sector of another track or disk, or of a disk's
    // header: a track table that points two tracks at one place.
    bool shared(int disk, int track, std::int64_t begin, std::int64_t end);

    // Replaces the bytes from offset on with data; the range lies within
    // the image, as a found sector's data does.
    void patch(std::int64_t offset, const Bytes& data);

private:
    struct Extent {
        std::int64_t begin, end;
        int disk, track;  // track -1: the disk's header
    };
    void indexExtents();

    Bytes bytes_;
    d88::MemorySource source_;
    d88::DiskImageReader reader_;
    bool indexed_ = false;
    std::vector<Extent> extents_;  // every header and sector of every disk, by begin
    std::int64_t longest_ = 0;     // bytes of the longest of them
};

}  // namespace d88edit
