// The report as the lines d88info prints by default.
#pragma once

#include <string>

#include "ImageReport.h"

namespace d88 {

// The text of an image that could be read: its disks, its tracks and the
// outcome of every cut, one line each.
std::string renderText(const ImageReport& image);

}  // namespace d88
