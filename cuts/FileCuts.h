// The files of a disk's own file system as outputs: the listing, the path
// each file is written to, and what reading it gave, decided once for
// d88cut --files, d88info and the page alike. No file's bytes are kept: the
// files of a disk may record sizes far past what the disk holds, so each
// is read again, one at a time, by whoever needs its bytes, and a short
// one's zero fill is never held at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DiskImageReader.h"
#include "FileSystem.h"
#include "Output.h"

namespace d88 {

// A file's output is named by its output path; a short one is zero-filled to
// its recorded size, or ends with the bytes read when its size is past the
// disk or only its chain, broken off, gives its length.
struct FileCut : Output {
    std::size_t entry;     // its entry in the listing
    d88fs::FileData data;  // what reading it gave, without its bytes
};

struct FileSystemCuts {
    int disk = 0;  // the disk of the image it is on
    d88fs::Listing listing;
    std::vector<std::string> paths;  // the output path of every entry, directories included
    std::vector<FileCut> files;   // every file, in listing order
};

// The file system of the reader's disk, when it holds one whose structures
// check out; the disk is selected for it.
std::optional<FileSystemCuts> cutFileSystem(DiskImageReader& reader, int disk);

// The bytes read of one of its files, read again from its disk (which is
// selected for it): all of a whole file, the bytes read of a short one,
// never the zeros that fill it. Empty when the reader meets a read error,
// which it then holds.
d88fs::Bytes readFileBytes(DiskImageReader& reader, const FileSystemCuts& fileSystem, const FileCut& file);

}  // namespace d88
