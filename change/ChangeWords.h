// The words of a change refused: the disk that cannot be changed, and each
// way a change to its file system stops (fs/Change.h), as d88put and d88rm
// say them and the page shows them.
#pragma once

#include <optional>
#include <string>

#include "Change.h"
#include "DiskImageReader.h"
#include "Format.h"
#include "Refusal.h"

namespace d88 {

// Who changes which disk of which image: writer is the name a refusal gives
// the one who does not write a format yet ("d88put").
struct ChangeTarget {
    std::string writer;
    std::string image;
    int disk = 0;
    bool force = false;  // a write-protected disk is written, a read-only file deleted, a file replaced
};

// Selects the target's disk of reader; why not when the image holds no such
// disk, cannot be read, or the disk is write-protected without force.
std::optional<Refusal> selectTargetDisk(DiskImageReader& reader, const ChangeTarget& target);

// The refusal of a change that stopped: file is the file it stopped at
// (a file put in, or a name deleted), name the name it was to have or had on
// the disk. Unreadable is said by the one who read the file.
Refusal changeRefusal(const ChangeTarget& target, const d88fs::ChangeResult& result, const std::string& file,
                      const std::string& name);

// A disk with no file system a change knows.
Refusal noFileSystem(const ChangeTarget& target);

// The file system's name rules in words: "FAT12's 8.3 names".
std::string nameFieldsText(const d88fs::Format* format);

}  // namespace d88
