// The comparison as one JSON document, for scripts: what d88diff --json
// prints. Its fields are listed in the README.
#pragma once

#include <string>

#include "DiffReport.h"

namespace d88 {

constexpr int kDiffJsonFormatVersion = 1;

std::string renderDiffJson(const DiffReport& report);

// A sector's state as the document names it.
const char* sectorStateCode(SectorState state);

}  // namespace d88
