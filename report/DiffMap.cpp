/*
 * Draws one disk of a comparison as an SVG grid in two steps. The first turns the comparison into
 * a model: columns from the sector keys found, a row for each track number up to the last one
 * present, the legend's states and the overall size. The second walks that model and writes the
 * markup, taking colours and marks from one table of looks. Both steps work out the height of the
 * notes and the legend entries per line, and these must agree or the drawing outgrows its size.
 * Cells point at sectors inside the report, so the report must outlive the model.
 */
#include "DiffMap.h"

#include <algorithm>
#include <map>
#include <set>

#include "DiffText.h"
#include "Printable.h"
#include "SvgText.h"

namespace d88 {
namespace {

// A negative index would become a huge one, so callers check the range first.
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


// The first sector of a number shows the number alone, a later one its repeat as well: 5, then
// 5+1.
std::string keyLabel(const SectorKey& key) {
    return std::to_string(key.r) + (key.repeat > 0 ? "+" + std::to_string(key.repeat) : "");
}

// Used both to size the model and to place the notes, so that the grid starts below the last note.
constexpr int kNoteLineHeight = 14;

}  // namespace

// The state's value is the index into the table, so the table's rows must stay in the order of
// SectorState, and a new state needs a row.
const DiffStateLook& diffStateLook(SectorState state) { return kLooks[static_cast<std::size_t>(state)]; }

std::optional<DiffMapModel> buildDiffMapModel(const DiffReport& report, int disk) {
    // The sign is tested before the cast, which would otherwise turn a negative number into a
    // large one.
    if (disk < 0 || static_cast<std::size_t>(disk) >= report.disks.size()) return std::nullopt;
    const DiskDiff& d = report.disks[at(disk)];
    DiffMapModel model{report.a.path, report.b.path, disk, d.inA, d.inB, {}, {}, {}, {}, {}};
    // compareImages lists no tracks for such a disk, so the note is then all that the map says of
    // it.
    if (!d.inA || !d.inB) model.notes.push_back(std::string("this disk is only in ") + (d.inA ? "A" : "B"));
    for (const DiskFieldChange& f : d.header) model.notes.push_back(diskFieldText(f));

    // The columns, as the disk map has them: 1 to 16, then other numbers and
    // repeats each in their own up to a bound, the rest in one shared column.
    for (int r = kStandardLayout.firstSector; r <= kStandardLayout.lastSector; ++r) model.columns.push_back({{{r, 0}}, false});
    // The set drops keys met on several tracks and sorts the rest, so the order of the extra
    // columns does not depend on which track held them first.
    std::set<SectorKey> extra;
    for (const TrackDiff& t : d.tracks) {
        for (const SectorDiff& s : t.sectors) {
            const SectorKey key{s.shown().r, s.repeat};
            if (key.repeat != 0 || !isStandardSector(key.r)) extra.insert(key);
        }
    }
    int own = 0;
    for (const SectorKey& key : extra) {
        // Once the bound is reached the first further key opens the shared column, and later ones
        // find it at the back and join it. Three keys past the bound therefore add one column, not
        // three.
        if (own++ < kOwnExtraColumns) {
            model.columns.push_back({{key}, false});
        } else {
            if (!model.columns.back().shared) model.columns.push_back({{}, true});
            model.columns.back().keys.push_back(key);
        }
    }
    // Every key of the disk's sectors gets a column here, either a standard one or one from extra.
    // The at() lookup below relies on that, and so on isStandardSector accepting just the numbers
    // given standard columns above.
    std::map<SectorKey, int> columnOf;
    for (std::size_t i = 0; i < model.columns.size(); ++i) {
        for (const SectorKey& key : model.columns[i].keys) columnOf[key] = static_cast<int>(i);
    }

    std::set<SectorState> present;
    // Takes the last track's index as the highest, so the tracks must be sorted by index. Tracks 0
    // and 3 alone give four rows.
    const int rowCount = d.tracks.empty() ? 0 : d.tracks.back().index + 1;
    std::size_t next = 0;
    for (int t = 0; t < rowCount; ++t) {
        DiffMapRow row{t, DiffRowKind::Neither, 0, {}, false};
        // One pass over both sequences: next moves on only when its track's row comes up, and rows
        // between stay Neither. A track out of order would hold up all those after it.
        if (next < d.tracks.size() && d.tracks[next].index == t) {
            const TrackDiff& track = d.tracks[next++];
            row.orderDiffers = track.orderDiffers;
            row.kind = track.presence == TrackPresence::Both      ? DiffRowKind::Both
                       : track.presence == TrackPresence::OnlyInA ? DiffRowKind::OnlyInA
                                                                  : DiffRowKind::OnlyInB;
            row.sectors = track.presence == TrackPresence::OnlyInB ? track.sectorsB : track.sectorsA;
            // Such a track has no cells, so its state is added to the legend here.
            if (row.kind != DiffRowKind::Both) present.insert(row.kind == DiffRowKind::OnlyInA ? SectorState::OnlyInA : SectorState::OnlyInB);
            // Holds positions rather than pointers, because a push_back to row.cells may move the
            // cells.
            std::map<int, std::size_t> cellOf;  // column: its cell
            for (const SectorDiff& s : track.sectors) {
                // A track in one image only is drawn as a single bar, so it gets no cells.
                if (row.kind != DiffRowKind::Both) break;
                const int column = columnOf.at({s.shown().r, s.repeat});
                const auto found = cellOf.find(column);
                if (found == cellOf.end()) {
                    cellOf[column] = row.cells.size();
                    row.cells.push_back({column, {&s}, s.state});
                } else {
                    DiffMapCell& cell = row.cells[found->second];
                    cell.sectors.push_back(&s);
                    // The first state other than Same stays: Same, DataDiffers, OnlyInB shows as
                    // DataDiffers. A difference is thus not hidden behind equal sectors in the
                    // shared column.
                    if (cell.state == SectorState::Same) cell.state = s.state;
                }
                present.insert(s.state);
            }
        }
        model.rows.push_back(std::move(row));
    }
    // The set is sorted, which puts the legend in the order of SectorState, each state once.
    model.legend.assign(present.begin(), present.end());

    MapSize& size = model.size;
    size.gridRight = columnX(static_cast<int>(model.columns.size()));
    // The minimum keeps room for the title and the legend when there are few columns.
    size.width = std::max(size.gridRight + kNoteWidth, 480);
    const int notesHeight = static_cast<int>(model.notes.size()) * kNoteLineHeight;
    size.legendTop = rowY(rowCount) + notesHeight + 12;
    // At least 1, since the height below divides by it.
    const int perLine = std::max(1, (size.width - 8) / kLegendEntryWidth);
    const int legendEntries = static_cast<int>(model.legend.size());
    // The division rounds up: 5 entries at 2 per line take 3 lines.
    size.height = size.legendTop + (legendEntries + perLine - 1) / perLine * kLegendLineHeight + 8;
    return model;
}

std::string renderDiffMap(const DiffReport& report, int disk) {
    const std::optional<DiffMapModel> found = buildDiffMapModel(report, disk);
    // A disk that neither image has still gives a complete SVG document with a message, so the
    // caller needs no error path.
    if (!found) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"420\" "
               "height=\"30\" font-family=\"sans-serif\"><text x=\"4\" y=\"18\" font-size=\"11\">" +
               escapeXml("disk " + std::to_string(disk) + ": in neither image") + "</text></svg>\n";
    }
    const DiffMapModel& m = *found;
    const MapSize& size = m.size;
    const int notesHeight = static_cast<int>(m.notes.size()) * kNoteLineHeight;
    // rowY knows nothing of the notes, so each row is moved down by their height.
    auto rowTop = [&](int track) { return rowY(track) + notesHeight; };
    const std::string title = "disk " + std::to_string(m.disk) + ": A " + printable(m.nameA) + ", B " + printable(m.nameB);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"" +
                      attr("width", size.width) + attr("height", size.height) + " viewBox=\"0 0 " +
                      std::to_string(size.width) + " " + std::to_string(size.height) +
                      "\" font-family=\"sans-serif\">\n<title>" + escapeXml("Differences of " + title) + "</title>\n";
    out += "<style>text{font-size:9px;fill:#000}.h{font-size:11px;font-weight:bold}.m{text-anchor:middle}"
           ".l{text-anchor:end}.a{fill:#F4F4F4;stroke:#BBBBBB;stroke-dasharray:4 2}";
    // The fills become classes numbered by state, which the cells, the bars and the legend all
    // refer to.
    for (const DiffStateLook& l : kLooks) {
        out += ".k" + std::to_string(static_cast<int>(l.state)) + "{fill:" + l.colour + ";stroke:#FFFFFF}";
    }
    out += "</style>\n<text x=\"4\" y=\"12\" class=\"h\">" + escapeXml(title) + "</text>\n";
    for (std::size_t i = 0; i < m.notes.size(); ++i) {
        out += "<text x=\"4\"" + attr("y", kTop + static_cast<int>(i) * kNoteLineHeight - 2) + ">" + escapeXml(m.notes[i]) + "</text>\n";
    }
    for (std::size_t i = 0; i < m.columns.size(); ++i) {
        const MapColumn& column = m.columns[i];
        // An own column holds exactly one key, so front() labels it; a shared one gets a fixed
        // sign instead.
        out += "<text" + attr("x", columnX(static_cast<int>(i)) + kCellWidth / 2) + attr("y", kTop + notesHeight - 6) + " class=\"m\">" +
               (column.shared ? std::string("\xE2\x80\xA6") : keyLabel(column.keys.front())) + "</text>\n";
    }
    for (const DiffMapRow& row : m.rows) {
        const int y = rowTop(row.track);
        const std::string track = "track " + std::to_string(row.track);
        out += "<text" + attr("x", kLabelWidth - 4) + attr("y", y + kCellHeight - 4) + " class=\"l\">T" +
               std::to_string(row.track) + " C" + std::to_string(cylinderOf(row.track)) + " H" + std::to_string(headOf(row.track)) + "</text>\n";
        // One bar across the whole grid stands for a track that is not in both images, and its
        // hover title says which case it is.
        if (row.kind != DiffRowKind::Both) {
            std::string cls = "a", why = "absent in both";
            if (row.kind != DiffRowKind::Neither) {
                const bool inA = row.kind == DiffRowKind::OnlyInA;
                cls = "k" + std::to_string(static_cast<int>(inA ? SectorState::OnlyInA : SectorState::OnlyInB));
                why = std::string("only in ") + (inA ? "A" : "B") + " (" + std::to_string(row.sectors) + " sectors)";
            }
            out += "<rect" + attr("x", kLabelWidth) + attr("y", y) + attr("width", size.gridRight - kLabelWidth) +
                   attr("height", kCellHeight - 1) + " class=\"" + cls + "\"><title>" + escapeXml(track + ": " + why) +
                   "</title></rect>\n";
            continue;
        }
        for (const DiffMapCell& cell : row.cells) {
            const int x = columnX(cell.column);
            std::string cellTitle = track + ":";
            // A lone sector follows the track on the same line; several in a shared column get a
            // line each.
            for (const SectorDiff* s : cell.sectors) {
                cellTitle += (cell.sectors.size() > 1 ? "\n" : " ") + std::string("sector ") + sectorId(s->shown()) + ": " +
                         (s->state == SectorState::Same ? std::string("same") : sectorDiffText(*s));
            }
            // One unit less than the cell each way leaves a gap between neighbours.
            out += "<rect" + attr("x", x) + attr("y", y) + attr("width", kCellWidth - 1) + attr("height", kCellHeight - 1) +
                   " class=\"k" + std::to_string(static_cast<int>(cell.state)) + "\"><title>" + escapeXml(cellTitle) + "</title></rect>";
            const char* mark = diffStateLook(cell.state).mark;
            if (mark[0] != '\0') {
                out += "<text" + attr("x", x + kCellWidth / 2) + attr("y", y + kCellHeight - 4) + " class=\"m\">" + mark + "</text>";
            }
            out += "\n";
        }
        if (row.orderDiffers) {
            out += "<text" + attr("x", size.gridRight + 6) + attr("y", y + kCellHeight - 4) + ">stored in another order</text>\n";
        }
    }
    const int perLine = std::max(1, (size.width - 8) / kLegendEntryWidth);
    for (std::size_t i = 0; i < m.legend.size(); ++i) {
        const DiffStateLook& l = diffStateLook(m.legend[i]);
        // Fills the legend line by line: with 3 entries per line, entry 4 lands in the second
        // place of the second line.
        const int x = 8 + static_cast<int>(i) % perLine * kLegendEntryWidth;
        const int y = size.legendTop + static_cast<int>(i) / perLine * kLegendLineHeight;
        out += "<g transform=\"translate(" + std::to_string(x) + "," + std::to_string(y) + ")\"><rect width=\"14\" height=\"10\" class=\"k" +
               std::to_string(static_cast<int>(l.state)) + "\"/><text x=\"7\" y=\"8\" class=\"m\">" + l.mark +
               "</text><text x=\"18\" y=\"9\">" + escapeXml(l.name) + "</text></g>\n";
    }
    out += "</svg>\n";
    return out;
}

}  // namespace d88
