// Image bytes in memory as a byte source, for the page in the browser, the
// fuzzers and the tests. The bytes are not copied and must outlive the source.
#pragma once

#include <cstring>

#include "ByteSource.h"
#include "ImageError.h"

namespace d88 {

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(ConstByteSpan bytes) : bytes_(bytes) {}
    MemorySource(const unsigned char* data, std::size_t size) : bytes_(data, size) {}

    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

    std::error_code read(std::int64_t offset, ByteSpan dest) override {
        if (offset < 0 || offset > size() || static_cast<std::int64_t>(dest.size()) > size() - offset) {
            return ImageError::PastTheEnd;
        }
        if (!dest.empty()) std::memcpy(dest.data(), bytes_.data() + offset, dest.size());
        return {};
    }

private:
    ConstByteSpan bytes_;
};

}  // namespace d88
