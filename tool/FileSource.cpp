#include "FileSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ImageError.h"

#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace d88 {
namespace {

std::error_code systemError(int error) { return {error, std::generic_category()}; }

}  // namespace

FileSource::~FileSource() { close(); }

#ifdef _WIN32

std::error_code FileSource::open(const char* path) {
    close();
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) return fail(systemError(errno != 0 ? errno : ENOENT));
    struct _stat64 info;
    if (_fstat64(_fileno(file_), &info) != 0) return fail(systemError(errno));
    if ((info.st_mode & _S_IFMT) != _S_IFREG) return fail(ImageError::NotAFile);
    size_ = info.st_size;
    // The window is the only buffer: stdio's own would copy every byte twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return {};
}

bool FileSource::isOpen() const { return file_ != nullptr; }

bool FileSource::identify(FileIdentity& identity) const {
    return isOpen() && identityOfDescriptor(_fileno(file_), identity);
}

void FileSource::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    fileOffset_ = -1;
    size_ = 0;
    windowStart_ = 0;
    windowLength_ = 0;
}

#else

std::error_code FileSource::open(const char* path) {
    close();
    // Opened without blocking, so that a FIFO with no writer is refused at
    // once rather than waited on. Reads of files and block devices do not
    // heed the flag.
    fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        // A socket cannot be opened at all: it is refused as what it is.
        struct stat info;
        if (error == ENXIO && ::stat(path, &info) == 0 && S_ISSOCK(info.st_mode)) return fail(ImageError::NotAFile);
        return fail(systemError(error));
    }
    struct stat info;
    if (fstat(fd_, &info) != 0) return fail(systemError(errno));
    if (S_ISDIR(info.st_mode)) return fail(systemError(EISDIR));
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) return fail(ImageError::NotAFile);
    const off_t end = S_ISBLK(info.st_mode) ? lseek(fd_, 0, SEEK_END) : info.st_size;
    if (end < 0) return fail(systemError(errno));
    size_ = end;
    return {};
}

bool FileSource::isOpen() const { return fd_ >= 0; }

bool FileSource::identify(FileIdentity& identity) const { return isOpen() && identityOfDescriptor(fd_, identity); }

void FileSource::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    windowStart_ = 0;
    windowLength_ = 0;
}

#endif

std::error_code FileSource::fail(std::error_code error) {
    close();
    return error;
}

std::error_code FileSource::read(std::int64_t offset, ByteSpan dest) {
    if (offset < 0 || offset > size_ || static_cast<std::int64_t>(dest.size()) > size_ - offset) {
        return ImageError::PastTheEnd;
    }
    unsigned char* to = dest.data();
    std::size_t count = dest.size();
    while (count > 0) {
        const bool inWindow = offset >= windowStart_ &&
                              offset - windowStart_ < static_cast<std::int64_t>(windowLength_);
        if (!inWindow) {
            if (const std::error_code error = fill(offset)) return error;
        }
        const std::size_t at = static_cast<std::size_t>(offset - windowStart_);
        const std::size_t n = std::min(count, windowLength_ - at);
        std::memcpy(to, window_ + at, n);
        to += n;
        count -= n;
        offset += static_cast<std::int64_t>(n);
    }
    return {};
}

// Loads the window from offset on, as far as the file's size allows. Every
// byte below the size must arrive: a short read is an error, also when the
// file has shrunk since it was opened.
std::error_code FileSource::fill(std::int64_t offset) {
    windowStart_ = offset;
    windowLength_ = 0;
    if (!isOpen()) return systemError(EBADF);
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kWindowSize, size_ - offset));
#ifdef _WIN32
    if (fileOffset_ != offset && _fseeki64(file_, offset, SEEK_SET) != 0) {
        fileOffset_ = -1;
        return systemError(errno != 0 ? errno : EOVERFLOW);
    }
    errno = 0;
    const std::size_t got = std::fread(window_, 1, want, file_);
    if (got != want) {
        const bool failed = std::ferror(file_) && errno != 0;
        const int error = errno;
        fileOffset_ = -1;
        // The file's own error flag would make every later read fail too.
        std::clearerr(file_);
        return failed ? systemError(error) : make_error_code(ImageError::ShortRead);
    }
    fileOffset_ = offset + static_cast<std::int64_t>(want);
#else
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd_, window_ + got, want - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return systemError(errno);
        if (n == 0) return ImageError::ShortRead;
        got += static_cast<std::size_t>(n);
    }
#endif
    windowLength_ = want;
    return {};
}

std::unique_ptr<FileSource> openImageFile(const char* path, std::error_code& error) {
    auto source = std::make_unique<FileSource>();
    error = source->open(path);
    if (error) source.reset();
    return source;
}

}  // namespace d88
