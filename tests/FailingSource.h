// A byte source over memory whose reads fail from a given offset on, as an
// image file with a bad block would.
#pragma once

#include <cerrno>

#include "ImageBuilder.h"
#include "MemorySource.h"

namespace d88test {

class FailingSource final : public d88::ByteSource {
public:
    FailingSource(const Bytes& bytes, std::int64_t failFrom) : memory_(bytes.data(), bytes.size()), failFrom_(failFrom) {}

    std::int64_t size() const override { return memory_.size(); }
    bool read(std::int64_t offset, unsigned char* dest, std::size_t count) override {
        if (offset + static_cast<std::int64_t>(count) > failFrom_) return false;
        return memory_.read(offset, dest, count);
    }
    int error() const override { return EIO; }

private:
    d88::MemorySource memory_;
    std::int64_t failFrom_;
};

}  // namespace d88test
