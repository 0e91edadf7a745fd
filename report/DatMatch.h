// Which DAT entries an image's file and disks match, decided once from the
// report's hashes by addMatches (ReportMatches.h) and rendered by the text
// and the JSON.
#pragma once

#include <string>
#include <vector>

namespace d88 {

enum class MatchKind {
    WholeFile,                // the image file's bytes
    Disk,                     // a disk's bytes, as a standalone one-disk file holds them
    DiskWriteProtectCleared,  // a disk's bytes once its write-protect byte is 0
};

struct DatMatch {
    MatchKind kind;
    std::string entry;    // the entry's name
    std::string game;     // the name of its game
    std::string dat;      // the DAT's own name
    std::string datPath;  // the DAT file as given
    bool crc32Only;       // the DAT gives only a CRC32 for the entry
    int writeProtect;     // for DiskWriteProtectCleared: the image's byte, the only field that differs
};

struct ImageMatches {
    std::vector<DatMatch> file;
    std::vector<std::vector<DatMatch>> disks;  // as ImageReport::disks
};

}  // namespace d88
