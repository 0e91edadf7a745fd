// What a map shows, decided once: its columns, its rows and their cells with
// their states and runs, the outline of each run's cells, the first sector
// each incomplete run could not read, the legend and the sizes of it all. Two
// maps are built into it: the disk map of the report's first disk, whose runs
// are the cuts (buildMapModel), and the map of a disk's file system, whose
// runs are its files and directories (buildFileMapModel, FileMapModel.h). A
// view draws from the model and decides nothing of its own; the model is
// built from the report alone, never from the image.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ImageReport.h"

namespace d88 {

// What a cell can show besides its runs; each state has its row, in this
// order, in the one table of states in MapModel.cpp.
enum class CellState {
    // The file-system map's: what a sector is to the file system. Its cells
    // are marked for these (and for Missing) only, so that their marks never
    // meet the disk map's in one map.
    Boot,
    Fat,
    Directory,
    Id,
    Reserved,
    Free,
    Unowned,  // in a cluster neither free nor any entry's
    Slack,    // the rest of an entry's last cluster, unused
    Outside,  // none of the file system's sectors
    // The disk map's; the file-system map names them in its titles.
    Missing,
    ShortData,
    OtherSizeCode,
    RepeatedId,
    OtherId,
    Deleted,
    Status,
};

// A fill of cells: its style class and the body of its rule.
struct CellFill {
    const char* name;
    const char* style;
};

// A state's mark, drawn in its cell so that no state rests on colour alone,
// its name for the legend and the titles, whether a sector is in it, and the
// fill of a cell in it that no run colours.
struct CellStateInfo {
    CellState state;
    const char* code;  // as the page's map documents name it
    const char* mark;  // empty for a state shown by its fill alone
    const char* name;
    bool noSector;                        // the cell stands for a sector that is not there
    bool (*holds)(const SectorReport&);  // null for a state no sector has of itself
    const CellFill* fill;                // null for the plain sector fill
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

// A sector as a cell shows it.
struct MapSector {
    SectorEntry entry;
    std::vector<CellState> states;  // in the table's order
    std::vector<int> runs;          // indices into MapModel::runs, as the report lists them
};

struct MapCell {
    int column;
    std::vector<MapSector> sectors;  // in file order: none for a missing sector, several in the shared column
    std::vector<CellState> states;   // the states it is marked for, each once, in the table's order
    std::vector<int> runs;           // the runs its sectors belong to, each once, in the order met
};

enum class RowKind {
    Present,
    Absent,        // the track has no entry
    PastDiskSize,  // its entry lies past the disk size: read as absent
};

// A span of adjacent cells of one run in one row.
struct MapOutline {
    int run;
    int firstColumn;
    int lastColumn;
};

struct MapRow {
    int track;
    RowKind kind;
    // The cells of its sectors in file order (the shared column's where its
    // first sector stands), then those of its missing sectors.
    std::vector<MapCell> cells;
    std::vector<MapOutline> outlines;  // by run, then left to right
    std::vector<int> starting;         // the runs whose first cell is in this row, in run order
};

// The palette the runs' colours are chosen from: Okabe-Ito colours, told
// apart with the common forms of colour-blindness. Their vermilion is kept
// for the first sector of a run that could not be read.
constexpr int kPaletteSize = 6;
inline constexpr const char* kCutColours[kPaletteSize] = {"#E69F00", "#56B4E9", "#009E73",
                                                          "#F0E442", "#0072B2", "#CC79A7"};
inline constexpr const char* kUnreadColour = "#D55E00";

// What colours and outlines cells: a cut of the disk map, a file or a
// directory of the file-system map.
struct MapRun {
    std::string name;
    std::string label;  // short enough for a cell: a cut's or a file's place in its list, from 1; empty for a directory
    int colour;  // index into the palette: no run on the same or a neighbouring track before it has it; -1 for none
};

// The first sector an incomplete run could not read, when the map has a row
// and a column for it.
struct UnreadMark {
    int run;
    int row;
    int column;
    int index;  // the sector's place in its track's file order when a header was found for it, else -1
};

enum class LegendKind { Run, State, Unread };

struct LegendEntry {
    LegendKind kind;
    int run;          // for a run: its index into MapModel::runs; -1 otherwise
    CellState state;  // for a state; unused otherwise
    int x, y;         // its top left corner
};

// Sizes and places, in pixels.
constexpr int kCellWidth = 24;
constexpr int kCellHeight = 15;
constexpr int kLabelWidth = 84;  // "T 163 C81 H1" on the left of each row
constexpr int kTop = 34;         // the title line and the column labels
constexpr int kNoteWidth = 190;  // the runs that start in a row, on its right
constexpr int kWidestNotes = 3 * kNoteWidth;
constexpr int kLegendEntryWidth = 150;
constexpr int kLegendLineHeight = 16;
constexpr int kNoteLineHeight = 14;  // a line of notes above the column labels

constexpr int columnX(int column) { return kLabelWidth + column * kCellWidth; }
constexpr int rowY(int row) { return kTop + row * kCellHeight; }

struct MapSize {
    int width;
    int height;
    int gridRight;  // where the columns end and the notes begin
    int legendTop;
};

struct MapModel {
    std::string title;        // of the document, printable
    std::string heading;      // the line above the columns, printable
    std::string noRun;        // a sector's title where it belongs to no run: "no cut"
    std::string runsLabel;    // what a title lists after the states: "cuts"
    std::string unreadLabel;  // the legend's words for the unread mark
    std::vector<MapColumn> columns;
    std::vector<MapRow> rows;  // tracks 0 to rows.size() - 1
    std::vector<MapRun> runs;  // every cut of the report in its order, or the files then the subdirectories
    std::vector<UnreadMark> unread;
    std::vector<LegendEntry> legend;  // the runs shown, the states present and the unread mark if any
    MapSize size;
};

// The runs named at the right of a row: those that start in it.
std::string rowNote(const MapModel& model, const MapRow& row);

// The words a legend entry names its run, state or mark with.
std::string legendLabel(const MapModel& model, const LegendEntry& entry);

// The disk map of the image's disk of that index (the first when not
// given); its runs are the cuts, which read the first disk alone, so that
// the map of another disk has none. None when the image holds no such disk.
std::optional<MapModel> buildMapModel(const ImageReport& image, int disk = 0);

// The pieces both maps are built with. ------------------------------------

// The columns, and the column of every sector number and repeat on the disk.
struct ColumnLayout {
    std::vector<MapColumn> columns;
    std::map<SectorKey, int> columnOf;
};

// The one rule of a map's columns, the disk map's, the file-system map's and
// the difference map's alike: sector numbers first to last in order, so that
// runs stay in one piece; then every other number and repeat found, in
// order, each in a column of its own up to kOwnExtraColumns and the rest in
// one shared column.
ColumnLayout layOutColumns(const std::set<SectorKey>& found, int first, int last);

// Every sector number and repeat on the disk.
std::set<SectorKey> sectorKeys(const DiskReport& disk);

// The palette index of each run, given the tracks each one's sectors lie on:
// the first colour that no earlier run on the same or a neighbouring track
// has, so that runs side by side tell apart.
std::vector<int> chooseColours(const std::vector<std::set<int>>& tracks);

// The states a sector has of itself, in the table's order.
std::vector<CellState> sectorStates(const SectorReport& sector);

// What a map shows of a present track: each sector at its place in the
// track's file order, and the cells of the sectors that are not there.
struct RowContent {
    std::function<MapSector(const TrackReport& track, std::size_t place)> sector;
    std::function<std::vector<MapCell>(const TrackReport& track)> missing;
};

// The rows of tracks 0 to count - 1 of the disk, appended to model.rows: a
// present track's cells (the shared column's sectors in one cell, where the
// first of them stands), each run's cells outlined span by span, and the
// runs of model.runs whose first cell is in the row.
void addRows(MapModel& model, const DiskReport& disk, int count, const ColumnLayout& layout, const RowContent& content);

// One row past the last track the disk lists or that is given.
int rowsFor(const DiskReport& disk, const std::vector<int>& tracks);

// The sizes of the whole and the legend under the rows: the run entries
// given, then every state a cell is marked for, then the unread mark if
// there is one, as many entries a line as the width holds. The notes get
// kNoteWidth and each legend entry kLegendEntryWidth; with fitText, as much
// as their texts and the heading need, up to kWidestNotes past the columns.
void measure(MapModel& model, std::vector<LegendEntry> runs, bool fitText);

// The top left corner of each of a legend's entries: as many entries of
// entryWidth a line as size.width holds, from size.legendTop down. Sets
// size.height to end under the last line.
struct LegendCorner {
    int x, y;
};
std::vector<LegendCorner> placeLegend(std::size_t entries, int entryWidth, MapSize& size);

}  // namespace d88
