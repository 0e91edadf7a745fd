// The files of a disk's own file system as the report holds them: the
// listing, the path each file is written to, and what reading it gave,
// decided once for d88cut --files, d88info and the page alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DiskImageReader.h"
#include "FileSystem.h"

namespace d88 {

struct FileCut {
    std::size_t entry;         // its entry in the listing
    std::string outputPath;    // where it is written, below the current directory
    d88fs::FileData data;      // its bytes as written: zero past those read up to a recorded size
    std::int64_t bytesRead;    // bytes read from the disk
    // The length the format records (a size, or the sectors of a whole
    // chain), -1 when none can be known because the chain broke off.
    std::int64_t recordedLength;
    bool whole() const { return data.status == d88fs::FileStatus::Whole; }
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
