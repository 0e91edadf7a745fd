// The file system of a disk as d88info's text and d88cut's messages say it.
#pragma once

#include <string>

#include "FileCuts.h"

namespace d88 {

// The lines of a disk's file system, each starting with prefix ("disk 0"):
// its kind, geometry and clusters, then one line per file.
std::string fileSystemText(const std::string& prefix, const FileSystemCuts& fileSystem);

// How a chain ended short of its end code, in words ("its chain loops
// back on itself").
std::string chainEndText(d88fs::ChainEnd end);

// Why a file could not be read whole, in words.
std::string fileShortReason(const FileCut& file);

// Where and why the listing stopped short ("the listing stops at directory
// sector ... (REASON)"), in words; empty when it is whole.
std::string listingStopText(const FileSystemCuts& fileSystem);

}  // namespace d88
