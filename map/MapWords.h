// The codes the page's map documents name the map models' values by (a
// cell state's code is its row's in the table of states, MapModel.h).
#pragma once

#include "DiffMapModel.h"
#include "MapModel.h"

namespace d88 {

const char* rowKindCode(RowKind kind);      // "present", "absent", "past_disk_size"
const char* rowKindCode(DiffRowKind kind);  // "both", "only_in_a", "only_in_b", "neither"

}  // namespace d88
