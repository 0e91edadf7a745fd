// The files of a disk's own file system as outputs: the listing, the path
// each file is written to, and what reading it gave, decided once for
// d88cut --files, d88info and the page alike.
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
    d88fs::FileData data;  // what reading it gave, its bytes moved to the output's
};

struct FileSystemCuts {
    d88fs::Listing listing;
    std::vector<std::string> paths;  // the output path of every entry, directories included
    std::vector<FileCut> files;   // every file, in listing order
};

// The file system of the reader's disk, when it holds one whose structures
// check out; the disk is selected for it.
std::optional<FileSystemCuts> cutFileSystem(DiskImageReader& reader, int disk);

}  // namespace d88
