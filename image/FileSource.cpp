#include "FileSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace d88 {

FileSource::~FileSource() { close(); }

#ifdef _WIN32

bool FileSource::open(const char* path) {
    close();
    error_ = 0;
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) return fail(errno != 0 ? errno : ENOENT);
    struct _stat64 info;
    if (_fstat64(_fileno(file_), &info) != 0) return fail(errno);
    if ((info.st_mode & _S_IFMT) != _S_IFREG) return fail(kNotAFile);
    size_ = info.st_size;
    // The window is the only buffer: stdio's own would copy every byte twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

bool FileSource::isOpen() const { return file_ != nullptr; }

void FileSource::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    fileOffset_ = -1;
    size_ = 0;
    windowStart_ = 0;
    windowLength_ = 0;
}

#else

bool FileSource::open(const char* path) {
    close();
    error_ = 0;
    // Opened without blocking, so that a FIFO with no writer is refused at
    // once rather than waited on. Reads of files and block devices do not
    // heed the flag.
    fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    struct stat info;
    if (fstat(fd_, &info) != 0) return fail(errno);
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) return fail(kNotAFile);
    const off_t end = S_ISBLK(info.st_mode) ? lseek(fd_, 0, SEEK_END) : info.st_size;
    if (end < 0) return fail(errno);
    size_ = end;
    return true;
}

bool FileSource::isOpen() const { return fd_ >= 0; }

void FileSource::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    windowStart_ = 0;
    windowLength_ = 0;
}

#endif

bool FileSource::fail(int error) {
    close();
    error_ = error;
    return false;
}

bool FileSource::read(std::int64_t offset, unsigned char* dest, std::size_t count) {
    while (count > 0) {
        const bool inWindow = offset >= windowStart_ &&
                              offset - windowStart_ < static_cast<std::int64_t>(windowLength_);
        if (!inWindow && !fill(offset)) return false;
        const std::size_t at = static_cast<std::size_t>(offset - windowStart_);
        const std::size_t n = std::min(count, windowLength_ - at);
        std::memcpy(dest, window_ + at, n);
        dest += n;
        count -= n;
        offset += static_cast<std::int64_t>(n);
    }
    return true;
}

// Loads the window from offset on, as far as the file's size allows. Every
// byte below the size must arrive: a short read is an error, also when the
// file has shrunk since it was opened.
bool FileSource::fill(std::int64_t offset) {
    windowStart_ = offset;
    windowLength_ = 0;
    if (!isOpen()) return false;
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kWindowSize, size_ - offset));
#ifdef _WIN32
    if (fileOffset_ != offset && _fseeki64(file_, offset, SEEK_SET) != 0) {
        error_ = errno != 0 ? errno : EOVERFLOW;
        fileOffset_ = -1;
        return false;
    }
    errno = 0;
    const std::size_t got = std::fread(window_, 1, want, file_);
    if (got != want) {
        error_ = std::ferror(file_) && errno != 0 ? errno : EIO;
        fileOffset_ = -1;
        // The file's own error flag would make every later read fail too.
        std::clearerr(file_);
        return false;
    }
    fileOffset_ = offset + static_cast<std::int64_t>(want);
#else
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd_, window_ + got, want - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
#endif
    windowLength_ = want;
    return true;
}

}  // namespace d88
