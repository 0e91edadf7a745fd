/*
 * Turns one disk of a comparison into a grid to draw. The sectors of every listed track are read
 * first, their keys decide the columns, and then rows, cells, legend and sizes follow. Cells hold
 * pointers into the model's own sector lists, so those lists must be complete before the first
 * cell is made and stay unchanged after.
 */
#include "DiffMapModel.h"

#include <algorithm>
#include <map>
#include <set>

namespace d88 {
namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Okabe-Ito colours and a mark for each state, so that none rests on colour
// alone.
constexpr DiffStateLook kLooks[] = {
    {SectorState::Same, "#DDDDDD", "", "same"},
    {SectorState::DataDiffers, "#E69F00", "D", "data differs"},
    {SectorState::IdOrFlagsDiffer, "#56B4E9", "I", "ID or flags differ"},
    {SectorState::OnlyInA, "#D55E00", "A", "only in A"},
    {SectorState::OnlyInB, "#009E73", "B", "only in B"},
};

}  // namespace

// The state's value is the index, so kLooks must list the states in the order of the enumeration,
// from 0.
const DiffStateLook& diffStateLook(SectorState state) { return kLooks[static_cast<std::size_t>(state)]; }

bool buildDiffMapModel(const DiffReport& report, int disk, std::optional<DiffMapModel>& built) {
    built.reset();
    // A disk that the report lacks is no failure: the result is true with built left empty, while
    // false means a sector list could not be read.
    if (disk < 0 || static_cast<std::size_t>(disk) >= report.disks.size()) return true;
    const DiskDiff& d = report.disks[at(disk)];
    DiffMapModel& model = built.emplace(DiffMapModel{report.a.path, report.b.path, disk, d.inA, d.inB, {}, {}, {}, {}, {}, {}});
    model.header = d.header;

    // The columns by the disk map's rule, over the sectors of either image.
    model.sectors.resize(d.tracks.size());
    std::set<SectorKey> keys;
    for (std::size_t i = 0; i < d.tracks.size(); ++i) {
        if (!report.sectors(d, d.tracks[i], model.sectors[i])) {
            built.reset();
            return false;
        }
        // The columnOf.at lookup below throws for a key without a column, so every sector's key
        // has to go in here.
        for (const SectorDiff& s : model.sectors[i]) keys.insert({s.shown().r, s.repeat});
    }
    const ColumnLayout layout = layOutColumns(keys, kStandardLayout.firstSector, kStandardLayout.lastSector);
    model.columns = layout.columns;

    std::set<SectorState> present;
    // Relies on tracks being in ascending index order, as does the single forward walk with next.
    // Tracks 0 and 3 give 4 rows, of which 1 and 2 stay Neither.
    const int rowCount = d.tracks.empty() ? 0 : d.tracks.back().index + 1;
    std::size_t next = 0;
    for (int t = 0; t < rowCount; ++t) {
        DiffMapRow row{t, DiffRowKind::Neither, 0, {}, false};
        if (next < d.tracks.size() && d.tracks[next].index == t) {
            const std::vector<SectorDiff>& sectors = model.sectors[next];
            const TrackDiff& track = d.tracks[next++];
            row.orderDiffers = track.orderDiffers;
            row.kind = track.presence == TrackPresence::Both      ? DiffRowKind::Both
                       : track.presence == TrackPresence::OnlyInA ? DiffRowKind::OnlyInA
                                                                  : DiffRowKind::OnlyInB;
            // For a track in both images this is A's count.
            row.sectors = track.presence == TrackPresence::OnlyInB ? track.sectorsB : track.sectorsA;
            if (row.kind != DiffRowKind::Both) present.insert(row.kind == DiffRowKind::OnlyInA ? SectorState::OnlyInA : SectorState::OnlyInB);
            std::map<int, std::size_t> cellOf;  // column: its cell
            for (const SectorDiff& s : sectors) {
                // A track in one image only gets no cells; its kind and sector count stand for it,
                // and its state is already in present.
                if (row.kind != DiffRowKind::Both) break;
                const int column = layout.columnOf.at({s.shown().r, s.repeat});
                const auto found = cellOf.find(column);
                if (found == cellOf.end()) {
                    cellOf[column] = row.cells.size();
                    row.cells.push_back({column, {&s}, s.state});
                } else {
                    DiffMapCell& cell = row.cells[found->second];
                    cell.sectors.push_back(&s);
                    // The first state other than Same stays: Same, DataDiffers, OnlyInB in one
                    // column gives DataDiffers.
                    if (cell.state == SectorState::Same) cell.state = s.state;
                }
                present.insert(s.state);
            }
        }
        model.rows.push_back(std::move(row));
    }

    MapSize& size = model.size;
    size.gridRight = columnX(static_cast<int>(model.columns.size()));
    size.width = std::max(size.gridRight + kNoteWidth, 480);
    size.legendTop = rowY(rowCount) + noteCount(model) * kNoteLineHeight + 12;
    const std::vector<LegendCorner> corners = placeLegend(present.size(), kLegendEntryWidth, size);
    auto corner = corners.begin();
    // The set iterates in enumeration order and one corner was requested per state, so both walks
    // advance together.
    for (SectorState state : present) {
        model.legend.push_back({state, corner->x, corner->y});
        ++corner;
    }
    return true;
}

}  // namespace d88
