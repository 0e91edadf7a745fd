#include "ImageBytes.h"

namespace d88web {
namespace {

using emscripten::val;

// An image holds at most 64 disks; 2 MiB each is more than the largest
// common floppy format (1.3 MB), so a larger file is no D88 image worth
// copying into the module's memory.
constexpr std::size_t kMaxImageSize = std::size_t{64} * 2 * 1024 * 1024;

}  // namespace

std::size_t maxImageSize() { return kMaxImageSize; }

const char* refusal(const val& bytes) {
    const auto size = bytes["length"].as<double>();
    if (size == 0) return "empty";
    return size > static_cast<double>(kMaxImageSize) ? "too_large" : nullptr;
}

val bytesOf(const unsigned char* data, std::size_t size) {
    return val::global("Uint8Array").new_(emscripten::typed_memory_view(size, data));
}

}  // namespace d88web
