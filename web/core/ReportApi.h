// The report's module, fetched by the page the first time it reads an image
// that it shows: the hashes and the whole JSON report of that image, bound
// to JavaScript with embind and called from a Web Worker of its own once the
// page shows what the core (WebApi.h) read. It hashes through the page's
// hashers (JsHashes.cpp). Like the core's, every answer is a plain
// JavaScript value owned by JavaScript; nothing is kept between calls, and
// nothing here prints.
#pragma once

#include <cstddef>
#include <string>

#include <emscripten/val.h>

namespace d88web {

// The largest JSON report writeReport hands out, in bytes; a larger one is
// only measured.
std::size_t reportLimit();

// Reads the image again, as the core's readImage did (bytes a Uint8Array,
// name the file's name, UTF-8), hashes it and writes its JSON report.
// Returns an object with
//   outline:    readImage's outline with the hashes, or null when the image
//               is refused or cannot be read (as readImage says, which the
//               page asks first);
//   report:     d88info --json's whole document as UTF-8 bytes (Uint8Array),
//               or null when there is none or it passes reportLimit();
//   reportSize: the whole document's size in bytes, 0 when there is none.
emscripten::val writeReport(const emscripten::val& bytes, const std::string& name);

}  // namespace d88web
