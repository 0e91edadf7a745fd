// The maps of a report drawn as self-contained SVG by one writer: one row
// per track, one column per sector number found, each cell coloured by the
// runs it belongs to and marked for its states, with a hover title. The disk
// map shows the first disk and the cuts that read its sectors; the
// file-system map a disk's files and the file system's own areas.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ImageReport.h"

namespace d88 {

std::string renderMap(const ImageReport& image);

// The map of the file system of image.disks[disk]; none when there is no
// such disk or it holds no file system.
std::optional<std::string> renderFileMap(const ImageReport& image, std::size_t disk);

}  // namespace d88
