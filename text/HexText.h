// Bytes as lower-case hex, for hashes and for bytes from outside shown in
// the JSON.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace d88 {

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

}  // namespace d88
