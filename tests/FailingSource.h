// A byte source over memory whose reads fail from a given offset on, as an
// image file with a bad block would.
#pragma once

#include <system_error>

#include "ImageBuilder.h"
#include "MemorySource.h"

namespace d88test {

class FailingSource final : public d88::ByteSource {
public:
    FailingSource(const Bytes& bytes, std::int64_t failFrom) : memory_(bytes.data(), bytes.size()), failFrom_(failFrom) {}

    // Reads fail from offset on from now: an image read well once and not again.
    void failFrom(std::int64_t offset) { failFrom_ = offset; }

    std::int64_t size() const override { return memory_.size(); }
    std::error_code read(std::int64_t offset, d88::ByteSpan dest) override {
        if (offset + static_cast<std::int64_t>(dest.size()) > failFrom_) return std::make_error_code(std::errc::io_error);
        return memory_.read(offset, dest);
    }

private:
    d88::MemorySource memory_;
    std::int64_t failFrom_;
};

}  // namespace d88test
