/*
 * Converts a name from UTF-8 to one byte a character in a single pass, stopping at the first
 * character that cannot be stored. The length is judged last and in converted bytes, so 16
 * katakana fit although they take 48 bytes of UTF-8, and a name both too long and unstorable is
 * NotStorable.
 */
#include "DiskName.h"

#include "D88Layout.h"

namespace d88 {

namespace {
constexpr unsigned kFirstKatakana = 0xFF61, kLastKatakana = 0xFF9F;
constexpr unsigned kKatakanaByte = 0xA1;  // U+FF61's byte
}  // namespace

// On a refusal bytes may hold a partly converted or overlong name, so use it only after Ok.
DiskNameStatus diskNameBytes(const std::string& utf8, std::vector<unsigned char>& bytes) {
    bytes.clear();
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        if (lead >= 0x20 && lead <= 0x7E) {
            bytes.push_back(lead);
            ++at;
            continue;
        }
        // Half-width katakana are three UTF-8 bytes, EF BD A1 to EF BE 9F.
        if (lead != 0xEF || at + 2 >= utf8.size()) return DiskNameStatus::NotStorable;
        const auto second = static_cast<unsigned char>(utf8[at + 1]);
        const auto third = static_cast<unsigned char>(utf8[at + 2]);
        if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) return DiskNameStatus::NotStorable;
        // The lead byte 0xEF gives the top four bits. EF BD A1 becomes F000 + F40 + 21 = FF61,
        // stored as A1; EF BE 9F becomes FF9F, stored as DF.
        const unsigned code = (0xFu << 12) | (static_cast<unsigned>(second & 0x3F) << 6) | (third & 0x3Fu);
        if (code < kFirstKatakana || code > kLastKatakana) return DiskNameStatus::NotStorable;
        bytes.push_back(static_cast<unsigned char>(code - kFirstKatakana + kKatakanaByte));
        at += 3;
    }
    return bytes.size() <= kNameLength ? DiskNameStatus::Ok : DiskNameStatus::TooLong;
}

}  // namespace d88
