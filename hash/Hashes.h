// Hashes of byte runs: size, CRC32, MD5 and SHA-1 together. The type needs
// no library; the hashers are computed by libgcrypt (Hashes.cpp) or, in the
// page, by the page's JavaScript (web/core/JsHashes.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "HexText.h"
#include "Span.h"

namespace d88 {

// What one run of bytes hashes to. crc32 is the zlib (ISO-HDLC) CRC.
struct HashSet {
    std::int64_t size = 0;
    std::uint32_t crc32 = 0;
    std::array<unsigned char, 16> md5{};
    std::array<unsigned char, 20> sha1{};
};

inline bool operator==(const HashSet& a, const HashSet& b) {
    return a.size == b.size && a.crc32 == b.crc32 && a.md5 == b.md5 && a.sha1 == b.sha1;
}
inline bool operator!=(const HashSet& a, const HashSet& b) { return !(a == b); }

// Makes libgcrypt ready and checks that it gives every hash used here;
// false with why where it cannot (a library older than the headers, or a
// mode that refuses MD5). Call it once before the first Hasher. The page's
// core has none: its hashing functions come with the module.
bool prepareHashing(std::string& why);

// Size, CRC32, MD5 and SHA-1 of the bytes fed to it, in one pass.
class Hasher {
public:
    Hasher();
    ~Hasher();
    Hasher(Hasher&& other) noexcept;
    Hasher& operator=(Hasher&& other) noexcept;
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void update(ConstByteSpan bytes);
    void update(unsigned char byte) { update(ConstByteSpan(&byte, 1)); }
    // The hashes of everything fed so far; the hasher is spent after it.
    HashSet finish();

private:
    struct State;  // the library's
    std::unique_ptr<State> state_;
    std::int64_t size_ = 0;
};

// SHA-1 alone, for the content digest.
class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;

    void update(ConstByteSpan bytes);
    std::array<unsigned char, 20> finish();

private:
    struct State;  // the library's
    std::unique_ptr<State> state_;
};

HashSet hashBytes(ConstByteSpan bytes);

}  // namespace d88
