// The DAT entries an image matches, added to its report from its hashes.
#pragma once

#include "DatFile.h"
#include "ImageReport.h"

namespace d88 {

// Finds the entries of dats that the report's hashes match. The report must
// carry hashes, with the write-protect byte cleared where it is not 0.
void addMatches(ImageReport& image, const DatSet& dats);

}  // namespace d88
