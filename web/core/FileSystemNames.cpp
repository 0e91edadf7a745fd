/*
 * Rebuilds the page's lookup of file systems from the registered formats at each call, keeping
 * nothing.
 */
#include "FileSystemNames.h"

#include <string>

#include "Format.h"

namespace d88web {

emscripten::val fileSystemNames() {
    emscripten::val names = emscripten::val::object();
    for (const d88fs::Format* format : d88fs::formats()) names.set(format->code, std::string(format->name));
    return names;
}

}  // namespace d88web
