// One disk of a comparison drawn as a self-contained SVG map, of the same
// kind as the disk map: one row per track, one column per sector number
// found in either image, each cell coloured and marked by what became of its
// sector, with a hover title. The drawing decides nothing: buildDiffMapModel
// did.
#pragma once

#include <string>

#include "DiffReport.h"

namespace d88 {

std::string renderDiffMap(const DiffReport& report, int disk);

}  // namespace d88
