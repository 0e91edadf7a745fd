// The report as the lines d88info prints by default.
#pragma once

#include <string>

#include "ImageReport.h"

namespace d88 {

// The text of an image that could be read: its disks, its tracks and the
// outcome of every cut, one line each.
std::string renderText(const ImageReport& image);

// Why the first unread sector of a cut ends its run, in words
// ("track absent", "sector not found", "sector holds N of 256 bytes").
std::string unreadReason(const CutReport& cut);

}  // namespace d88
