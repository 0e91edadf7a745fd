// What the map of a disk's file system shows, decided once from the report:
// the disk's tracks and sectors laid out as the disk map lays them out, with
// the file system's sector numbers in the first columns. Each file is a run:
// numbered from #1 in the order the report lists the files, its sectors in
// its colour and outlined row by row, its number and path in their titles,
// the legend and the note of the row where it starts. A FAT subdirectory is
// a run without a colour, outlined and named the same way. The file system's
// own areas (boot sector, FAT, directory, ID sector, reserved), its free
// sectors, those in use by no entry, the unused rest of an entry's last
// cluster and the sectors that are none of these are each marked as such;
// the first sector a short file could not read is framed.
#pragma once

#include <cstddef>
#include <optional>

#include "ImageReport.h"
#include "MapModel.h"

namespace d88 {

// The map of the file system of image.disks[disk]; none when there is no
// such disk or it holds no file system.
std::optional<MapModel> buildFileMapModel(const ImageReport& image, std::size_t disk);

}  // namespace d88
