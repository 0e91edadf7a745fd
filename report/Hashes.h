// Hashes of byte runs: size, CRC32, MD5 and SHA-1 together, and their
// lower-case hex forms. The type and the hex forms need no library; the
// hashers are computed by libgcrypt (Hashes.cpp, in the d88hash library) or,
// in the page, by the page's JavaScript (web/core/JsHashes.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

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

// Bytes in lower-case hex.
inline std::string hexOf(const unsigned char* bytes, std::size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}
template <std::size_t N>
std::string hexOf(const std::array<unsigned char, N>& bytes) {
    return hexOf(bytes.data(), N);
}
// A CRC32 as its eight hex digits, most significant first.
inline std::string hexOf(std::uint32_t crc) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                                    static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
    return hexOf(bytes, 4);
}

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
