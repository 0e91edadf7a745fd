// What a map of one disk of the report shows, decided once: its columns, its
// rows and their cells with their states and cuts, the outline of each cut's
// run, the first sector each incomplete cut could not read, the legend and
// the sizes of it all; and, for a disk with a file system, the same for its
// files, and the system area each sector is in. Cuts are read from the first
// disk only: the map of another disk shows its sectors, their states and its
// files. A view draws from the model and decides nothing of its
// own; the model is built from the report alone, never from the image.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ImageReport.h"

namespace d88 {

// What a cell can show besides its cuts; each state has its row, in this
// order, in the one table of states in MapModel.cpp.
enum class CellState { Missing, ShortData, OtherSizeCode, RepeatedId, OtherId, Deleted, Status };

// A state's mark, drawn in its cell so that no state rests on colour alone,
// its name for the legend and the titles, and whether a sector is in it.
struct CellStateInfo {
    CellState state;
    const char* code;  // its name in data for programs, snake_case
    const char* mark;
    const char* name;
    bool noSector;                        // the cell stands for a sector that is not there
    bool (*holds)(const SectorReport&);  // null for a state no sector has of itself
};

// A state's row of the one table of states, which lists them in the order
// the legend and the titles name them.
const CellStateInfo& cellStateInfo(CellState state);

// A sector number and which of the sectors with that number in a track it
// is: 0 for the first, 1 for the first repeat, and so on.
struct SectorKey {
    int r;
    int repeat;
    bool operator<(const SectorKey& other) const { return r != other.r ? r < other.r : repeat < other.repeat; }
};

// The columns: sectors 1 to 16 first, so that runs stay in one piece, then
// at most kOwnExtraColumns other numbers and repeats in order, then one
// shared column for the rest, so that the width has a bound.
constexpr int kOwnExtraColumns = 16;

struct MapColumn {
    std::vector<SectorKey> keys;  // one, or in the shared column every key left over
    bool shared;
};

// Where a sector stands in the disk's file system, besides its files.
enum class SectorArea { None, Boot, Fat, Directory, Id, Reserved, Free, Unowned };

// "boot", "fat", "directory", "id", "reserved", "free", "unowned"; "" for None.
const char* sectorAreaCode(SectorArea area);

// A sector as a cell shows it.
struct MapSector {
    SectorEntry entry;
    std::vector<CellState> states;  // in the table's order
    std::vector<int> cuts;          // indices into MapModel::cuts, as the report lists them
    std::vector<int> files;         // indices into MapModel::files of the files that occupy it
    SectorArea area;                // a system area, a directory's, free or owned by nothing
};

struct MapCell {
    int column;
    std::vector<MapSector> sectors;  // in file order: none for a missing sector, several in the shared column
    std::vector<CellState> states;   // its sectors' states, each once, in the table's order
    std::vector<int> cuts;           // the cuts that read its sectors, each once, in the order met
    std::vector<int> files;          // the same for the files
};

enum class RowKind {
    Present,
    Absent,        // the track has no entry
    PastDiskSize,  // its entry lies past the disk size: read as absent
};

// A span of adjacent cells of one cut (or file) in one row.
struct MapOutline {
    int cut;  // or the file
    int firstColumn;
    int lastColumn;
};

struct MapRow {
    int track;
    RowKind kind;
    // The cells of its sectors in file order (the shared column's where its
    // first sector stands), then those of its missing sectors.
    std::vector<MapCell> cells;
    std::vector<MapOutline> outlines;  // by cut, then left to right
    std::vector<int> starting;         // the cuts whose first cell is in this row, in cut order
    std::vector<MapOutline> fileOutlines;  // the same for the files
    std::vector<int> fileStarting;
};

// The palette the cuts' colours are chosen from: Okabe-Ito colours, told
// apart with the common forms of colour-blindness. Their vermilion is kept
// for the first sector a cut could not read.
constexpr int kCutPaletteSize = 6;
inline constexpr const char* kCutColours[kCutPaletteSize] = {"#E69F00", "#56B4E9", "#009E73",
                                                             "#F0E442", "#0072B2", "#CC79A7"};
inline constexpr const char* kUnreadColour = "#D55E00";

struct MapCut {
    std::string name;
    std::string label;   // short enough for a cell: its place in the cut list, from 1
    int colour;          // index into the palette: no cut on the same or a neighbouring track before it has it
    CutStatus status;
};

// A file of the disk's file system, in the listing's order of files.
struct MapFile {
    std::string name;   // its output path, as d88cut --files writes it
    std::string label;  // short enough for a cell: its place among the files, from 1
    int colour;         // index into the palette, chosen as for the cuts
    bool whole;
};

// The first sector an incomplete cut (or file) could not read, when the map
// has a row and a column for it.
struct UnreadMark {
    int cut;  // or the file
    int row;
    int column;
    int index;  // the sector's place in its track's file order when a header was found for it, else -1
};

enum class LegendKind { Cut, State, Unread };

struct LegendEntry {
    LegendKind kind;
    int cut;          // for a cut: its index into MapModel::cuts; -1 otherwise
    CellState state;  // for a state; unused otherwise
    int x, y;         // its top left corner
};

// Sizes and places, in pixels.
constexpr int kCellWidth = 24;
constexpr int kCellHeight = 15;
constexpr int kLabelWidth = 84;  // "T 163 C81 H1" on the left of each row
constexpr int kTop = 34;         // the title line and the column labels
constexpr int kNoteWidth = 190;  // the cuts that start in a row, on its right
constexpr int kLegendEntryWidth = 150;
constexpr int kLegendLineHeight = 16;

constexpr int columnX(int column) { return kLabelWidth + column * kCellWidth; }
constexpr int rowY(int row) { return kTop + row * kCellHeight; }

struct MapSize {
    int width;
    int height;
    int gridRight;  // where the columns end and the notes begin
    int legendTop;
};

struct MapModel {
    std::string imageName;  // as the report gives it
    int disk;               // the disk's index in the image
    int listedTracks;       // the tracks the disk's report lists
    std::vector<MapColumn> columns;
    std::vector<MapRow> rows;  // tracks 0 to rows.size() - 1
    std::vector<MapCut> cuts;  // every cut of the report, in its order; none past the first disk
    std::vector<UnreadMark> unread;
    std::string fileSystem;        // its kind as d88info --json names it, empty for none
    std::vector<MapFile> files;    // every file of the disk's file system
    std::vector<UnreadMark> fileUnread;  // the first sector each short file could not read
    std::vector<LegendEntry> legend;  // the cuts written, the states present and the unread mark if any
    MapSize size;
};

// The map of the image's disk of that index (the first when not given);
// none when the image holds no such disk.
std::optional<MapModel> buildMapModel(const ImageReport& image, int disk = 0);

}  // namespace d88
