// A regular disk as a raw sector image: its sectors' data cylinder by
// cylinder, head 0 then head 1, sectors in rising R.
#pragma once

#include <vector>

#include "DiskImageReader.h"
#include "MediaFit.h"

namespace d88 {

// Reads the selected disk of reader, whose geometry is given (what
// fitMedia found it regular as), into out. False on a read error, which
// reader.error() then holds, or when a sector is not where the geometry
// puts it.
bool rawImageOf(DiskImageReader& reader, const Geometry& geometry, std::vector<unsigned char>& out);

}  // namespace d88
