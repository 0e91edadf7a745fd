/*
 * Draws one disk of a comparison as an SVG map from the model that buildDiffMapModel prepares. The
 * styles, title and notes must be ready first because the SvgGrid constructor takes them; then
 * come column labels, rows and legend, and finish returns the text. A track that is not in both
 * images becomes one bar across the row, the others are drawn cell by cell.
 */
#include "DiffMapSvg.h"

#include <optional>
#include <vector>

#include "DiffMapModel.h"
#include "DiffText.h"
#include "Printable.h"
#include "SvgGrid.h"

namespace d88 {
namespace {

// The class is k and the state's enum value; the style rules and the cells both use this function,
// so they always agree.
std::string stateClass(SectorState state) { return "k" + std::to_string(static_cast<int>(state)); }

}  // namespace

std::optional<std::string> renderDiffMap(const DiffReport& report, int disk) {
    std::optional<DiffMapModel> found;
    // Two outcomes are kept apart: a false return gives no map at all, while success with an empty
    // model means that neither image has the disk and yields a message drawing.
    if (!buildDiffMapModel(report, disk, found)) return std::nullopt;
    if (!found) return svgMessage(420, "disk " + std::to_string(disk) + ": in neither image");
    const DiffMapModel& m = *found;
    const std::string title = "disk " + std::to_string(m.disk) + ": A " + printable(m.nameA) + ", B " + printable(m.nameB);
    std::string styles = ".a{fill:#F4F4F4;stroke:#BBBBBB;stroke-dasharray:4 2}";
    for (SectorState state : kSectorStates) {
        styles += "." + stateClass(state) + "{fill:" + diffStateLook(state).colour + ";stroke:#FFFFFF}";
    }
    std::vector<std::string> notes;
    if (!m.inA || !m.inB) notes.push_back(std::string("this disk is only in ") + (m.inA ? "A" : "B"));
    for (const DiskFieldChange& f : m.header) notes.push_back(diskFieldText(f));
    SvgGrid grid(m.size, "Differences of " + title, styles, title, notes);
    grid.columnLabels(m.columns, false);
    for (const DiffMapRow& row : m.rows) {
        const std::string track = "track " + std::to_string(row.track);
        grid.rowLabel(row.track);
        if (row.kind != DiffRowKind::Both) {
            std::string fill = "a", why = "absent in both";
            if (row.kind != DiffRowKind::Neither) {
                const bool inA = row.kind == DiffRowKind::OnlyInA;
                fill = stateClass(inA ? SectorState::OnlyInA : SectorState::OnlyInB);
                why = std::string("only in ") + (inA ? "A" : "B") + " (" + std::to_string(row.sectors) + " sectors)";
            }
            grid.wholeRow(row.track, fill, track + ": " + why);
            continue;
        }
        for (const DiffMapCell& cell : row.cells) {
            std::string cellTitle = track + ":";
            for (const SectorDiff* s : cell.sectors) {
                // Several sectors in a cell each get a line of their own; a single one stays on
                // the track's line.
                cellTitle += (cell.sectors.size() > 1 ? "\n" : " ") + std::string("sector ") + sectorId(s->shown()) + ": " +
                             (s->state == SectorState::Same ? std::string("same") : sectorDiffText(*s));
            }
            grid.cell(row.track, cell.column, stateClass(cell.state), cellTitle, diffStateLook(cell.state).mark);
        }
        if (row.orderDiffers) grid.rowNote(row.track, "stored in another order");
    }
    for (const DiffLegendEntry& entry : m.legend) {
        const DiffStateLook& look = diffStateLook(entry.state);
        grid.legendEntry(entry.x, entry.y, stateClass(entry.state), std::string(look.mark), look.name);
    }
    return grid.finish();
}

}  // namespace d88
