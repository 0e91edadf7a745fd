// Blank file systems for new disks: every logical sector of the disk in
// logical order (sector L on track index L / S as number L % S + 1, S
// sectors a track), the areas the format needs written as the format writes
// them on a blank disk, every other sector filled as it fills them.
#pragma once

#include <cstdint>
#include <vector>

#include "SectorDevice.h"

namespace d88fs {

// A FAT12 volume's BIOS parameter block: what a blank volume is made from.
struct FatShape {
    int sectorSize, sectorsPerCluster, reservedSectors, fatCount, fatSectors, rootEntries, totalSectors;
    unsigned char media;
    int sectorsPerTrack, heads;
};

// A FAT12 volume of the shape: the boot sector, both FATs holding the media
// byte and an end code in entries 0 and 1, an empty root directory; serial
// is the volume serial number.
std::vector<Bytes> blankFat12(const FatShape& shape, std::uint32_t serial);

// N88-BASIC's disk BASIC on a 2D disk (40 x 2 x 16 x 256).
std::vector<Bytes> blankN88Basic2D();

// Hu-BASIC on a disk of 256-byte sectors: 2D 40 x 2 x 16, 2DD 80 x 2 x 16,
// 2HD 77 x 2 x 26.
enum class HuGeometry { TwoD, TwoDD, TwoHD };
std::vector<Bytes> blankHuBasic(HuGeometry geometry);

}  // namespace d88fs
