// The built-in list of cuts: which runs of sectors become which output files.
//
// It is data: the three named cuts, then the MA and MB tables, whose rows
// become cuts named by their place in their table. kCuts is the one ordered
// list every program of the tool works through.
#pragma once

#include <array>
#include <cstddef>

#include "DiskImageReader.h"
#include "StandardLayout.h"

namespace d88 {

// One cut: an output file name and the run of sectors it is cut from.
struct Cut {
    char name[8];
    SectorAddress start;  // the run's first sector
    int skip;             // bytes read at the run's start but not written
    int length;           // bytes written

    constexpr RunRequest run() const { return {start, skip + length, kStandardLayout}; }
};

// One row of a numbered table: C and H follow from the track index, and
// every row reads sectors of the standard size code.
struct TableRow {
    int track;
    int firstSector;
    int length;
};

inline constexpr TableRow kMaTable[] = {
    {40, 12, 0xF00}, {57, 7, 0x800}, {57, 15, 0x800}, {58, 7, 0x800},
    {58, 15, 0x800}, {59, 7, 0x800}, {59, 15, 0x800}, {73, 6, 0x900},
};

inline constexpr TableRow kMbTable[] = {
    {41, 11, 0xF00}, {55, 3, 0x600}, {55, 9, 0x700}, {55, 15, 0x700},
    {56, 5, 0x700},  {56, 11, 0x600}, {57, 1, 0x700}, {73, 2, 0x400},
};

namespace detail {

constexpr Cut namedCut(const char* name, SectorAddress start, int length) {
    Cut cut{{}, start, 0, length};
    for (std::size_t i = 0; i + 1 < sizeof cut.name && name[i] != '\0'; ++i) cut.name[i] = name[i];
    return cut;
}

// A table's row as a cut named PREFIX and its three-digit place in the table.
constexpr Cut rowCut(char p0, char p1, int place, const TableRow& row) {
    Cut cut{{p0, p1, static_cast<char>('0' + place / 100 % 10), static_cast<char>('0' + place / 10 % 10),
             static_cast<char>('0' + place % 10)},
            {row.track, cylinderOf(row.track), headOf(row.track), row.firstSector, kStandardLayout.sizeCode},
            0,
            row.length};
    return cut;
}

constexpr std::size_t kNamedCount = 3;
constexpr std::size_t kCutCount = kNamedCount + std::size(kMaTable) + std::size(kMbTable);

constexpr std::array<Cut, kCutCount> allCuts() {
    std::array<Cut, kCutCount> cuts{};
    cuts[0] = namedCut("PROG", {0, 0, 0, 2, 1}, 0x5F00);
    cuts[1] = namedCut("FMDRV", {39, 19, 1, 5, 1}, 0x1000);
    cuts[2] = namedCut("PSGDRV", {40, 20, 0, 5, 1}, 0x1000);
    std::size_t at = kNamedCount;
    for (std::size_t i = 0; i < std::size(kMaTable); ++i) cuts[at++] = rowCut('M', 'A', static_cast<int>(i), kMaTable[i]);
    for (std::size_t i = 0; i < std::size(kMbTable); ++i) cuts[at++] = rowCut('M', 'B', static_cast<int>(i), kMbTable[i]);
    return cuts;
}

}  // namespace detail

// Every cut in order: the named cuts, every MA row, then every MB row. A
// file's number is its row's place in its table whether or not it is cut.
inline constexpr std::array<Cut, detail::kCutCount> kCuts = detail::allCuts();

// The most bytes any cut reads: its skip plus its length.
constexpr int longestCut() {
    int longest = 0;
    for (const Cut& cut : kCuts) {
        if (cut.skip + cut.length > longest) longest = cut.skip + cut.length;
    }
    return longest;
}

}  // namespace d88
