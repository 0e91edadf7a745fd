// The comparison as the lines d88diff prints: one per difference, none when
// the images agree.
#pragma once

#include <string>

#include "DiffReport.h"

namespace d88 {

std::string renderDiffText(const DiffReport& report);

// A sector's ID as C/H/R/N.
std::string sectorId(const SectorEntry& entry);
// What differs of a sector, or of a disk's header field, in words.
std::string sectorDiffText(const SectorDiff& sector);
std::string diskFieldText(const DiskFieldChange& field);

}  // namespace d88
