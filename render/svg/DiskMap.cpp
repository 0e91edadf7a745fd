#include "DiskMap.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <set>

#include "FileMapModel.h"
#include "MapModel.h"
#include "Printable.h"
#include "XmlText.h"

namespace d88 {
namespace {


std::string hex(std::int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}


std::size_t at(int index) { return static_cast<std::size_t>(index); }

std::string keyLabel(const SectorKey& key) {
    return std::to_string(key.r) + (key.repeat > 0 ? "+" + std::to_string(key.repeat) : "");
}

// The keys of the shared column, with every run of three or more in which
// each key follows the last (the next repeat of a number, or the next number
// with no repeat) written as its first and last.
std::string listKeys(const std::vector<SectorKey>& keys) {
    auto follows = [](const SectorKey& a, const SectorKey& b) {
        return (b.r == a.r && b.repeat == a.repeat + 1) || (b.r == a.r + 1 && a.repeat == 0 && b.repeat == 0);
    };
    std::string out;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        while (j + 1 < keys.size() && follows(keys[j], keys[j + 1])) ++j;
        if (!out.empty()) out += ", ";
        if (j >= i + 2) {
            out += keyLabel(keys[i]) + " to " + keyLabel(keys[j]);
            i = j + 1;
        } else {
            out += keyLabel(keys[i]);
            ++i;
        }
    }
    return out;
}

class SvgWriter {
public:
    explicit SvgWriter(const MapModel& model) : model_(model) {}

    std::string write() {
        const MapSize& size = model_.size;
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\"" + attr("width", size.width) + attr("height", size.height) +
               " viewBox=\"0 0 " + std::to_string(size.width) + " " + std::to_string(size.height) +
               "\" font-family=\"sans-serif\">\n<title>" + escapeXml(model_.title) + "</title>\n";
        writeStyle();
        out_ += "<text x=\"4\" y=\"12\" class=\"h\">" + escapeXml(model_.heading) + "</text>\n";
        for (std::size_t i = 0; i < model_.columns.size(); ++i) writeColumnLabel(static_cast<int>(i));
        for (const MapRow& row : model_.rows) writeRow(row);
        for (const UnreadMark& mark : model_.unread) writeUnread(mark);
        for (const LegendEntry& entry : model_.legend) writeLegendEntry(entry);
        out_ += "</svg>\n";
        return std::move(out_);
    }

private:
    void writeStyle() {
        out_ += "<style>text{font-size:9px;fill:#000}.h{font-size:11px;font-weight:bold}"
                ".m{text-anchor:middle}.l{text-anchor:end}"
                ".s{fill:#DDDDDD;stroke:#FFFFFF}.x{fill:#FFFFFF;stroke:#666666;stroke-dasharray:2 2}"
                ".a{fill:#F4F4F4;stroke:#BBBBBB;stroke-dasharray:4 2}"
                ".o{fill:none;stroke:#000000;stroke-width:1.5}"
                ".u{fill:none;stroke:" + std::string(kUnreadColour) + ";stroke-width:3}";
        for (std::size_t i = 0; i < std::size(kCutColours); ++i) {
            out_ += ".k" + std::to_string(i) + "{fill:" + kCutColours[i] + ";stroke:#FFFFFF}";
        }
        // The fills of the states the legend names, each once.
        std::set<std::string> written;
        for (const LegendEntry& entry : model_.legend) {
            const CellFill* fill = cellStateInfo(entry.state).fill;
            if (entry.kind == LegendKind::State && fill != nullptr && written.insert(fill->name).second) {
                out_ += std::string(".") + fill->name + "{" + fill->style + "}";
            }
        }
        out_ += "</style>\n";
    }

    // The class of a state's swatch, and of a cell that no run colours.
    static std::string stateClass(CellState state) {
        const CellStateInfo& info = cellStateInfo(state);
        return info.noSector ? "x" : info.fill != nullptr ? info.fill->name : "s";
    }
    static std::string uncoloured(const MapCell& cell) {
        if (cell.sectors.empty()) return "x";
        for (CellState state : cell.states) {
            if (cellStateInfo(state).fill != nullptr) return cellStateInfo(state).fill->name;
        }
        return "s";
    }

    // The shared column is labelled with an ellipsis (U+2026) and titled
    // with the numbers it holds.
    void writeColumnLabel(int index) {
        const MapColumn& column = model_.columns[at(index)];
        out_ += "<text" + attr("x", columnX(index) + kCellWidth / 2) + attr("y", kTop - 6) + " class=\"m\">";
        if (column.shared) {
            out_ += "\xE2\x80\xA6<title>sectors sharing this column: " + listKeys(column.keys) + "</title>";
        } else {
            out_ += keyLabel(column.keys.front());
        }
        out_ += "</text>\n";
    }

    std::string runName(int run) const { return model_.runs[at(run)].name; }
    bool coloured(int run) const { return model_.runs[at(run)].colour >= 0; }
    std::string colourClass(int run) const { return "k" + std::to_string(model_.runs[at(run)].colour); }

    void writeRow(const MapRow& row) {
        const int y = rowY(row.track);
        out_ += "<text" + attr("x", kLabelWidth - 4) + attr("y", y + kCellHeight - 4) + " class=\"l\">T" +
                std::to_string(row.track) + " C" + std::to_string(cylinderOf(row.track)) + " H" + std::to_string(headOf(row.track)) +
                "</text>\n";
        if (row.kind != RowKind::Present) {
            const char* why = row.kind == RowKind::Absent ? "track absent" : "entry past the disk size: read as absent";
            out_ += "<rect" + attr("x", kLabelWidth) + attr("y", y) + attr("width", model_.size.gridRight - kLabelWidth) +
                    attr("height", kCellHeight - 1) + " class=\"a\"><title>track " + std::to_string(row.track) + ": " +
                    why + "</title></rect>\n";
            return;
        }
        for (const MapCell& cell : row.cells) writeCell(row, cell);
        std::string outlines;
        for (const MapOutline& o : row.outlines) {
            outlines += "<rect" + attr("x", columnX(o.firstColumn)) + attr("y", y) +
                        attr("width", (o.lastColumn - o.firstColumn + 1) * kCellWidth - 1) +
                        attr("height", kCellHeight - 1) + " class=\"o\"/>";
        }
        if (!outlines.empty()) out_ += outlines + "\n";
        if (!row.starting.empty()) {
            out_ += "<text" + attr("x", model_.size.gridRight + 6) + attr("y", y + kCellHeight - 4) + ">" +
                    escapeXml(rowNote(model_, row)) + "</text>\n";
        }
    }

    // A sector's C/H/R/N, data, states and runs; in the shared column's
    // cells, whose titles name them by the tens of thousands on a large
    // disk, with no word its first line does not say once.
    std::string describe(const MapSector& s, bool terse) const {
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
        return names.empty() ? model_.noRun : names;
    }

    std::string titleOf(const MapRow& row, const MapCell& cell) const {
        const std::string track = "track " + std::to_string(row.track) + ": ";
        if (cell.sectors.empty()) {
            // What the sector would have been, when the map says more than that it is missing.
            const std::string missing =
                track + "sector " + std::to_string(model_.columns[at(cell.column)].keys.front().r) + " missing";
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

    void writeCell(const MapRow& row, const MapCell& cell) {
        const int x = columnX(cell.column);
        const int y = rowY(row.track);
        const std::string title = escapeXml(titleOf(row, cell));
        if (cell.runs.size() <= 1) {
            const std::string cls =
                !cell.runs.empty() && coloured(cell.runs.front()) ? colourClass(cell.runs.front()) : uncoloured(cell);
            out_ += "<rect" + attr("x", x) + attr("y", y) + attr("width", kCellWidth - 1) +
                    attr("height", kCellHeight - 1) + " class=\"" + cls + "\"><title>" + title + "</title></rect>";
        } else {
            // A cell of several runs: one stripe per run, the title on the group.
            out_ += "<g><title>" + title + "</title>";
            const std::size_t stripes = std::min<std::size_t>(cell.runs.size(), 4);
            const int stripe = (kCellHeight - 1) / static_cast<int>(stripes);
            for (std::size_t i = 0; i < stripes; ++i) {
                out_ += "<rect" + attr("x", x) + attr("y", y + static_cast<int>(i) * stripe) +
                        attr("width", kCellWidth - 1) + attr("height", stripe) + " class=\"" +
                        (coloured(cell.runs[i]) ? colourClass(cell.runs[i]) : uncoloured(cell)) + "\"/>";
            }
            out_ += "</g>";
        }
        // The marks of its first two states.
        std::string marks;
        for (std::size_t i = 0; i < cell.states.size() && i < 2; ++i) marks += cellStateInfo(cell.states[i]).mark;
        if (!marks.empty()) writeMark(x, y, marks);
        out_ += "\n";
    }

    void writeMark(int x, int y, const std::string& text) {
        out_ += "<text" + attr("x", x + kCellWidth / 2) + attr("y", y + kCellHeight - 4) + " class=\"m\">" + text +
                "</text>";
    }

    void writeUnread(const UnreadMark& mark) {
        const int x = columnX(mark.column);
        const int y = rowY(mark.row);
        out_ += "<rect" + attr("x", x) + attr("y", y) + attr("width", kCellWidth - 1) + attr("height", kCellHeight - 1) +
                " class=\"u\"><title>" + escapeXml(runName(mark.run) + ": first unread sector") + "</title></rect>";
        writeMark(x, y, "!");
        out_ += "\n";
    }

    void writeLegendEntry(const LegendEntry& entry) {
        std::string swatch;
        switch (entry.kind) {
            case LegendKind::Run:
                swatch = "<rect width=\"14\" height=\"10\" class=\"" + colourClass(entry.run) + "\"/>";
                break;
            case LegendKind::State: {
                const char* mark = cellStateInfo(entry.state).mark;
                swatch = "<rect width=\"14\" height=\"10\" class=\"" + stateClass(entry.state) + "\"/>";
                if (*mark != '\0') swatch += "<text x=\"7\" y=\"8\" class=\"m\">" + std::string(mark) + "</text>";
                break;
            }
            case LegendKind::Unread:
                swatch = "<rect width=\"14\" height=\"10\" class=\"u\"/><text x=\"7\" y=\"8\" class=\"m\">!</text>";
                break;
        }
        out_ += "<g transform=\"translate(" + std::to_string(entry.x) + "," + std::to_string(entry.y) + ")\">" + swatch +
                "<text x=\"18\" y=\"9\">" + escapeXml(legendLabel(model_, entry)) + "</text></g>\n";
    }

    const MapModel& model_;
    std::string out_;
};

}  // namespace

std::string renderMap(const ImageReport& image) {
    const std::optional<MapModel> model = buildMapModel(image);
    if (!model) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" "
               "height=\"30\" font-family=\"sans-serif\"><text x=\"4\" y=\"18\" font-size=\"11\">" +
               escapeXml(printable(image.name) + ": no disk") + "</text></svg>\n";
    }
    return SvgWriter(*model).write();
}

std::optional<std::string> renderFileMap(const ImageReport& image, std::size_t disk) {
    const std::optional<MapModel> model = buildFileMapModel(image, disk);
    if (!model) return std::nullopt;
    return SvgWriter(*model).write();
}

}  // namespace d88
