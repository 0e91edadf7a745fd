// The CRC floppy controllers write after every ID and data field:
// CRC-CCITT, polynomial x^16 + x^12 + x^5 + 1 (0x1021), preset to 0xFFFF,
// over the address mark and the field (in MFM the three A1 sync bytes too),
// stored high byte first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d88 {

class Crc16 {
public:
    void add(unsigned char byte);
    void add(const unsigned char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) add(bytes[i]);
    }
    std::uint16_t value() const { return value_; }

private:
    std::uint16_t value_ = 0xFFFF;
};

}  // namespace d88
