#include "CellWriter.h"

#include <array>

namespace d88 {
namespace {

// A byte's bits in the other order: cells go out highest first in time and
// are stored lowest bit first.
constexpr std::array<unsigned char, 256> makeReversed() {
    std::array<unsigned char, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (int bit = 0; bit < 8; ++bit) r |= ((i >> bit) & 1u) << (7 - bit);
        table[i] = static_cast<unsigned char>(r);
    }
    return table;
}

constexpr std::array<unsigned char, 256> kReversed = makeReversed();

// The 16 MFM cells of each byte, after a zero data bit and after a one.
constexpr std::array<std::array<std::uint16_t, 256>, 2> makeMfm() {
    std::array<std::array<std::uint16_t, 256>, 2> table{};
    for (unsigned last = 0; last < 2; ++last) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            unsigned cells = 0;
            unsigned previous = last;
            for (int bit = 7; bit >= 0; --bit) {
                const unsigned data = (byte >> bit) & 1u;
                const unsigned clock = previous == 0 && data == 0 ? 1u : 0u;
                cells = (cells << 2) | (clock << 1) | data;
                previous = data;
            }
            table[last][byte] = static_cast<std::uint16_t>(cells);
        }
    }
    return table;
}

constexpr auto kMfm = makeMfm();

}  // namespace

void CellWriter::mfmCells(std::uint16_t cells) {
    out_.push_back(kReversed[cells >> 8]);
    out_.push_back(kReversed[cells & 0xFFu]);
    lastData_ = (cells & 1u) != 0;
}

void CellWriter::mfm(unsigned char byte) {
    mfmCells(kMfm[lastData_ ? 1 : 0][byte]);
}

void CellWriter::fm(unsigned char data, unsigned char clock) {
    // Each FM cell c becomes the two cells c, 0: a clock and data pair of
    // one bit is four cells, a byte 32.
    const std::uint32_t clocks = clock, bits = data;
    std::uint32_t cells = 0;
    for (int bit = 7; bit >= 0; --bit) {
        const std::uint32_t c = (clocks >> bit) & 1u;
        const std::uint32_t d = (bits >> bit) & 1u;
        cells = (cells << 4) | (c << 3) | (d << 1);
    }
    for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(kReversed[(cells >> shift) & 0xFFu]);
    lastData_ = (data & 1u) != 0;
}

}  // namespace d88
