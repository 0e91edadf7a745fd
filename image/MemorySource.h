// Image bytes in memory as a byte source, for the page in the browser, the
// fuzzers and the tests. The bytes are not copied and must outlive the source.
#pragma once

#include <cstring>

#include "ByteSource.h"

namespace d88 {

class MemorySource final : public ByteSource {
public:
    MemorySource(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    std::int64_t size() const override { return static_cast<std::int64_t>(size_); }

    bool read(std::int64_t offset, unsigned char* dest, std::size_t count) override {
        if (count > 0) std::memcpy(dest, data_ + offset, count);
        return true;
    }

    int error() const override { return 0; }

private:
    const unsigned char* data_;
    std::size_t size_;
};

}  // namespace d88
