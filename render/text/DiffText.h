// The comparison as the lines d88diff prints: one per difference, then,
// when the images differ, one of their counts; none when they agree.
#pragma once

#include <cstdio>
#include <string>

#include "DiffReport.h"

namespace d88 {

// Writes the lines to out a track at a time; false when an image cannot be
// read again for a track's sectors (the lines before it are written).
bool writeDiffText(std::FILE* out, const DiffReport& report);

// A sector's ID as C/H/R/N.
std::string sectorId(const SectorEntry& entry);
// What differs of a sector, or of a disk's header field, in words.
std::string sectorDiffText(const SectorDiff& sector);
std::string diskFieldText(const DiskFieldChange& field);
// The counts as one line without its newline: "differences: " and each
// kind with a count ("2 header fields", "12 sectors (10 data, 1 ID or
// flags, 1 only in A)"), in the order the lines above give them.
std::string diffCountsText(const DiffCounts& counts);

}  // namespace d88
