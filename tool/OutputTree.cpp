/*
 * Opens, and where needed makes, the directories that slash-separated names lead through, starting
 * from the current directory. reach() compares a name with path_, the chain of directories reached
 * last, cuts the chain where the two part and steps down from there, so names sharing a beginning
 * reuse open directories. To bound the open handles, trim() closes levels far above the chain's
 * end, apart from evenly spaced ones, and open() opens a closed level again from the nearest open
 * one above.
 */
#include "OutputTree.h"

#include <cerrno>
#include <climits>
#include <system_error>

#ifdef _WIN32
#include "NtFiles.h"
#include "WidePath.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace d88 {
namespace {

const char* const kNotBelow = "not a name below the current directory";

#ifdef _WIN32
const Directory kNone = nullptr;

Directory openCurrent(int& error) { return ntOpenCurrentDirectory(error); }

void closeDirectory(Directory dir) { ntClose(dir); }

Directory openOrMake(Directory parent, const std::string& name, int& error) {
    return ntOpenOrMakeDirectory(parent, widePath(name), error);
}
#else
const Directory kNone = -1;

Directory openCurrent(int& error) {
    error = 0;
    return AT_FDCWD;
}

void closeDirectory(Directory dir) {
    // AT_FDCWD and kNone are both negative, so neither is ever passed to close().
    if (dir >= 0) ::close(dir);
}

#ifdef O_PATH
// Only looked up in: a directory that may be searched but not read serves.
constexpr int kLookUpOnly = O_PATH;
#else
constexpr int kLookUpOnly = O_RDONLY;
#endif

// The directory name within parent, opened never through a link.
Directory openDirectory(Directory parent, const std::string& name) {
    const int fd = ::openat(parent, name.c_str(), kLookUpOnly | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    // Under O_PATH, O_NOFOLLOW by itself opens a link instead of failing, so the descriptor must
    // prove to be a directory.
    if (fd < 0 || (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode))) return fd;
    ::close(fd);
    errno = ENOTDIR;
    return kNone;
}

// The directory name within parent, made when nothing stands there. A link
// or another file there fails with EEXIST, never followed.
Directory openOrMake(Directory parent, const std::string& name, int& error) {
    Directory dir = openDirectory(parent, name);
    if (dir != kNone) return dir;
    if (::mkdirat(parent, name.c_str(), 0777) != 0) {
        // Saved before the second open overwrites errno: a link standing there is then reported as
        // EEXIST. If that open succeeds error stays set, so callers test the handle, not error.
        error = errno;
        // Made meanwhile by another run, it serves as well.
        return openDirectory(parent, name);
    }
    dir = openDirectory(parent, name);
    if (dir == kNone) error = errno;
    return dir;
}
#endif

std::string cannotMake(const std::string& path, int error) {
    return "cannot make the directory " + path + ": " +
           (error == EEXIST ? std::string("something else stands there") : std::generic_category().message(error));
}

}  // namespace

bool OutputTree::tooLong(const std::string& name, std::size_t length) {
#ifdef _WIN32
    // The longest path Windows' wide calls take, in UTF-16 units.
    return widePath(name.substr(0, length)).size() >= 32767;
#elif defined(PATH_MAX)
    // PATH_MAX counts the null that ends a path.
    (void)name;
    // With a PATH_MAX of 4096, 4095 bytes pass and 4096 do not. mkdirat sees one component at a
    // time and would not notice the whole length.
    return length >= PATH_MAX;
#else
    (void)name;
    (void)length;
    return false;
#endif
}

OutputTree::OutputTree() : root_(openCurrent(rootError_)) {}

OutputTree::~OutputTree() {
    truncate(0);
    closeDirectory(root_);
}

Directory OutputTree::handleAt(std::size_t depth) const { return depth == 0 ? root_ : path_[depth - 1].handle; }

// Levels count from 0: with a stride_ of 4, levels 3, 7 and 11 stay open however far up they lie,
// besides the last kNearest.
bool OutputTree::kept(std::size_t level) const {
    return level + kNearest >= path_.size() || (level + 1) % stride_ == 0;
}

// The entry keeps its name, by which open() can open the level again.
void OutputTree::letGo(std::size_t level) {
    if (path_[level].handle == kNone) return;
    closeDirectory(path_[level].handle);
    path_[level].handle = kNone;
}

void OutputTree::truncate(std::size_t depth) {
    while (path_.size() > depth) {
        letGo(path_.size() - 1);
        path_.pop_back();
    }
}

std::string OutputTree::pathTo(std::size_t depth, const std::string& next) const {
    std::string path;
    for (std::size_t level = 0; level < depth; ++level) path += path_[level].name + "/";
    return path + next;
}

bool OutputTree::open(std::size_t depth, std::string& reason) {
    if (rootError_ != 0) {
        reason = "cannot open the current directory: " + std::generic_category().message(rootError_);
        return false;
    }
    std::size_t held = depth;
    while (held > 0 && path_[held - 1].handle == kNone) --held;
    // Needs path_ already cut to depth. With depth 10 and levels 6 to 9 closed, held is 6 and the
    // descent starts from level 5's handle; a directory removed meanwhile is made anew.
    for (std::size_t level = held; level < depth; ++level) {
        int error = 0;
        path_[level].handle = openOrMake(handleAt(level), path_[level].name, error);
        if (path_[level].handle == kNone) {
            reason = cannotMake(pathTo(level, path_[level].name), error);
            truncate(level);
            return false;
        }
        // The level above was needed only to open this one, so a long descent holds few extra
        // handles.
        if (level > held && !kept(level - 1)) letGo(level - 1);
    }
    return true;
}

bool OutputTree::step(const std::string& name, std::string& reason) {
    int error = 0;
    const Directory dir = openOrMake(handleAt(path_.size()), name, error);
    if (dir == kNone) {
        reason = cannotMake(pathTo(path_.size(), name), error);
        return false;
    }
    path_.push_back({name, dir});
    trim();
    return true;
}

void OutputTree::trim() {
    if (path_.size() <= kNearest) return;
    const std::size_t spaced = path_.size() - kNearest;  // the levels above the nearest
    if (spaced / stride_ > kSpaced) {
        // Doubling keeps a subset of the levels already open: from 3, 7, 11 and 15 at stride 4, 7
        // and 15 remain at 8, and none has to be reopened.
        stride_ *= 2;
        for (std::size_t level = 0; level < spaced; ++level) {
            if (!kept(level)) letGo(level);
        }
    } else if (!kept(spaced - 1)) {
        // A step adds one level, so just one leaves the nearest.
        letGo(spaced - 1);
    }
}

// Unless whole is set, the last component is left to the caller, as a file's name. With path_ at
// a/b/c, a/b/d/f keeps a and b, makes d and gives its handle. The tree still owns dir, which a
// later call may close. Components are checked in turn, so directories made before a refused one
// remain.
bool OutputTree::reach(const std::string& name, bool whole, Directory& dir, std::string& reason) {
    if (name.empty() || name.front() == '/') {
        reason = kNotBelow;
        return false;
    }
    std::size_t depth = 0;  // the levels of the current path name begins with
    bool matching = true;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        const std::size_t end = slash == std::string::npos ? name.size() : slash;
        const std::string component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") {
            reason = kNotBelow;
            return false;
        }
        if (slash == std::string::npos && !whole) break;
        if (matching && depth < path_.size() && path_[depth].name == component) {
            ++depth;
        } else {
            if (matching) {
                truncate(depth);
                if (!open(depth, reason)) return false;
                matching = false;
            }
            if (tooLong(name, end)) {
                reason = cannotMake(name.substr(0, end), ENAMETOOLONG);
                return false;
            }
            if (!step(component, reason)) return false;
            ++depth;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // No component differed, but the chain may run deeper than the name, and the level it ends at
    // may have been closed.
    if (matching) {
        truncate(depth);
        if (!open(depth, reason)) return false;
    }
    dir = handleAt(depth);
    return true;
}

}  // namespace d88
