// The comparison as one JSON document, for scripts: what d88diff --json
// prints. Its fields are listed in the README.
#pragma once

#include <string>

#include "DiffReport.h"

namespace d88 {

constexpr int kDiffJsonFormatVersion = 1;

std::string renderDiffJson(const DiffReport& report);

}  // namespace d88
