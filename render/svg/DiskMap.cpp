/*
 * Draws a disk's map as SVG text, for the cuts or for the files of its file system, with one
 * writer for both since both come as a MapModel. SvgWriter hands the styles, title and heading to
 * an SvgGrid, then adds column labels, rows, marks of first unread sectors and the legend. Cell
 * classes such as k0, x, s and u link the cells to the rules that styles() writes, so a class used
 * by a cell needs its rule there.
 */
#include "DiskMap.h"

#include <cstdio>
#include <iterator>
#include <optional>
#include <set>

#include "FileMapModel.h"
#include "MapModel.h"
#include "Printable.h"
#include "SvgGrid.h"

namespace d88 {
namespace {

// The buffer has room for the longest result, 0x with 16 digits and the closing null, 19
// characters in all; 688 gives 0x2B0.
std::string hex(std::int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Keeps only a reference to the model, so the model must live until write returns.
class SvgWriter {
public:
    explicit SvgWriter(const MapModel& model) : model_(model) {}

    std::string write() {
        SvgGrid grid(model_.size, model_.title, styles(), model_.heading, {});
        grid.columnLabels(model_.columns, true);
        for (const MapRow& row : model_.rows) writeRow(grid, row);
        // Added after the rows; class u has a stroke and no fill, so the mark does not hide the
        // colour of the cell it lies on.
        for (const UnreadMark& mark : model_.unread) {
            grid.cell(mark.row, mark.column, "u", runName(mark.run) + ": first unread sector", "!");
        }
        for (const LegendEntry& entry : model_.legend) writeLegendEntry(grid, entry);
        return grid.finish();
    }

private:
    // The fills of cells, runs and marks, then those of the states the
    // legend names, each once.
    std::string styles() const {
        std::string out = ".s{fill:#DDDDDD;stroke:#FFFFFF}.x{fill:#FFFFFF;stroke:#666666;stroke-dasharray:2 2}"
                          ".a{fill:#F4F4F4;stroke:#BBBBBB;stroke-dasharray:4 2}"
                          ".o{fill:none;stroke:#000000;stroke-width:1.5}"
                          ".u{fill:none;stroke:" + std::string(kUnreadColour) + ";stroke-width:3}";
        for (std::size_t i = 0; i < std::size(kCutColours); ++i) {
            out += ".k" + std::to_string(i) + "{fill:" + kCutColours[i] + ";stroke:#FFFFFF}";
        }
        // States can share a fill, so the set of names keeps a rule from being written twice.
        std::set<std::string> written;
        for (const LegendEntry& entry : model_.legend) {
            const CellFill* fill = cellStateInfo(entry.state).fill;
            if (entry.kind == LegendKind::State && fill != nullptr && written.insert(fill->name).second) {
                out += std::string(".") + fill->name + "{" + fill->style + "}";
            }
        }
        return out;
    }

    // The class of a state's swatch, and of a cell that no run colours.
    static std::string stateClass(CellState state) {
        // A state without a sector takes the dashed x even if it has a fill of its own; one with
        // neither falls back to the plain grey s.
        const CellStateInfo& info = cellStateInfo(state);
        return info.noSector ? "x" : info.fill != nullptr ? info.fill->name : "s";
    }
    static std::string uncoloured(const MapCell& cell) {
        if (cell.sectors.empty()) return "x";
        // The first state with a fill decides, so the order of the cell's states matters here.
        for (CellState state : cell.states) {
            if (cellStateInfo(state).fill != nullptr) return cellStateInfo(state).fill->name;
        }
        return "s";
    }

    std::string runName(int run) const { return model_.runs[at(run)].name; }
    bool coloured(int run) const { return model_.runs[at(run)].colour >= 0; }
    std::string colourClass(int run) const { return "k" + std::to_string(model_.runs[at(run)].colour); }

    void writeRow(SvgGrid& grid, const MapRow& row) {
        grid.rowLabel(row.track);
        if (row.kind != RowKind::Present) {
            const char* why = row.kind == RowKind::Absent ? "track absent" : "entry past the disk size: read as absent";
            grid.wholeRow(row.track, "a", "track " + std::to_string(row.track) + ": " + why);
            return;
        }
        for (const MapCell& cell : row.cells) writeCell(grid, row, cell);
        grid.outlines(row.track, row.outlines, "o");
        if (!row.starting.empty()) grid.rowNote(row.track, rowNote(model_, row));
    }

    // A sector's C/H/R/N, data, states and runs; in the shared column's
    // cells, whose titles name them by the tens of thousands on a large
    // disk, with no word its first line does not say once.
    std::string describe(const MapSector& s, bool terse) const {
        // The long form reads like C/H/R/N 0/0/1/1, 256 bytes at 0x2B0, ok; and then the runs. The
        // terse form drops the words C/H/R/N and bytes, which the title's first line has already
        // given.
        const SectorEntry& e = s.entry;
        std::string text = std::string(terse ? "" : "C/H/R/N ") + std::to_string(e.c) + "/" + std::to_string(e.h) + "/" +
                           std::to_string(e.r) + "/" + std::to_string(e.n) + ", " + std::to_string(e.dataSize) +
                           (terse ? " at " : " bytes at ") + hex(e.dataOffset) + ", ";
        const std::string states = stateNames(s.states);
        return text + (states.empty() ? "ok" : states) + "; " + runNames(s.runs);
    }

    static std::string stateNames(const std::vector<CellState>& states) {
        std::string names;
        for (CellState state : states) names += (names.empty() ? "" : ", ") + std::string(cellStateInfo(state).name);
        return names;
    }

    std::string runNames(const std::vector<int>& runs) const {
        std::string names;
        for (int run : runs) names += (names.empty() ? "" : ", ") + runName(run);
        // A sector in no run gets the model's own wording for that, so cut maps and file maps can
        // word it differently.
        return names.empty() ? model_.noRun : names;
    }

    std::string titleOf(const MapRow& row, const MapCell& cell) const {
        const std::string track = "track " + std::to_string(row.track) + ": ";
        if (cell.sectors.empty()) {
            // What the sector would have been, when the map says more than that it is missing.
            const std::string missing =
                track + "sector " + std::to_string(model_.columns[at(cell.column)].keys.front().r) + " missing";
            // With nothing known beyond the absence, the title stops here. Otherwise the remaining
            // states follow, without Missing, which the text already says, and then the runs. The
            // number named is that of the column's first key, so a column must have at least one.
            if (cell.states.size() <= 1 && cell.runs.empty()) return missing;
            std::vector<CellState> roles;
            for (CellState state : cell.states) {
                if (state != CellState::Missing) roles.push_back(state);
            }
            return missing + (roles.empty() ? "" : ", " + stateNames(roles)) + "; " + runNames(cell.runs);
        }
        if (cell.sectors.size() == 1) return track + describe(cell.sectors.front(), false);
        std::string title = track + std::to_string(cell.sectors.size()) +
                            " sectors in this column, each as C/H/R/N, data bytes at offset, state; " +
                            model_.runsLabel;
        for (const MapSector& s : cell.sectors) title += "\n" + describe(s, true);
        return title;
    }

    // A cell in the colour of its run, or a stripe in each of its runs'
    // colours; marked for its first two states.
    void writeCell(SvgGrid& grid, const MapRow& row, const MapCell& cell) const {
        std::string marks;
        for (std::size_t i = 0; i < cell.states.size() && i < 2; ++i) marks += cellStateInfo(cell.states[i]).mark;
        // A run with a negative colour has no k class, so its cell or stripe falls back to the
        // fill of the cell's states.
        auto fillOf = [&](int run) { return coloured(run) ? colourClass(run) : uncoloured(cell); };
        // A cell with no run or one run is filled whole; from two runs on, each run gets a stripe
        // in the order of cell.runs, even when two share a colour.
        if (cell.runs.size() <= 1) {
            grid.cell(row.track, cell.column, cell.runs.empty() ? uncoloured(cell) : fillOf(cell.runs.front()),
                      titleOf(row, cell), marks);
            return;
        }
        std::vector<std::string> fills;
        for (int run : cell.runs) fills.push_back(fillOf(run));
        grid.stripedCell(row.track, cell.column, fills, titleOf(row, cell), marks);
    }

    void writeLegendEntry(SvgGrid& grid, const LegendEntry& entry) const {
        const std::string label = legendLabel(model_, entry);
        switch (entry.kind) {
            case LegendKind::Run: grid.legendEntry(entry.x, entry.y, colourClass(entry.run), std::nullopt, label); return;
            case LegendKind::State: {
                // An empty mark is passed as no mark at all, not as an empty string.
                const char* mark = cellStateInfo(entry.state).mark;
                grid.legendEntry(entry.x, entry.y, stateClass(entry.state),
                                 *mark != '\0' ? std::optional<std::string>(mark) : std::nullopt, label);
                return;
            }
            case LegendKind::Unread: break;
        }
        grid.legendEntry(entry.x, entry.y, "u", "!", label);
    }

    const MapModel& model_;
};

}  // namespace

std::string renderMap(const ImageReport& image) {
    const std::optional<MapModel> model = buildMapModel(image);
    if (!model) return svgMessage(320, printable(image.name) + ": no disk");
    // The model is a local that outlives the temporary writer, which the writer's reference
    // depends on.
    return SvgWriter(*model).write();
}

std::optional<std::string> renderFileMap(const ImageReport& image, std::size_t disk) {
    const std::optional<MapModel> model = buildFileMapModel(image, disk);
    // Unlike renderMap, which draws a message when there is no disk, this returns nothing when no
    // file map can be built and leaves the choice to the caller.
    if (!model) return std::nullopt;
    return SvgWriter(*model).write();
}

}  // namespace d88
