// An image file as a byte source, behind a fixed window buffer.
//
// The reader goes back to a track's first sector header for every sector it
// looks up and steps over the data of the sectors it passes. The window serves
// those reads from memory while they stay inside it, so a whole extraction
// touches the file with a few large reads instead of a seek and a read per
// sector header.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <system_error>

#include "ByteSource.h"
#include "OutputFile.h"

namespace d88 {

class FileSource final : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Opens path for reading byte-exact. Only a regular file or a block
    // device is opened, without blocking on anything else.
    std::error_code open(const char* path);

    // Which file is open, so that no output is written over it; false when
    // none is or it cannot be had.
    bool identify(FileIdentity& identity) const;

    std::int64_t size() const override { return size_; }
    std::error_code read(std::int64_t offset, ByteSpan dest) override;

private:
    static constexpr std::size_t kWindowSize = 32 * 1024;

    void close();
    bool isOpen() const;
    std::error_code fill(std::int64_t offset);
    std::error_code fail(std::error_code error);

#ifdef _WIN32
    std::FILE* file_ = nullptr;
    std::int64_t fileOffset_ = -1;  // where the file itself stands, -1 when unknown
#else
    int fd_ = -1;  // read with pread: one system call per window, no seeks
#endif
    std::int64_t size_ = 0;
    std::int64_t windowStart_ = 0;  // file offset of window_[0]
    std::size_t windowLength_ = 0;  // valid bytes in window_
    unsigned char window_[kWindowSize] = {};
};

// Opens an image file as a source, or says why it cannot be read as one.
std::unique_ptr<FileSource> openImageFile(const char* path, std::error_code& error);

}  // namespace d88
