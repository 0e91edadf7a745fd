// The page core's hashers: MD5 and SHA-1 objects and a CRC32 function that
// the page hands the module as its "hashing" property (web/src/hashing.js).
// They are fed views of the module's memory, which they read at once and
// keep nothing of.
#include "Hashes.h"

#include <emscripten/val.h>

#include <algorithm>
#include <vector>

namespace d88 {
namespace {

using emscripten::val;

val hashing() { return val::module_property("hashing"); }

val viewOf(ConstByteSpan bytes) { return val(emscripten::typed_memory_view(bytes.size(), bytes.data())); }

template <std::size_t N>
std::array<unsigned char, N> digestOf(const val& hash) {
    const std::vector<unsigned char> bytes = emscripten::convertJSArrayToNumberVector<unsigned char>(hash.call<val>("digest"));
    std::array<unsigned char, N> digest{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), digest.begin());
    return digest;
}

}  // namespace

struct Hasher::State {
    val functions = hashing();
    val md5 = functions.call<val>("md5");
    val sha1 = functions.call<val>("sha1");
    std::uint32_t crc32 = 0;
};

struct Sha1::State {
    val sha1 = hashing().call<val>("sha1");
};

Hasher::Hasher() : state_(new State) {}
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&& other) noexcept = default;
Hasher& Hasher::operator=(Hasher&& other) noexcept = default;

void Hasher::update(ConstByteSpan bytes) {
    if (bytes.empty()) return;
    const val view = viewOf(bytes);
    state_->md5.call<void>("update", view);
    state_->sha1.call<void>("update", view);
    state_->crc32 = static_cast<std::uint32_t>(state_->functions.call<double>("crc32", view, static_cast<double>(state_->crc32)));
    size_ += static_cast<std::int64_t>(bytes.size());
}

HashSet Hasher::finish() {
    HashSet set;
    set.size = size_;
    set.crc32 = state_->crc32;
    set.md5 = digestOf<16>(state_->md5);
    set.sha1 = digestOf<20>(state_->sha1);
    return set;
}

Sha1::Sha1() : state_(new State) {}
Sha1::~Sha1() = default;

void Sha1::update(ConstByteSpan bytes) {
    if (!bytes.empty()) state_->sha1.call<void>("update", viewOf(bytes));
}

std::array<unsigned char, 20> Sha1::finish() { return digestOf<20>(state_->sha1); }

HashSet hashBytes(ConstByteSpan bytes) {
    Hasher hasher;
    hasher.update(bytes);
    return hasher.finish();
}

}  // namespace d88
