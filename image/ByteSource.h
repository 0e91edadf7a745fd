// Where the reader's bytes come from: an image file, or image bytes in memory.
//
// A source knows its size up front, so the reader decides from the size alone
// where the image ends; a read inside that size that cannot be served is a
// read error, never missing data.
#pragma once

#include <cstdint>
#include <system_error>

#include "Span.h"

namespace d88 {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Bytes the source holds.
    virtual std::int64_t size() const = 0;

    // Fills dest from offset, which with dest's size lies within 0..size();
    // the error when it could not.
    virtual std::error_code read(std::int64_t offset, ByteSpan dest) = 0;
};

}  // namespace d88
