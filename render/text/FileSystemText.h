// The file system of a disk as d88info's text and d88cut's messages say it.
#pragma once

#include <string>

#include "FileCuts.h"

namespace d88 {

// The lines of a disk's file system, each starting with prefix ("disk 0"):
// its kind, geometry and clusters, then one line per file.
std::string fileSystemText(const std::string& prefix, const FileSystemCuts& fileSystem);

// Why a file could not be read whole, in words.
std::string fileShortReason(const FileCut& file);

}  // namespace d88
