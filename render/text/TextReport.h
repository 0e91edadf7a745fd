// The report as the lines d88info prints by default.
#pragma once

#include <string>

#include "ImageReport.h"

namespace d88 {

// The text of an image that could be read: its disks, its tracks and the
// outcome of every cut, one line each.
std::string renderText(const ImageReport& image);

// Why a run or a file stopped at a sector, in words ("track absent",
// "sector not found", "sector holds N of 256 bytes", ...); chunk is what was
// asked of the sector.
std::string stopReasonText(StopReason reason, const SectorEntry& stopped, int chunk);

}  // namespace d88
