// The standard track of the disks this tool was made for, and the cylinder
// and head a two-sided disk gives a track index.
#pragma once

#include "DiskImageReader.h"

namespace d88 {

// The layout a standard track has, and that every built-in cut assumes:
// sectors 1 to 16 of size code 1 (256 bytes), two heads a cylinder.
inline constexpr TrackLayout kStandardLayout{1, 16, 1, 2};

// Whether a sector number lies in the standard layout's 1..16.
constexpr bool isStandardSector(int r) { return r >= kStandardLayout.firstSector && r <= kStandardLayout.lastSector; }

// C and H as a standard two-sided disk gives them for a track index.
constexpr int cylinderOf(int track) { return track / 2; }
constexpr int headOf(int track) { return track % 2; }

}  // namespace d88
