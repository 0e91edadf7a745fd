// One disk of a comparison drawn as a self-contained SVG map, of the same
// kind as the disk map: one row per track, one column per sector number
// found in either image, each cell coloured and marked by what became of its
// sector, with a hover title. What the map shows is decided by
// buildDiffMapModel from the comparison alone; the drawing decides nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DiffReport.h"
#include "MapModel.h"

namespace d88 {

// A state's colour and mark, so that none rests on colour alone, and its
// name for the legend.
struct DiffStateLook {
    SectorState state;
    const char* colour;  // "#RRGGBB"
    const char* mark;    // empty for Same
    const char* name;
};
const DiffStateLook& diffStateLook(SectorState state);

struct DiffMapCell {
    int column;
    std::vector<const SectorDiff*> sectors;  // several only in the shared column
    SectorState state;                       // the first that is not Same among them, else Same
};

enum class DiffRowKind { Both, OnlyInA, OnlyInB, Neither };

struct DiffMapRow {
    int track;
    DiffRowKind kind;
    int sectors;  // for a track in one image only: how many it holds there
    std::vector<DiffMapCell> cells;
    bool orderDiffers;
};

struct DiffMapModel {
    std::string nameA, nameB;
    int disk;
    bool inA, inB;
    std::vector<std::string> notes;  // the header fields that differ, in words
    std::vector<MapColumn> columns;  // as the disk map lays them out
    std::vector<DiffMapRow> rows;    // tracks 0 to the last present in either
    std::vector<SectorState> legend; // the states present, in the order of SectorState
    MapSize size;
};

// The model of disk index of the comparison; none when neither image has it.
std::optional<DiffMapModel> buildDiffMapModel(const DiffReport& report, int disk);

std::string renderDiffMap(const DiffReport& report, int disk);

}  // namespace d88
