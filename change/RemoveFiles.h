// Files, and empty FAT12 directories, deleted from a disk's file system as
// d88rm deletes them: each named by the path d88cut --files writes it to,
// all of them or none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ChangeWords.h"
#include "FileSystem.h"
#include "Refusal.h"

namespace d88 {

// Deletes the entries at paths (a path named twice once); why not when the
// disk has no file system, a path names no entry, or the change is refused.
std::optional<Refusal> removeFilesAt(d88fs::DiskDevices& disk, const ChangeTarget& target,
                                     const std::vector<std::string>& paths);

}  // namespace d88
