#include "DirectorySink.h"

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <direct.h>

#include "WidePath.h"
#endif

namespace d88 {
namespace {

bool makeDirectory(const std::string& path) {
#ifdef _WIN32
    return _wmkdir(widePath(path).c_str()) == 0;
#else
    return ::mkdir(path.c_str(), 0777) == 0;
#endif
}

// Whether path is a directory itself, not a link to one: a link planted in
// the current directory must not carry files out of it.
bool isPlainDirectory(const std::string& path) {
#ifdef _WIN32
    struct _stat64 status;
    return _wstat64(widePath(path).c_str(), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

// Makes every directory of name below the current one, and name itself
// when whole. Names of nothing, "." and ".." and absolute names are
// refused: the files of a disk stay in the current directory.
bool makeDirectories(const std::string& name, bool whole, std::string& reason) {
    if (name.empty() || name.front() == '/') {
        reason = "not a name below the current directory";
        return false;
    }
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        const std::size_t end = slash == std::string::npos ? name.size() : slash;
        const std::string component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") {
            reason = "not a name below the current directory";
            return false;
        }
        if (slash == std::string::npos && !whole) return true;
        const std::string directory = name.substr(0, end);
        if (!isPlainDirectory(directory) && !makeDirectory(directory)) {
            const int error = errno;
            if (!isPlainDirectory(directory)) {
                reason = "cannot make the directory " + directory + ": " +
                         (error == EEXIST ? std::string("something else stands there")
                                          : std::generic_category().message(error));
                return false;
            }
        }
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

bool DirectorySink::makeDirectory(const std::string& name, std::string& reason) {
    return makeDirectories(name, true, reason);
}

bool DirectorySink::write(const char* name, const unsigned char* data, std::size_t size, std::uint64_t zeros,
                          std::string& reason) {
    if (!makeDirectories(name, false, reason)) return false;
    FileIdentity existing;
    if (image_ && identityOfPath(name, existing) && existing == *image_) {
        reason = kIsTheImageBeingRead;
        return false;
    }
    return writeFileReplacing(name, data, size, zeros, reason);
}

}  // namespace d88
