// The built-in list of cuts: which runs of sectors become which output files.
//
// It is data: the three named cuts, then the MA and MB tables, each table
// ending at its row with track index 0. forEachCut turns them into the one
// ordered list of cuts that every program of the tool works through.
#pragma once

#include <cstdio>
#include <initializer_list>

namespace d88 {

// One cut: an output file name and the run of sectors it is cut from.
struct Cut {
    char name[8];
    int track;      // track index of the run's first sector
    int cylinder;   // C
    int head;       // H
    int sector;     // R
    int sizeCode;   // N
    int skip;       // bytes read at the run's start but not written
    int length;     // bytes written
};

// One row of a numbered table. C and H follow from the track index; every
// row reads sectors of the standard size code.
struct CutEntry {
    int track;
    int firstSector;
    int length;
};

struct NamedCut {
    const char* name;
    int track, cylinder, head, sector, sizeCode, skip, length;
};

inline constexpr NamedCut kNamedCuts[] = {
    {"PROG", 0, 0, 0, 2, 1, 0, 0x5F00},
    {"FMDRV", 39, 19, 1, 5, 1, 0, 0x1000},
    {"PSGDRV", 40, 20, 0, 5, 1, 0, 0x1000},
};

inline constexpr CutEntry kMaTable[] = {
    {40, 12, 0xF00}, {57, 7, 0x800},  {57, 15, 0x800}, {58, 7, 0x800}, {58, 15, 0x800},
    {59, 7, 0x800},  {59, 15, 0x800}, {73, 6, 0x900},  {0, 0, 0},
};

inline constexpr CutEntry kMbTable[] = {
    {41, 11, 0xF00}, {55, 3, 0x600}, {55, 9, 0x700}, {55, 15, 0x700}, {56, 5, 0x700},
    {56, 11, 0x600}, {57, 1, 0x700}, {73, 2, 0x400}, {0, 0, 0},
};

// The layout every built-in cut assumes, and that a standard track has:
// sectors 1 to 16 of size code 1 (256 bytes).
struct TrackGeometry {
    int firstSector;
    int lastSector;
    int sizeCode;
};
inline constexpr TrackGeometry kStandardTrack{1, 16, 1};

// Calls visit(const Cut&) for every cut in order: the named cuts, every MA row,
// then every MB row. A table's counter rises for every row, so a file's number
// is its row's place in its table whether or not the cut succeeds.
template <typename Visit>
void forEachCut(Visit&& visit) {
    for (const NamedCut& named : kNamedCuts) {
        Cut cut{{}, named.track, named.cylinder, named.head, named.sector,
                named.sizeCode, named.skip, named.length};
        std::snprintf(cut.name, sizeof cut.name, "%s", named.name);
        visit(static_cast<const Cut&>(cut));
    }
    const struct {
        const CutEntry* rows;
        const char* pattern;
    } tables[] = {{kMaTable, "MA%03d"}, {kMbTable, "MB%03d"}};
    for (const auto& table : tables) {
        int counter = 0;
        for (const CutEntry* row = table.rows; row->track != 0; ++row) {
            Cut cut{{}, row->track, row->track >> 1, row->track & 1, row->firstSector,
                    kStandardTrack.sizeCode, 0, row->length};
            std::snprintf(cut.name, sizeof cut.name, table.pattern, counter++);
            visit(static_cast<const Cut&>(cut));
        }
    }
}

// The most bytes any cut reads: its skip plus its length.
constexpr int longestCut() {
    int longest = 0;
    for (const NamedCut& named : kNamedCuts) {
        if (named.skip + named.length > longest) longest = named.skip + named.length;
    }
    for (const CutEntry* table : {kMaTable, kMbTable}) {
        for (const CutEntry* row = table; row->track != 0; ++row) {
            if (row->length > longest) longest = row->length;
        }
    }
    return longest;
}

}  // namespace d88
