/*
 * Classifies a path by looking up its lower-cased extension in a small table, without opening the
 * file.
 */
#include "ImageKind.h"

#include <cctype>

namespace d88 {
namespace {

struct Extension {
    const char* name;
    ImageKind kind;
};

constexpr Extension kExtensions[] = {
    {"d88", ImageKind::D88}, {"d77", ImageKind::D88}, {"img", ImageKind::Raw}, {"ima", ImageKind::Raw},
    {"dsk", ImageKind::Raw}, {"2d", ImageKind::Raw},  {"2dd", ImageKind::Raw}, {"2hd", ImageKind::Raw},
    {"hdm", ImageKind::Raw}, {"hfe", ImageKind::Hfe},
};

}  // namespace

// Written by hand beside kExtensions, so a new extension has to be added to both.
const char* const kKnownExtensions =
    ".d88 .d77 (D88), .img .ima .dsk .2d .2dd .2hd .hdm (raw sector image), .hfe (HFE, written only)";

ImageKind imageKindOf(const std::string& path) {
    // The extension is what follows the last dot of the last path element.
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory name: "a.d88/disk" is Unknown.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ImageKind::Unknown;
    std::string extension;
    for (std::size_t i = dot + 1; i < path.size(); ++i) {
        // tolower is undefined for negative values other than EOF, which a plain char above 0x7F
        // can be, hence the cast.
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
    }
    for (const Extension& e : kExtensions) {
        if (extension == e.name) return e.kind;
    }
    return ImageKind::Unknown;
}

}  // namespace d88
