// One disk of a comparison drawn as a self-contained SVG map, of the same
// kind as the disk map: one row per track, one column per sector number
// found in either image, each cell coloured and marked by what became of its
// sector, with a hover title. The drawing decides nothing: buildDiffMapModel
// did.
#pragma once

#include <optional>
#include <string>

#include "DiffReport.h"

namespace d88 {

// The map of disk index; none when an image cannot be read again for its
// sectors.
std::optional<std::string> renderDiffMap(const DiffReport& report, int disk);

}  // namespace d88
