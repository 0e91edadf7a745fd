// The report as one JSON document for any number of images: what
// d88info --json prints. Its fields are listed in the README.
#pragma once

#include <string>
#include <vector>

#include "ImageReport.h"

namespace d88 {

// Raised when a field is renamed, removed or changes its meaning.
constexpr int kJsonFormatVersion = 1;

std::string renderJson(const std::vector<ImageReport>& images);

}  // namespace d88
