// Where the reader's bytes come from: an image file, or image bytes in memory.
//
// A source knows its size up front, so the reader decides from the size alone
// where the image ends; a read inside that size that cannot be served is a
// read error, never missing data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d88 {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Bytes the source holds.
    virtual std::int64_t size() const = 0;

    // Copies exactly count bytes from offset, which with count lies within
    // 0..size(); false on a read error, whose system error code error() gives.
    virtual bool read(std::int64_t offset, unsigned char* dest, std::size_t count) = 0;

    // The error code of the last failed read or open (an errno value, or
    // kNotAFile), 0 when none has failed.
    virtual int error() const = 0;
};

// Refused as an image: not a regular file or a block device (a directory, a
// FIFO, a socket), since reading one could block or mean nothing.
constexpr int kNotAFile = -1;

}  // namespace d88
