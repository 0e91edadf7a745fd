// The names of the file systems the page's modules read, for their tables.
#pragma once

#include <emscripten/val.h>

namespace d88web {

// The file systems read, in the order they are tried: an object of their
// names, as people write them, by the code the reports give them
// ({"fat12": "FAT12", ...}).
emscripten::val fileSystemNames();

}  // namespace d88web
