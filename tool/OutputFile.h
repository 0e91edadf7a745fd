// Writing one output file so that an existing file is replaced only by whole
// new contents, and d88info's map, which may also go to a device or a FIFO.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d88 {

// Writes size bytes, byte-exact, then zeros zero bytes, to the file path.
// The zeros are no bytes written but the file's length set past them: a
// hole where the file system keeps one (on Windows, a sparse file where the
// volume allows it). Where the system has unnamed files (Linux: O_TMPFILE)
// the bytes go to one in path's directory, which is named only once it is
// complete: straight as path when nothing stands there, else as a
// temporary that is then renamed over path.
// Elsewhere they go to a new named temporary beside path, renamed over it.
// Whatever stands at path, a link included, is replaced, never written
// through. A file replaced keeps its permission bits; a new one gets 0666
// less the umask. On failure the file at path is left as it was, no
// temporary file remains, reason says what failed and why, and the result
// is false.
bool writeFileReplacing(const std::string& path, const unsigned char* data, std::size_t size, std::uint64_t zeros,
                        std::string& reason);

// A directory held open, that names are looked up in: a descriptor on POSIX
// systems, where AT_FDCWD stands for the current directory, and a HANDLE on
// Windows.
#ifdef _WIN32
using Directory = void*;
#else
using Directory = int;
#endif

// As writeFileReplacing, for the file name within the directory dir: name is
// one component, looked up in dir alone, however deep dir lies.
bool writeFileReplacingIn(Directory dir, const std::string& name, const unsigned char* data, std::size_t size,
                          std::uint64_t zeros, std::string& reason);

// The words that begin the reason a temporary file could not be created.
extern const char* const kCannotCreateTemporary;

// Which file a name or a descriptor stands for: device and inode on POSIX
// systems, volume serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

// The identity of the file path names, links followed, or of the open
// descriptor fd; false where it cannot be had.
bool identityOfPath(const std::string& path, FileIdentity& identity);
bool identityOfDescriptor(int fd, FileIdentity& identity);
// The identity of the file name stands for within dir, links followed.
bool identityIn(Directory dir, const std::string& name, FileIdentity& identity);

// The words writeMapFile gives as reason for the file it refuses.
extern const char* const kIsTheImageBeingRead;

// Writes a map, size bytes, to path. Symbolic links are followed, through
// a chain too, and the links stay as they are. At their end:
// - a regular file, or nothing, is replaced or created as
//   writeFileReplacing does, in that file's own directory;
// - any other file (a device, a FIFO) is opened as it is, never created,
//   and written;
// - a file of refuse (the images being read), under whatever name, is left
//   alone, with kIsTheImageBeingRead as reason.
// False with reason on failure: a link loop, a device that takes no more
// bytes, any failure writeFileReplacing meets.
bool writeMapFile(const std::string& path, const unsigned char* data, std::size_t size,
                  const std::vector<FileIdentity>& refuse, std::string& reason);

}  // namespace d88
