// A read-only image file behind a fixed window buffer.
//
// The reader seeks back to a track's first sector header for every sector it
// looks up and steps over the data of the sectors it passes. The window serves
// those seeks from memory while they stay inside it, so a whole extraction
// touches the file with a few large reads instead of a seek and a read per
// sector header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace d88 {

class ImageStream {
public:
    ImageStream() = default;
    ~ImageStream();
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    // Opens path for reading byte-exact, closing any file open before.
    bool open(const char* path);
    void close();
    bool isOpen() const { return file_ != nullptr; }

    // Positions the cursor from the start of the file, or from where it stands.
    // A position past the end of the file is allowed; the next read fails.
    void seek(std::int64_t position) { position_ = position; }
    void skip(std::int64_t count) { position_ += count; }

    // Reads exactly size bytes at the cursor and moves past them, or returns false.
    bool read(unsigned char* dest, std::size_t size);

private:
    static constexpr std::size_t kWindowSize = 32 * 1024;

    bool fill();

    std::FILE* file_ = nullptr;
    std::int64_t position_ = 0;     // the cursor
    std::int64_t windowStart_ = 0;  // file offset of window_[0]
    std::size_t windowLength_ = 0;  // valid bytes in window_
    std::int64_t fileOffset_ = 0;   // where the file itself stands
    unsigned char window_[kWindowSize] = {};
};

}  // namespace d88
