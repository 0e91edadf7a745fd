// What a disk fits, in words: d88info's line for each disk and the reason
// d88conv gives when it refuses a target.
#pragma once

#include <string>

#include "MediaFit.h"

namespace d88 {

// "2D", "2DD", "2HD" or "other".
const char* mediaClassText(MediaClass media);

// Why the disk does not fit, as a phrase that follows "disk D ": "track 1
// holds 26 sectors of 256 bytes and track 0 ...", "" when it fits.
std::string fitReasonText(const TargetFit& fit);

// "disk D media: CLASS[, C x H x S x B]; raw fits|does not: WHY; hfe ...;
// drive ...", with a newline.
std::string mediaLine(int disk, const MediaReport& media);

}  // namespace d88
