// The report's first disk drawn as a self-contained SVG map: one row per
// track, one column per sector number found, each cell coloured by the cuts
// that read it and marked for what is odd about it, with a hover title.
#pragma once

#include <string>

#include "ImageReport.h"

namespace d88 {

std::string renderMap(const ImageReport& image);

}  // namespace d88
