// The kind of an image file, by its extension, as d88conv reads and writes
// them.
#pragma once

#include <string>

namespace d88 {

enum class ImageKind {
    D88,      // .d88, .d77
    Raw,      // .img, .ima, .dsk, .2d, .2dd, .2hd, .hdm: sectors' data end to end
    Hfe,      // .hfe, written only
    Unknown,
};

// The kind path's extension names, case ignored.
ImageKind imageKindOf(const std::string& path);

// The known extensions and their kinds, for the line that refuses another.
extern const char* const kKnownExtensions;

}  // namespace d88
