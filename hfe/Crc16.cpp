#include "Crc16.h"

#include <array>

namespace d88 {
namespace {

// The CRC of each byte value shifted through from zero, so that a byte costs
// one lookup instead of eight shifts.
constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021u : crc << 1;
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

}  // namespace

void Crc16::add(unsigned char byte) {
    value_ = static_cast<std::uint16_t>((value_ << 8) ^ kTable[((value_ >> 8) ^ byte) & 0xFFu]);
}

}  // namespace d88
