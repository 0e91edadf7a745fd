// The bit cells of a track as an HFE file holds them: in time order, the
// first cell of each byte in its lowest bit. An MFM byte is 16 cells, a
// clock cell before each data cell, the clock set only between two zero data
// bits; an FM byte is 8 clock and 8 data cells at half the MFM data rate, so
// each FM cell takes two cells of the file, the second always empty.
#pragma once

#include <cstdint>
#include <vector>

namespace d88 {

class CellWriter {
public:
    explicit CellWriter(std::vector<unsigned char>& out) : out_(out) {}

    void mfm(unsigned char byte);
    // A mark with a clock cell left out where the encoding would set it:
    // the 16 cells in time order, from the highest bit.
    void mfmCells(std::uint16_t cells);
    // An FM byte with its clock cells (0xFF for a byte that is no mark).
    void fm(unsigned char data, unsigned char clock = 0xFF);

private:
    std::vector<unsigned char>& out_;
    bool lastData_ = false;  // the last data cell written, which the next clock cell follows
};

// Cells of the MFM marks: A1 with the clock between its bits 4 and 5 left
// out, before ID and data marks; C2 with the clock between bits 3 and 4 left
// out, before the index mark.
constexpr std::uint16_t kMfmSyncA1 = 0x4489;
constexpr std::uint16_t kMfmSyncC2 = 0x5224;

// FM marks: the data byte and its clock cells.
constexpr unsigned char kFmMarkClock = 0xC7;  // ID and data marks
constexpr unsigned char kFmIndexClock = 0xD7;

}  // namespace d88
