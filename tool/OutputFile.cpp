#include "OutputFile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>

#include <filesystem>
#else
#include <unistd.h>

#include "SignalCleanup.h"
#endif

namespace d88 {
namespace {

// Random temporary names tried beside the target before giving up. Names
// left by killed runs, or in use by another run, are passed over; among
// 2^32 names, no pile of stale ones can use them all up.
constexpr int kTemporaryTries = 100;

std::string systemReason(int error) { return std::generic_category().message(error); }

// PATH.d88cut-N.tmp, N from a generator seeded by the process ID and the
// clock, so that two runs started together try different names.
std::string temporaryName(const std::string& path) {
    static std::uint32_t state = [] {
#ifdef _WIN32
        const auto pid = static_cast<std::uint32_t>(_getpid());
#else
        const auto pid = static_cast<std::uint32_t>(::getpid());
#endif
        const auto now = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        // xorshift32 below never leaves a state other than 0.
        const std::uint32_t seed = pid * 2654435761u ^ now;
        return seed != 0 ? seed : 1u;
    }();
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return path + ".d88cut-" + std::to_string(state) + ".tmp";
}

#ifdef _WIN32
int createNew(const std::string& path) {
    return _open(path.c_str(), _O_CREAT | _O_EXCL | _O_BINARY | _O_WRONLY, _S_IREAD | _S_IWRITE);
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
        const int wrote = _write(fd, data, chunk);
        if (wrote <= 0) return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

int closeFile(int fd) { return _close(fd); }

// MoveFileEx underneath: replaces an existing file, as rename does on POSIX
// and msvcrt's rename does not.
bool renameOver(const std::string& from, const std::string& to, std::string& why) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    why = error.message();
    return !error;
}

// Windows keeps no permission bits to carry over, and a console interrupt
// here removes nothing: a temporary it leaves is passed over by later runs.
int modeToKeep(const std::string&) { return -1; }
bool applyMode(int, int) { return true; }
struct CleanupSignalsHeld {
    CleanupSignalsHeld() {}
};
void recordTemporary(const std::string&) {}
void forgetTemporary() {}
#else
int createNew(const std::string& path) {
    // O_EXCL: fails where anything stands, a link included, never following it.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

int closeFile(int fd) { return ::close(fd); }

bool renameOver(const std::string& from, const std::string& to, std::string& why) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    why = systemReason(errno);
    return false;
}

// The permission bits of the regular file at path, or -1 where there is
// none. Set-ID and sticky bits are not carried over: a file another user
// left there must not lend them to bytes from the image.
int modeToKeep(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return static_cast<int>(status.st_mode & 0777);
}

bool applyMode(int fd, int mode) { return mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0; }
#endif

void discardTemporary(const std::string& temporary) {
    std::remove(temporary.c_str());
    forgetTemporary();
}

#ifdef O_TMPFILE
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the unnamed file fd a free temporary name beside path. It is
// recorded with its file's identity before the name is taken, since the
// name may already be another's. Linking by the descriptor itself is the
// cheaper call, but kernels before 6.10 grant it only with a privilege;
// once refused, the /proc link, which needs none, is used alone.
bool nameUnnamed(int fd, const struct stat& file, const std::string& path, std::string& temporary) {
    static bool byDescriptor = true;
    const std::string procLink = "/proc/self/fd/" + std::to_string(fd);
    for (int i = 0; i < kTemporaryTries; ++i) {
        temporary = temporaryName(path);
        recordTemporary(temporary, file.st_dev, file.st_ino);
        if (byDescriptor) {
            if (::linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) == 0) return true;
            byDescriptor = errno == EEXIST;
        }
        if (!byDescriptor &&
            ::linkat(AT_FDCWD, procLink.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        forgetTemporary();
        if (errno != EEXIST) return false;
    }
    return false;
}

// Writes the bytes to an unnamed file in path's directory and names it
// temporary once they are all there: a run killed before leaves nothing.
// It is made with the mode to keep, which the umask seldom touches, so that
// it rarely needs setting again. False, with nothing left behind, where
// this cannot be done; the named temporary is then tried and says what
// failed.
bool writeUnnamed(const std::string& path, const unsigned char* data, std::size_t size, int mode,
                  std::string& temporary) {
    const int fd = ::open(directoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                          static_cast<mode_t>(mode >= 0 ? mode : 0666));
    if (fd < 0) return false;
    struct stat file {};
    const bool named = writeAll(fd, data, size) && ::fstat(fd, &file) == 0 &&
                       (mode < 0 || static_cast<int>(file.st_mode & 07777) == mode || applyMode(fd, mode)) &&
                       nameUnnamed(fd, file, path, temporary);
    if (::close(fd) != 0 && named) {
        discardTemporary(temporary);
        return false;
    }
    return named;
}
#endif

// Writes the bytes to a new temporary beside path, named from the start.
bool writeNamed(const std::string& path, const unsigned char* data, std::size_t size, int mode,
                std::string& temporary, std::string& reason) {
    int fd = -1;
    int error = 0;
    for (int i = 0; i < kTemporaryTries && fd < 0; ++i) {
        temporary = temporaryName(path);
        CleanupSignalsHeld held;
        fd = createNew(temporary);
        error = errno;
        if (fd >= 0) recordTemporary(temporary);
        if (fd < 0 && error != EEXIST) break;
    }
    if (fd < 0) {
        reason = "cannot create a temporary file beside it: " + systemReason(error);
        return false;
    }

    errno = 0;
    const bool written = writeAll(fd, data, size) && applyMode(fd, mode);
    error = errno;
    const bool closed = closeFile(fd) == 0;
    if (written && !closed) error = errno;
    if (!written || !closed) {
        discardTemporary(temporary);
        reason = "cannot write: " + systemReason(error != 0 ? error : EIO);
        return false;
    }
    return true;
}

}  // namespace

bool writeFileReplacing(const std::string& path, const unsigned char* data, std::size_t size,
                        std::string& reason) {
    const int mode = modeToKeep(path);
    std::string temporary;
#ifdef O_TMPFILE
    const bool written = writeUnnamed(path, data, size, mode, temporary) ||
                         writeNamed(path, data, size, mode, temporary, reason);
#else
    const bool written = writeNamed(path, data, size, mode, temporary, reason);
#endif
    if (!written) return false;

    std::string why;
    if (!renameOver(temporary, path, why)) {
        discardTemporary(temporary);
        reason = "cannot replace the file: " + why;
        return false;
    }
    forgetTemporary();
    return true;
}

}  // namespace d88
