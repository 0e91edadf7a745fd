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

// What stands at the target before it is written.
struct Standing {
    bool absent;  // nothing at all, not even a dangling link
    int mode;     // the permission bits of the regular file there, or -1
};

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
Standing lookAt(const std::string&) { return {false, -1}; }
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

// What stands at path. Set-ID and sticky bits are not carried over: a file
// another user left there must not lend them to bytes from the image.
Standing lookAt(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return {errno == ENOENT, -1};
    return {false, S_ISREG(status.st_mode) ? static_cast<int>(status.st_mode & 0777) : -1};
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

// Links the unnamed file fd to name; errno says why not. Linking by the
// descriptor itself is the cheaper call, but kernels before 6.10 grant it
// only with a privilege; once refused, the /proc link, which needs none, is
// used alone.
bool linkUnnamed(int fd, const std::string& name) {
    static bool byDescriptor = true;
    if (byDescriptor) {
        if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
        byDescriptor = errno == EEXIST;
        if (byDescriptor) return false;
    }
    const std::string procLink = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, procLink.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed file fd a free temporary name beside path. It is
// recorded with its file's identity before the name is taken, since the
// name may already be another's.
bool nameUnnamed(int fd, const struct stat& file, const std::string& path, std::string& temporary) {
    for (int i = 0; i < kTemporaryTries; ++i) {
        temporary = temporaryName(path);
        recordTemporary(temporary, file.st_dev, file.st_ino);
        if (linkUnnamed(fd, temporary)) return true;
        const int error = errno;
        forgetTemporary();
        if (error != EEXIST) return false;
    }
    return false;
}

// Removes path where it still holds file, the one this run linked there.
void removeIfOurs(const std::string& path, const struct stat& file) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == file.st_dev && named.st_ino == file.st_ino) {
        ::unlink(path.c_str());
    }
}

enum class Unnamed {
    NotDone,  // nothing left behind; the named temporary is tried next
    Named,    // complete, under the name temporary
    InPlace,  // complete, linked straight as path
};

// Writes the bytes to an unnamed file in path's directory and names it only
// once they are all there: a run killed before leaves nothing. Where
// nothing stood at path, the file is linked as path itself, which fails
// where something has come there meanwhile; it is then named as a
// temporary, as it is where path stood already. It is made with the mode
// to keep, which the umask seldom touches, so that it rarely needs setting
// again.
Unnamed writeUnnamed(const std::string& path, const unsigned char* data, std::size_t size,
                     const Standing& standing, std::string& temporary) {
    const int mode = standing.mode;
    const int fd = ::open(directoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                          static_cast<mode_t>(mode >= 0 ? mode : 0666));
    if (fd < 0) return Unnamed::NotDone;
    struct stat file {};
    Unnamed outcome = Unnamed::NotDone;
    if (writeAll(fd, data, size) && ::fstat(fd, &file) == 0 &&
        (mode < 0 || static_cast<int>(file.st_mode & 07777) == mode || applyMode(fd, mode))) {
        // Linked as path, the file is whole and in place: nothing is
        // recorded for a signal to remove.
        if (standing.absent && linkUnnamed(fd, path)) {
            outcome = Unnamed::InPlace;
        } else if (nameUnnamed(fd, file, path, temporary)) {
            outcome = Unnamed::Named;
        }
    }
    if (::close(fd) != 0) {
        if (outcome == Unnamed::Named) discardTemporary(temporary);
        if (outcome == Unnamed::InPlace) removeIfOurs(path, file);
        return Unnamed::NotDone;
    }
    return outcome;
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
    const Standing standing = lookAt(path);
    std::string temporary;
#ifdef O_TMPFILE
    const Unnamed unnamed = writeUnnamed(path, data, size, standing, temporary);
    if (unnamed == Unnamed::InPlace) return true;
    const bool written = unnamed == Unnamed::Named ||
                         writeNamed(path, data, size, standing.mode, temporary, reason);
#else
    const bool written = writeNamed(path, data, size, standing.mode, temporary, reason);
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
