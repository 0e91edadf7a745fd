// The words the JSON documents and the page name the reader's values by.
#pragma once

#include "DiskImageReader.h"

namespace d88 {

// "track_absent", "sector_not_found", "sector_short", "data_cut_short",
// "read_error"; "" for none.
const char* reasonCode(StopReason reason);

}  // namespace d88
