#include "ImageStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace d88 {

ImageStream::~ImageStream() { close(); }

bool ImageStream::open(const char* path) {
    close();
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) return false;
    // The window is the only buffer: stdio's own would copy every byte twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

void ImageStream::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    position_ = 0;
    windowStart_ = 0;
    windowLength_ = 0;
    fileOffset_ = 0;
}

bool ImageStream::read(unsigned char* dest, std::size_t size) {
    while (size > 0) {
        const bool inWindow = position_ >= windowStart_ &&
                              position_ - windowStart_ < static_cast<std::int64_t>(windowLength_);
        if (!inWindow && !fill()) return false;
        const std::size_t at = static_cast<std::size_t>(position_ - windowStart_);
        const std::size_t n = std::min(size, windowLength_ - at);
        std::memcpy(dest, window_ + at, n);
        dest += n;
        size -= n;
        position_ += static_cast<std::int64_t>(n);
    }
    return true;
}

// Loads the window from the cursor on. Fails at the end of the file, on a read
// error, and for a position that fseek's long offset cannot express.
bool ImageStream::fill() {
    windowStart_ = position_;
    windowLength_ = 0;
    if (file_ == nullptr || position_ < 0 || position_ > LONG_MAX) return false;
    if (fileOffset_ != position_) {
        if (std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0) return false;
        fileOffset_ = position_;
    }
    windowLength_ = std::fread(window_, 1, kWindowSize, file_);
    // After a short read (end of file or error) the file's own position and
    // flags are not trusted: the next fill seeks again, which also clears them.
    fileOffset_ = windowLength_ == kWindowSize ? position_ + static_cast<std::int64_t>(kWindowSize) : -1;
    return windowLength_ > 0;
}

}  // namespace d88
