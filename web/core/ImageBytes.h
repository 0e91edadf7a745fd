// What the page's wasm modules share at their edge with JavaScript: the
// largest image they take, why an image is refused before its bytes are
// copied in, and bytes copied out as a Uint8Array.
#pragma once

#include <cstddef>

#include <emscripten/val.h>

namespace d88web {

// The largest image the page takes, in bytes.
std::size_t maxImageSize();

// Why an image (a Uint8Array) is not even read: "empty", or "too_large" to
// copy in; else null.
const char* refusal(const emscripten::val& bytes);

// A new Uint8Array holding a copy of the bytes, so that the answer outlives
// the module's memory, which may grow or go.
emscripten::val bytesOf(const unsigned char* data, std::size_t size);

}  // namespace d88web
