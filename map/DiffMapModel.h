// What the difference map of one disk of a comparison shows, decided from the
// comparison alone: one row per track, one column per sector number found in
// either image, each cell in the state of what became of its sector.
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
    std::vector<const SectorDiff*> sectors;  // of the model's own; several only in the shared column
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

struct DiffLegendEntry {
    SectorState state;
    int x, y;  // its top left corner
};

struct DiffMapModel {
    std::string nameA, nameB;
    int disk;
    bool inA, inB;
    std::vector<DiskFieldChange> header;  // the header fields that differ
    std::vector<MapColumn> columns;  // by the disk map's rule, layOutColumns
    std::vector<DiffMapRow> rows;    // tracks 0 to the last present in either
    std::vector<DiffLegendEntry> legend;  // the states present, in the order of SectorState
    MapSize size;
    std::vector<std::vector<SectorDiff>> sectors;  // each track's of the report, in its order: what the cells show
};

// The model of disk index of the comparison into model; none when neither
// image has it. False when an image cannot be read again for the disk's
// sectors.
bool buildDiffMapModel(const DiffReport& report, int disk, std::optional<DiffMapModel>& model);

// The lines of notes above the grid: that the disk is in one image only, and
// each header field that differs.
inline int noteCount(const DiffMapModel& model) {
    return (model.inA && model.inB ? 0 : 1) + static_cast<int>(model.header.size());
}

}  // namespace d88
