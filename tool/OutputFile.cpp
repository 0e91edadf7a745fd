#include "OutputFile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <process.h>
#include <windows.h>
#include <winioctl.h>

#include <filesystem>

#include "NtFiles.h"
#include "WidePath.h"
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
int createNew(Directory, const std::string& path) {
    return _wopen(widePath(path).c_str(), _O_CREAT | _O_EXCL | _O_BINARY | _O_WRONLY, _S_IREAD | _S_IWRITE);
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

// The file's length set zeros past the size bytes written, where the file
// stands at their end. Marked sparse first where the volume allows it, so
// that the zeros take no space; elsewhere the system fills them in. The
// files of a tree, made through ntdll, come here by their handle.
bool extendHandleWithZeros(HANDLE handle, std::size_t size, std::uint64_t zeros) {
    if (zeros == 0) return true;
    if (zeros > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - size) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    DWORD returned = 0;
    DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size + zeros);
    return SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

// errno set from Windows' error, as the C runtime's own calls set it.
bool extendWithZeros(int fd, std::size_t size, std::uint64_t zeros) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && extendHandleWithZeros(handle, size, zeros)) return true;
    errno = handle != INVALID_HANDLE_VALUE ? errnoOfLastError() : EBADF;
    return false;
}

int closeFile(int fd) { return _close(fd); }

// MoveFileEx underneath: replaces an existing file, as rename does on POSIX
// and msvcrt's rename does not.
bool renameOver(Directory, const std::string& from, const std::string& to, std::string& why) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(widePath(from)), std::filesystem::path(widePath(to)), error);
    why = error.message();
    return !error;
}

// Windows keeps no permission bits to carry over, and a console interrupt
// here removes nothing: a temporary it leaves is passed over by later runs.
Standing lookAt(Directory, const std::string&) { return {false, -1}; }
bool applyMode(int, int) { return true; }
struct CleanupSignalsHeld {
    CleanupSignalsHeld() {}
};
void recordTemporary(Directory, const std::string&) {}
void forgetTemporary() {}
#else
int createNew(int dir, const std::string& name) {
    // O_EXCL: fails where anything stands, a link included, never following it.
    return ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

// The file's length set zeros past the size bytes written: a hole where
// the file system keeps one, zeros it fills in elsewhere.
bool extendWithZeros(int fd, std::size_t size, std::uint64_t zeros) {
    if (zeros == 0) return true;
    constexpr auto kMaxLength = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (size > kMaxLength || zeros > kMaxLength - size) {
        errno = EFBIG;
        return false;
    }
    return ::ftruncate(fd, static_cast<off_t>(size + zeros)) == 0;
}

int closeFile(int fd) { return ::close(fd); }

bool renameOver(int dir, const std::string& from, const std::string& to, std::string& why) {
    if (::renameat(dir, from.c_str(), dir, to.c_str()) == 0) return true;
    why = systemReason(errno);
    return false;
}

// What stands at name. Set-ID and sticky bits are not carried over: a file
// another user left there must not lend them to bytes from the image.
Standing lookAt(int dir, const std::string& name) {
    struct stat status {};
    if (::fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {errno == ENOENT, -1};
    return {false, S_ISREG(status.st_mode) ? static_cast<int>(status.st_mode & 0777) : -1};
}

bool applyMode(int fd, int mode) { return mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0; }
#endif

void discardTemporary(Directory dir, const std::string& temporary) {
#ifdef _WIN32
    (void)dir;
    _wremove(widePath(temporary).c_str());
#else
    ::unlinkat(dir, temporary.c_str(), 0);
#endif
    forgetTemporary();
}

#ifdef O_TMPFILE
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Links the unnamed file fd to name in dir; errno says why not. Linking by
// the descriptor itself is the cheaper call, but kernels before 6.10 grant
// it only with a privilege; once refused, the /proc link, which needs none,
// is used alone.
bool linkUnnamed(int fd, int dir, const std::string& name) {
    static bool byDescriptor = true;
    if (byDescriptor) {
        if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
        byDescriptor = errno == EEXIST;
        if (byDescriptor) return false;
    }
    const std::string procLink = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, procLink.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed file fd a free temporary name beside path. It is
// recorded with its file's identity before the name is taken, since the
// name may already be another's.
bool nameUnnamed(int fd, const struct stat& file, int dir, const std::string& path, std::string& temporary) {
    for (int i = 0; i < kTemporaryTries; ++i) {
        temporary = temporaryName(path);
        recordTemporary(dir, temporary, file.st_dev, file.st_ino);
        if (linkUnnamed(fd, dir, temporary)) return true;
        const int error = errno;
        forgetTemporary();
        if (error != EEXIST) return false;
    }
    return false;
}

// Removes path where it still holds file, the one this run linked there.
void removeIfOurs(int dir, const std::string& path, const struct stat& file) {
    struct stat named {};
    if (::fstatat(dir, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == file.st_dev &&
        named.st_ino == file.st_ino) {
        ::unlinkat(dir, path.c_str(), 0);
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
Unnamed writeUnnamed(int dir, const std::string& path, const unsigned char* data, std::size_t size,
                     std::uint64_t zeros, const Standing& standing, std::string& temporary) {
    const int mode = standing.mode;
    const int fd = ::openat(dir, directoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                            static_cast<mode_t>(mode >= 0 ? mode : 0666));
    if (fd < 0) return Unnamed::NotDone;
    struct stat file {};
    Unnamed outcome = Unnamed::NotDone;
    if (writeAll(fd, data, size) && extendWithZeros(fd, size, zeros) && ::fstat(fd, &file) == 0 &&
        (mode < 0 || static_cast<int>(file.st_mode & 07777) == mode || applyMode(fd, mode))) {
        // Linked as path, the file is whole and in place: nothing is
        // recorded for a signal to remove.
        if (standing.absent && linkUnnamed(fd, dir, path)) {
            outcome = Unnamed::InPlace;
        } else if (nameUnnamed(fd, file, dir, path, temporary)) {
            outcome = Unnamed::Named;
        }
    }
    if (::close(fd) != 0) {
        if (outcome == Unnamed::Named) discardTemporary(dir, temporary);
        if (outcome == Unnamed::InPlace) removeIfOurs(dir, path, file);
        return Unnamed::NotDone;
    }
    return outcome;
}
#endif

// Writes the bytes to a new temporary beside path, named from the start.
bool writeNamed(Directory dir, const std::string& path, const unsigned char* data, std::size_t size,
                std::uint64_t zeros, int mode, std::string& temporary, std::string& reason) {
    int fd = -1;
    int error = 0;
    for (int i = 0; i < kTemporaryTries && fd < 0; ++i) {
        temporary = temporaryName(path);
        CleanupSignalsHeld held;
        fd = createNew(dir, temporary);
        error = errno;
        if (fd >= 0) recordTemporary(dir, temporary);
        if (fd < 0 && error != EEXIST) break;
    }
    if (fd < 0) {
        reason = kCannotCreateTemporary + systemReason(error);
        return false;
    }

    errno = 0;
    const bool written = writeAll(fd, data, size) && extendWithZeros(fd, size, zeros) && applyMode(fd, mode);
    error = errno;
    const bool closed = closeFile(fd) == 0;
    if (written && !closed) error = errno;
    if (!written || !closed) {
        discardTemporary(dir, temporary);
        reason = "cannot write: " + systemReason(error != 0 ? error : EIO);
        return false;
    }
    return true;
}

// Writes path, named from dir, as writeFileReplacing says.
bool replaceIn(Directory dir, const std::string& path, const unsigned char* data, std::size_t size,
               std::uint64_t zeros, std::string& reason) {
    const Standing standing = lookAt(dir, path);
    std::string temporary;
#ifdef O_TMPFILE
    const Unnamed unnamed = writeUnnamed(dir, path, data, size, zeros, standing, temporary);
    if (unnamed == Unnamed::InPlace) return true;
    const bool written = unnamed == Unnamed::Named ||
                         writeNamed(dir, path, data, size, zeros, standing.mode, temporary, reason);
#else
    const bool written = writeNamed(dir, path, data, size, zeros, standing.mode, temporary, reason);
#endif
    if (!written) return false;

    std::string why;
    if (!renameOver(dir, temporary, path, why)) {
        discardTemporary(dir, temporary);
        reason = "cannot replace the file: " + why;
        return false;
    }
    forgetTemporary();
    return true;
}

}  // namespace

const char* const kCannotCreateTemporary = "cannot create a temporary file beside it: ";

#ifdef _WIN32
// By path through the C runtime, which takes no directory: only the files
// of a tree go through a directory handle (writeFileReplacingIn below).
bool writeFileReplacing(const std::string& path, const unsigned char* data, std::size_t size, std::uint64_t zeros,
                        std::string& reason) {
    return replaceIn(nullptr, path, data, size, zeros, reason);
}
#else
bool writeFileReplacing(const std::string& path, const unsigned char* data, std::size_t size, std::uint64_t zeros,
                        std::string& reason) {
    return replaceIn(AT_FDCWD, path, data, size, zeros, reason);
}

bool writeFileReplacingIn(int dir, const std::string& name, const unsigned char* data, std::size_t size,
                          std::uint64_t zeros, std::string& reason) {
    return replaceIn(dir, name, data, size, zeros, reason);
}
#endif

const char* const kIsTheImageBeingRead = "is the image being read";

namespace {

// Whether identity is one of the files a map is never written over.
bool refused(const FileIdentity& identity, const std::vector<FileIdentity>& refuse) {
    for (const FileIdentity& r : refuse) {
        if (r == identity) return true;
    }
    return false;
}

}  // namespace

#ifdef _WIN32
namespace {

bool identityOfHandle(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) return false;
    identity.device = information.dwVolumeSerialNumber;
    identity.inode = static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    return true;
}

}  // namespace

bool identityOfPath(const std::string& path, FileIdentity& identity) {
    // No access asked for: only the file's information is read.
    const HANDLE handle = CreateFileW(widePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool identified = identityOfHandle(handle, identity);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return identified;
}

bool identityOfDescriptor(int fd, FileIdentity& identity) {
    return identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), identity);
}

bool identityIn(Directory dir, const std::string& name, FileIdentity& identity) {
    const HANDLE file = ntOpenToLookAt(dir, widePath(name));
    if (file == nullptr) return false;
    const bool identified = identityOfHandle(file, identity);
    CloseHandle(file);
    return identified;
}

namespace {

bool writeHandle(HANDLE file, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD wrote = 0;
        if (!WriteFile(file, data, chunk, &wrote, nullptr) || wrote == 0) return false;
        data += wrote;
        size -= wrote;
    }
    return true;
}

}  // namespace

// The new contents go to a temporary beside the file, made and renamed
// through its handle: the directory is never named by a path.
bool writeFileReplacingIn(Directory dir, const std::string& name, const unsigned char* data, std::size_t size,
                          std::uint64_t zeros, std::string& reason) {
    HANDLE file = nullptr;
    int error = 0;
    for (int i = 0; i < kTemporaryTries && file == nullptr; ++i) {
        file = ntCreateNew(dir, widePath(temporaryName(name)), error);
        if (file == nullptr && error != EEXIST) break;
    }
    if (file == nullptr) {
        reason = kCannotCreateTemporary + systemReason(error);
        return false;
    }
    std::string why;
    if (!writeHandle(file, data, size) || !extendHandleWithZeros(file, size, zeros)) {
        reason = "cannot write: " + systemReason(errnoOfLastError());
    } else if (!ntRenameOver(file, dir, widePath(name), why)) {
        reason = "cannot replace the file: " + why;
    } else {
        ntClose(file);
        return true;
    }
    ntRemoveOnClose(file);
    ntClose(file);
    return false;
}

// Windows programs seldom meet links or devices here: the map replaces what
// stands at path, as every output file does, the image aside.
bool writeMapFile(const std::string& path, const unsigned char* data, std::size_t size,
                  const std::vector<FileIdentity>& refuse, std::string& reason) {
    FileIdentity target;
    if (identityOfPath(path, target) && refused(target, refuse)) {
        reason = kIsTheImageBeingRead;
        return false;
    }
    return writeFileReplacing(path, data, size, 0, reason);
}
#else
namespace {

// Links followed before a chain counts as a loop, as Linux counts them.
constexpr int kLinkLimit = 40;

// Rounds of looking at the map's target and acting on it, for a target that
// changes under the run between the two.
constexpr int kMapTries = 10;

FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool readLink(const std::string& path, std::string& target) {
    for (std::size_t capacity = 256;; capacity *= 2) {
        target.resize(capacity);
        const ssize_t length = ::readlink(path.c_str(), &target[0], capacity);
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) < capacity) {
            target.resize(static_cast<std::size_t>(length));
            return true;
        }
    }
}

// The name path finally stands for: each symbolic link on the way is
// replaced by what it names, read from the link's own directory. found
// says whether anything stands at that name, status what. False with
// errno where a name cannot be looked at or kLinkLimit links lead nowhere.
bool followLinks(const std::string& path, std::string& name, bool& found, struct stat& status) {
    name = path;
    for (int links = 0;; ++links) {
        if (::lstat(name.c_str(), &status) != 0) {
            found = false;
            return errno == ENOENT;
        }
        if (!S_ISLNK(status.st_mode)) {
            found = true;
            return true;
        }
        if (links == kLinkLimit) {
            errno = ELOOP;
            return false;
        }
        std::string target;
        if (!readLink(name, target)) return false;
        if (target.empty()) {
            errno = ENOENT;
            return false;
        }
        const std::size_t slash = name.rfind('/');
        name = target[0] == '/' || slash == std::string::npos ? target : name.substr(0, slash + 1) + target;
    }
}

bool fail(std::string& reason, const char* what, int error) {
    reason = std::string(what) + systemReason(error);
    return false;
}

// Writes to the file at path as it is, the way a copy onto a device does:
// opened for writing, never created or truncated. changed is set, and
// nothing written, where a regular file or nothing is found there after
// all: it came or went since it was looked at.
bool writeAsItIs(const std::string& path, const unsigned char* data, std::size_t size,
                 const std::vector<FileIdentity>& refuse, bool& changed, std::string& reason) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    changed = fd < 0 && errno == ENOENT;
    if (fd < 0) return fail(reason, "cannot open: ", errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(reason, "cannot open: ", error);
    }
    changed = S_ISREG(opened.st_mode);
    const bool isRefused = refused(identityOf(opened), refuse);
    if (changed || isRefused) {
        ::close(fd);
        if (!changed) reason = kIsTheImageBeingRead;
        return false;
    }
    errno = 0;
    const bool written = writeAll(fd, data, size);
    int error = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) error = errno;
    if (!written || !closed) return fail(reason, "cannot write: ", error != 0 ? error : EIO);
    return true;
}

}  // namespace

bool identityOfPath(const std::string& path, FileIdentity& identity) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;
    identity = identityOf(status);
    return true;
}

bool identityOfDescriptor(int fd, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    identity = identityOf(status);
    return true;
}

bool identityIn(int dir, const std::string& name, FileIdentity& identity) {
    struct stat status {};
    if (::fstatat(dir, name.c_str(), &status, 0) != 0) return false;
    identity = identityOf(status);
    return true;
}

bool writeMapFile(const std::string& path, const unsigned char* data, std::size_t size,
                  const std::vector<FileIdentity>& refuse, std::string& reason) {
    for (int round = 0; round < kMapTries; ++round) {
        // The file at the end of any links, as the system finds it: also
        // one a link of /proc names, such as /dev/stdout on a pipe.
        struct stat target {};
        const bool exists = ::stat(path.c_str(), &target) == 0;
        if (!exists && errno != ENOENT) return fail(reason, "cannot open: ", errno);
        if (exists && refused(identityOf(target), refuse)) {
            reason = kIsTheImageBeingRead;
            return false;
        }
        if (exists && !S_ISREG(target.st_mode)) {
            bool changed = false;
            if (writeAsItIs(path, data, size, refuse, changed, reason)) return true;
            if (!changed) return false;
            continue;
        }

        // A regular file or nothing: the name the links end at is replaced
        // or created.
        std::string name;
        bool found = false;
        struct stat named {};
        if (!followLinks(path, name, found, named)) return fail(reason, "cannot open: ", errno);
        if (found == exists && (!exists || identityOf(named) == identityOf(target))) {
            return writeFileReplacing(name, data, size, 0, reason);
        }
        // The links changed meanwhile, or a link of /proc names a file
        // that no name reaches: looked at again.
        reason = "cannot replace the file: no link leads to it by name";
    }
    return false;
}
#endif

}  // namespace d88
