#include "FileSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace d88 {
namespace {

bool seekTo(std::FILE* file, std::int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

FileSource::~FileSource() { close(); }

bool FileSource::open(const char* path) {
    close();
    error_ = 0;
#ifdef _WIN32
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) return fail(errno != 0 ? errno : ENOENT);
    struct _stat64 info;
    if (_fstat64(_fileno(file_), &info) != 0) return fail(errno);
    if ((info.st_mode & _S_IFMT) != _S_IFREG) return fail(kNotAFile);
    size_ = info.st_size;
#else
    // Opened without blocking, so that a FIFO with no writer is refused at
    // once rather than waited on.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat info;
    int refused = 0;
    if (fstat(fd, &info) != 0) {
        refused = errno;
    } else if (S_ISDIR(info.st_mode)) {
        refused = EISDIR;
    } else if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        refused = kNotAFile;
    }
    if (refused != 0) {
        ::close(fd);
        return fail(refused);
    }
    const off_t end = S_ISBLK(info.st_mode) ? lseek(fd, 0, SEEK_END) : info.st_size;
    if (end < 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    size_ = end;
    file_ = fdopen(fd, "rb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
#endif
    // The window is the only buffer: stdio's own would copy every byte twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

void FileSource::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
    windowStart_ = 0;
    windowLength_ = 0;
    fileOffset_ = -1;
}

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
    if (file_ == nullptr) return false;
    if (fileOffset_ != offset) {
        if (!seekTo(file_, offset)) {
            error_ = errno != 0 ? errno : EOVERFLOW;
            fileOffset_ = -1;
            return false;
        }
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kWindowSize, size_ - offset));
    errno = 0;
    windowLength_ = std::fread(window_, 1, want, file_);
    if (windowLength_ != want) {
        error_ = std::ferror(file_) && errno != 0 ? errno : EIO;
        windowLength_ = 0;
        fileOffset_ = -1;
        // The file's own error flag would make every later read fail too.
        std::clearerr(file_);
        return false;
    }
    fileOffset_ = offset + static_cast<std::int64_t>(want);
    return true;
}

}  // namespace d88
