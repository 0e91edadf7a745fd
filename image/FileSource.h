// An image file as a byte source, behind a fixed window buffer.
//
// The reader goes back to a track's first sector header for every sector it
// looks up and steps over the data of the sectors it passes. The window serves
// those reads from memory while they stay inside it, so a whole extraction
// touches the file with a few large reads instead of a seek and a read per
// sector header.
#pragma once

#include <cstdio>

#include "ByteSource.h"

namespace d88 {

class FileSource final : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Opens path for reading byte-exact, closing any file open before. Only a
    // regular file or a block device is opened, without blocking on anything
    // else; false otherwise, with the reason in error().
    bool open(const char* path);
    void close();
    bool isOpen() const { return file_ != nullptr; }

    std::int64_t size() const override { return size_; }
    bool read(std::int64_t offset, unsigned char* dest, std::size_t count) override;
    int error() const override { return error_; }

private:
    static constexpr std::size_t kWindowSize = 32 * 1024;

    bool fill(std::int64_t offset);
    bool fail(int error);

    std::FILE* file_ = nullptr;
    std::int64_t size_ = 0;
    int error_ = 0;
    std::int64_t windowStart_ = 0;  // file offset of window_[0]
    std::size_t windowLength_ = 0;  // valid bytes in window_
    std::int64_t fileOffset_ = -1;  // where the file itself stands, -1 when unknown
    unsigned char window_[kWindowSize] = {};
};

}  // namespace d88
