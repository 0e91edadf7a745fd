// The comparison's module, fetched by the page the first time two images are
// compared: d88diff's comparison bound to JavaScript with embind and called
// from a Web Worker of its own. Like the core's (WebApi.h), every answer is
// a plain JavaScript value owned by JavaScript; nothing is kept between
// calls, and nothing here prints. maxImageSize() is ImageBytes.h's.
#pragma once

#include <string>

#include <emscripten/val.h>

namespace d88web {

// Compares two images as d88diff does: bytesA and bytesB are Uint8Arrays,
// nameA and nameB the files' names, UTF-8, as the comparison shows them.
// Nothing is kept. Returns an object with
//   status: "done" when both images were read, else why one could not be,
//           in readImage's words: "empty", "too_large", "no_disk" or
//           "cannot_read";
//   side:   null when done, else the image that could not be read, "a" or
//           "b" (A when neither could);
//   report: when done, d88diff --json's document, else null;
//   maps:   when done, one per disk of the comparison (disk 0 to the last
//           disk of either image): its difference map as JSON, UTF-8 bytes
//           (Uint8Array), as report/DiffMapJson.h describes it; else empty.
emscripten::val compareImages(const emscripten::val& bytesA, const std::string& nameA, const emscripten::val& bytesB,
                              const std::string& nameB);

}  // namespace d88web
