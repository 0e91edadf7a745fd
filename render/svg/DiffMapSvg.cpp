#include "DiffMapSvg.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "DiffMapModel.h"
#include "DiffText.h"
#include "Printable.h"
#include "XmlText.h"

namespace d88 {
namespace {

std::string keyLabel(const SectorKey& key) {
    return std::to_string(key.r) + (key.repeat > 0 ? "+" + std::to_string(key.repeat) : "");
}

}  // namespace

std::string renderDiffMap(const DiffReport& report, int disk) {
    const std::optional<DiffMapModel> found = buildDiffMapModel(report, disk);
    if (!found) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"420\" "
               "height=\"30\" font-family=\"sans-serif\"><text x=\"4\" y=\"18\" font-size=\"11\">" +
               escapeXml("disk " + std::to_string(disk) + ": in neither image") + "</text></svg>\n";
    }
    const DiffMapModel& m = *found;
    const MapSize& size = m.size;
    const int notesHeight = noteCount(m) * kNoteLineHeight;
    auto rowTop = [&](int track) { return rowY(track) + notesHeight; };
    const std::string title = "disk " + std::to_string(m.disk) + ": A " + printable(m.nameA) + ", B " + printable(m.nameB);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"" +
                      attr("width", size.width) + attr("height", size.height) + " viewBox=\"0 0 " +
                      std::to_string(size.width) + " " + std::to_string(size.height) +
                      "\" font-family=\"sans-serif\">\n<title>" + escapeXml("Differences of " + title) + "</title>\n";
    out += "<style>text{font-size:9px;fill:#000}.h{font-size:11px;font-weight:bold}.m{text-anchor:middle}"
           ".l{text-anchor:end}.a{fill:#F4F4F4;stroke:#BBBBBB;stroke-dasharray:4 2}";
    for (SectorState state : kSectorStates) {
        const DiffStateLook& l = diffStateLook(state);
        out += ".k" + std::to_string(static_cast<int>(l.state)) + "{fill:" + l.colour + ";stroke:#FFFFFF}";
    }
    out += "</style>\n<text x=\"4\" y=\"12\" class=\"h\">" + escapeXml(title) + "</text>\n";
    std::vector<std::string> notes;
    if (!m.inA || !m.inB) notes.push_back(std::string("this disk is only in ") + (m.inA ? "A" : "B"));
    for (const DiskFieldChange& f : m.header) notes.push_back(diskFieldText(f));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        out += "<text x=\"4\"" + attr("y", kTop + static_cast<int>(i) * kNoteLineHeight - 2) + ">" + escapeXml(notes[i]) + "</text>\n";
    }
    for (std::size_t i = 0; i < m.columns.size(); ++i) {
        const MapColumn& column = m.columns[i];
        out += "<text" + attr("x", columnX(static_cast<int>(i)) + kCellWidth / 2) + attr("y", kTop + notesHeight - 6) + " class=\"m\">" +
               (column.shared ? std::string("\xE2\x80\xA6") : keyLabel(column.keys.front())) + "</text>\n";
    }
    for (const DiffMapRow& row : m.rows) {
        const int y = rowTop(row.track);
        const std::string track = "track " + std::to_string(row.track);
        out += "<text" + attr("x", kLabelWidth - 4) + attr("y", y + kCellHeight - 4) + " class=\"l\">T" +
               std::to_string(row.track) + " C" + std::to_string(cylinderOf(row.track)) + " H" + std::to_string(headOf(row.track)) + "</text>\n";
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
            for (const SectorDiff* s : cell.sectors) {
                cellTitle += (cell.sectors.size() > 1 ? "\n" : " ") + std::string("sector ") + sectorId(s->shown()) + ": " +
                         (s->state == SectorState::Same ? std::string("same") : sectorDiffText(*s));
            }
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
