// The lines d88info prints of an image's hashes and DAT matches, each
// ending in a newline; empty when the report carries none.
#pragma once

#include <cstddef>
#include <string>

#include "ImageReport.h"

namespace d88 {

// "size S, crc32 C, md5 M, sha1 H"
std::string hashText(const HashSet& hashes);

// After the image's first line: its hashes and the entries its file matches.
std::string imageHashLines(const ImageReport& image);
// After a disk's line: its hashes, its content digest and its matches.
std::string diskHashLines(const ImageReport& image, std::size_t disk);
// After a disk's file-system lines: the hashes of each of its files.
std::string fileHashLines(const ImageReport& image, std::size_t disk);
// After a cut's line: the hashes of its file, when it is written.
std::string cutHashLines(const ImageReport& image, std::size_t cut);

}  // namespace d88
