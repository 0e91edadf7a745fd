/*
 * Draws the first disk of an ImageReport as an SVG grid, with a row per track, a column per sector
 * number, and cells coloured by the cuts that read them. renderMap answers an image without disks
 * itself and otherwise hands over to a MapWriter, which fixes the columns and cut colours on
 * construction and then renders once. Drawing a row records the states shown and the cells of the
 * cuts; the outlines, the legend and the total height are built from those records. Rows, unread
 * marks and legend must therefore be made in that order.
 */
#include "DiskMap.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "Printable.h"

namespace d88 {
namespace {

// The grid's pitch, not the drawn size: rectangles are one pixel smaller both ways, 23 by 14,
// which leaves a gap between neighbours.
constexpr int kCellWidth = 24;
constexpr int kCellHeight = 15;
constexpr int kLabelWidth = 84;  // "T 163 C81 H1" on the left of each row
constexpr int kTop = 34;         // title line and the column labels
constexpr int kNoteWidth = 190;  // the cuts that start in a row, on its right

// Okabe-Ito colours, told apart with the common forms of colour-blindness;
// vermillion is kept for the first unread sector of a cut.
const char* const kCutColours[] = {"#E69F00", "#56B4E9", "#009E73", "#F0E442", "#0072B2", "#CC79A7"};
constexpr const char* kUnreadColour = "#D55E00";

// The states a cell can be in besides its cuts, each with a mark of its own
// so that none rests on colour alone.
enum State { kMissing, kShort, kOtherSize, kRepeated, kOtherId, kDeleted, kStatus, kStateCount };
// Indexed by State, as is kStateName, so the enum and both arrays must keep the same order. The
// first mark takes two bytes, the others one; renderCell relies on that when it shortens marks.
const char* const kStateMark[] = {"\xC3\x97", "S", "N", "R", "I", "D", "E"};  // the first is U+00D7
const char* const kStateName[] = {"missing",         "short data",       "other size code", "repeated ID",
                                  "ID other than the track's C/H", "deleted data", "non-zero status"};

// Works byte by byte in one pass, so an ampersand it has written is not escaped again, and the
// bytes of a UTF-8 sequence pass through unchanged. The apostrophe is left alone, which suits text
// content and the double-quoted attributes used here.
std::string escapeXml(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += ch;
        }
    }
    return out;
}

// The cast matches the unsigned argument that %llX expects. The longest result, 0x and 16 digits
// with the terminator, is 19 bytes and fits the buffer.
std::string hex(std::int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The leading space lets calls be chained straight after an element's name or another attribute.
std::string attr(const char* name, int value) { return std::string(" ") + name + "=\"" + std::to_string(value) + "\""; }

// A column: a sector number and which of the sectors with that number in a
// track it stands for (0 for the first, 1 for a repeat, ...).
using Column = std::pair<int, int>;

// columnIndex is the inverse of columns: columnIndex[columns[i]] is i. Drawing code looks
// positions up there, so a column added to one must be added to the other.
struct Layout {
    std::vector<Column> columns;
    std::map<Column, int> columnIndex;
    int rows = 0;  // tracks 0 to rows - 1
};

// The standard sector numbers first, in order, so that runs stay in one
// piece; then every other number and repeat found, in order.
Layout layOut(const ImageReport& image) {
    // Needs at least one disk, because front() of an empty vector is undefined; renderMap checks
    // this before a MapWriter is made.
    Layout layout;
    for (int r = kStandardLayout.firstSector; r <= kStandardLayout.lastSector; ++r) layout.columns.push_back({r, 0});
    // A set, so that a number found on many tracks gives one column and the extras come out sorted
    // by number, then by repeat.
    std::set<Column> extra;
    for (const TrackReport& track : image.disks.front().tracks) {
        layout.rows = std::max(layout.rows, track.index + 1);
        for (const SectorReport& s : track.sectors) {
            const Column column{s.entry.r, s.repeat};
            // A repeat of a standard number is an extra too: if 3 is standard, the second sector 3
            // of a track is {3, 1} and gets a column labelled 3+1 after the standard ones.
            const bool standard = column.second == 0 && isStandardSector(column.first);
            if (!standard) extra.insert(column);
        }
    }
    for (const CutResult& cut : image.cuts) {
        const SectorAddress& at = cut.firstUnread;
        // A cut may stop on a track the image lacks, beyond the last one present. The grid grows
        // to hold its mark: with tracks up to 9 and an unread sector on track 12 there are 13
        // rows. The range check keeps an out-of-range address from stretching the map.
        if (cut.status != CutStatus::Whole && at.track >= 0 && at.track < static_cast<int>(kTrackCount)) {
            layout.rows = std::max(layout.rows, at.track + 1);
        }
    }
    layout.columns.insert(layout.columns.end(), extra.begin(), extra.end());
    for (std::size_t i = 0; i < layout.columns.size(); ++i) layout.columnIndex[layout.columns[i]] = static_cast<int>(i);
    return layout;
}

// Left edge of a column and, below, top edge of a row: column 2 starts at 84 + 2 * 24 = 132, row 5
// at 34 + 5 * 15 = 109.
int columnX(int column) { return kLabelWidth + column * kCellWidth; }
int rowY(int row) { return kTop + row * kCellHeight; }

// Holds a reference to the report, which must outlive it. The records that rendering leaves in the
// members are added to and not cleared, so one object serves for one render().
class MapWriter {
public:
    explicit MapWriter(const ImageReport& image)
        : image_(image), layout_(layOut(image)), colours_(chooseColours(image)) {}

    std::string render() {
        const DiskReport& disk = image_.disks.front();
        const int gridRight = columnX(static_cast<int>(layout_.columns.size()));
        const int width = gridRight + kNoteWidth;
        std::string body;
        body += "<text x=\"4\" y=\"12\" class=\"h\">" +
                escapeXml("disk 0 of " + printable(image_.name) + ": " + std::to_string(disk.tracks.size()) + " tracks") +
                "</text>\n";
        for (std::size_t i = 0; i < layout_.columns.size(); ++i) {
            const Column& c = layout_.columns[i];
            const std::string label = std::to_string(c.first) + (c.second > 0 ? "+" + std::to_string(c.second) : "");
            body += "<text" + attr("x", columnX(static_cast<int>(i)) + kCellWidth / 2) + attr("y", kTop - 6) +
                    " class=\"m\">" + label + "</text>\n";
        }
        // Looked up by index because a track may be absent from the vector; a row without an entry
        // is passed on as null and drawn as absent.
        std::map<int, const TrackReport*> tracks;
        for (const TrackReport& track : disk.tracks) tracks[track.index] = &track;
        for (int row = 0; row < layout_.rows; ++row) {
            const auto found = tracks.find(row);
            body += renderRow(row, found == tracks.end() ? nullptr : found->second, gridRight);
        }
        // SVG paints in document order, so marks added after all the rows lie on top of cells and
        // outlines.
        body += renderUnread();
        const int legendTop = rowY(layout_.rows) + 12;
        const std::string legend = renderLegend(legendTop, width);
        // legendHeight_ is set by renderLegend, so the height is known only after that call. This
        // is why body and legend are built before the opening svg element that precedes them in
        // the output.
        const int height = legendTop + legendHeight_ + 8;
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\"" + attr("width", width) + attr("height", height) +
               " viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\" font-family=\"sans-serif\">\n"
               "<title>" + escapeXml("Disk map of " + printable(image_.name)) + "</title>\n" + style() + body + legend + "</svg>\n";
    }

private:
    std::string style() const {
        std::string css = "<style>text{font-size:9px;fill:#000}.h{font-size:11px;font-weight:bold}"
                          ".m{text-anchor:middle}.l{text-anchor:end}"
                          ".s{fill:#DDDDDD;stroke:#FFFFFF}.x{fill:#FFFFFF;stroke:#666666;stroke-dasharray:2 2}"
                          ".a{fill:#F4F4F4;stroke:#BBBBBB;stroke-dasharray:4 2}"
                          ".o{fill:none;stroke:#000000;stroke-width:1.5}"
                          ".u{fill:none;stroke:" + std::string(kUnreadColour) + ";stroke-width:3}";
        // One class per palette entry, k0 upwards, matching the index that colourOf returns.
        for (std::size_t i = 0; i < std::size(kCutColours); ++i) {
            css += ".k" + std::to_string(i) + "{fill:" + kCutColours[i] + ";stroke:#FFFFFF}";
        }
        return css + "</style>\n";
    }

    int colourOf(int cut) const { return colours_[static_cast<std::size_t>(cut)]; }

    // Gives each cut the first colour that no earlier cut on the same or a
    // neighbouring track has, so that runs side by side tell apart.
    static std::vector<int> chooseColours(const ImageReport& image) {
        const int palette = static_cast<int>(std::size(kCutColours));
        // The tracks each cut reads, by cut index. A cut without sectors has an empty set, clashes
        // with nothing and gets colour 0.
        std::vector<std::set<int>> tracks(image.cuts.size());
        for (std::size_t i = 0; i < image.cuts.size(); ++i) {
            for (const UsedSector& used : image.cuts[i].sectors) tracks[i].insert(used.address.track);
        }
        std::vector<int> colours(image.cuts.size());
        for (std::size_t i = 0; i < image.cuts.size(); ++i) {
            std::vector<bool> taken(static_cast<std::size_t>(palette));
            // Only earlier cuts count, since later ones have no colour yet. If cut 0 reads tracks
            // 1 and 2, cut 1 on track 3 finds track 2 next to it and takes colour 1; cut 2 on
            // track 5 finds neither 4, 5 nor 6 in use and takes colour 0 again.
            for (std::size_t j = 0; j < i; ++j) {
                for (int t : tracks[i]) {
                    if (tracks[j].count(t - 1) + tracks[j].count(t) + tracks[j].count(t + 1) > 0) {
                        taken[static_cast<std::size_t>(colours[j])] = true;
                    }
                }
            }
            const auto free = std::find(taken.begin(), taken.end(), false);
            // With all six colours taken a clash can't be avoided, and the cut's own index picks
            // one: cut 7 gets 7 % 6 = 1.
            colours[i] = free != taken.end() ? static_cast<int>(free - taken.begin()) : static_cast<int>(i) % palette;
        }
        return colours;
    }

    // Draws the label, then the cells, then the outlines over them. Cylinder and head in the label
    // are worked out from the row alone, two tracks to a cylinder, and not from the sector IDs:
    // row 163 is C81 H1.
    std::string renderRow(int row, const TrackReport* track, int gridRight) {
        const int y = rowY(row);
        std::string out = "<text" + attr("x", kLabelWidth - 4) + attr("y", y + kCellHeight - 4) + " class=\"l\">T" +
                          std::to_string(row) + " C" + std::to_string(row / 2) + " H" + std::to_string(row % 2) +
                          "</text>\n";
        // One bar across the whole grid replaces the cells. Returning here means that the track's
        // sectors, if it has any, add nothing to the states or to the cuts' cells.
        if (track == nullptr || track->pastDiskSize) {
            const std::string why = track == nullptr ? "track absent" : "entry past the disk size: read as absent";
            return out + "<rect" + attr("x", kLabelWidth) + attr("y", y) + attr("width", gridRight - kLabelWidth) +
                   attr("height", kCellHeight - 1) + " class=\"a\"><title>track " + std::to_string(row) + ": " + why +
                   "</title></rect>\n";
        }
        std::vector<std::string> starting;
        for (const SectorReport& s : track->sectors) {
            // at() throws when there is no such column. layOut went through the same sectors of
            // the same disk, so a column for each was made there.
            const int column = layout_.columnIndex.at({s.entry.r, s.repeat});
            out += renderCell(*track, s, columnX(column), y);
        }
        // Missing sectors are looked up as first occurrences, so the numbers listed must be ones
        // that layOut gave a column; any other would throw here.
        for (int r : track->missing) {
            const int x = columnX(layout_.columnIndex.at({r, 0}));
            out += "<rect" + attr("x", x) + attr("y", y) + attr("width", kCellWidth - 1) +
                   attr("height", kCellHeight - 1) + " class=\"x\"><title>track " + std::to_string(row) + ": sector " +
                   std::to_string(r) + " missing</title></rect>" + mark(x, y, kStateMark[kMissing]) + "\n";
            states_.insert(kMissing);
        }
        // Has to follow the cells, which record for this row what the outlines are drawn from; it
        // also fills in the names printed to the right of the grid.
        out += renderOutlines(row, y, starting);
        if (!starting.empty()) {
            std::string names;
            for (const std::string& name : starting) names += (names.empty() ? "" : " ") + name;
            out += "<text" + attr("x", gridRight + 6) + attr("y", y + kCellHeight - 4) + ">" + names + "</text>\n";
        }
        return out;
    }

    // Besides returning the cell's markup, records its states for the legend and its position
    // under every cut that reads it, for renderOutlines.
    std::string renderCell(const TrackReport& track, const SectorReport& s, int x, int y) {
        const SectorEntry& e = s.entry;
        std::vector<int> states;
        if (s.shortData) states.push_back(kShort);
        if (s.otherSizeCode) states.push_back(kOtherSize);
        if (s.repeated()) states.push_back(kRepeated);
        if (s.otherId) states.push_back(kOtherId);
        if (e.deleted != 0) states.push_back(kDeleted);
        if (e.status != 0) states.push_back(kStatus);
        std::string title = "track " + std::to_string(track.index) + ": C/H/R/N " + std::to_string(e.c) + "/" +
                            std::to_string(e.h) + "/" + std::to_string(e.r) + "/" + std::to_string(e.n) + ", " +
                            std::to_string(e.dataSize) + " bytes at " + hex(e.dataOffset) + ", ";
        std::string stateText, marks;
        for (int state : states) {
            stateText += (stateText.empty() ? "" : ", ") + std::string(kStateName[state]);
            marks += kStateMark[state];
            states_.insert(state);
        }
        title += stateText.empty() ? "ok" : stateText;
        std::string cuts;
        for (int c : s.cuts) cuts += (cuts.empty() ? "" : ", ") + std::string(image_.cuts[static_cast<std::size_t>(c)].cut.name);
        title += "; " + (cuts.empty() ? std::string("no cut") : cuts);

        std::string out;
        if (s.cuts.size() <= 1) {
            const std::string cls = s.cuts.empty() ? "s" : "k" + std::to_string(colourOf(s.cuts.front()));
            out += "<rect" + attr("x", x) + attr("y", y) + attr("width", kCellWidth - 1) +
                   attr("height", kCellHeight - 1) + " class=\"" + cls + "\"><title>" + escapeXml(title) +
                   "</title></rect>";
        } else {
            // A sector several cuts read: one stripe per cut, the title on the group.
            out += "<g><title>" + escapeXml(title) + "</title>";
            // Integer division of 14 pixels: two cuts get 7 each, three get 4 and four get 3, so
            // the stripes may stop short of the cell's bottom. From the fifth cut on there is no
            // stripe, but the title still names them all.
            const int stripe = (kCellHeight - 1) / static_cast<int>(std::min<std::size_t>(s.cuts.size(), 4));
            for (std::size_t i = 0; i < s.cuts.size() && i < 4; ++i) {
                out += "<rect" + attr("x", x) + attr("y", y + static_cast<int>(i) * stripe) +
                       attr("width", kCellWidth - 1) + attr("height", stripe) + " class=\"k" +
                       std::to_string(colourOf(s.cuts[i])) + "\"/>";
            }
            out += "</g>";
        }
        // There is room for two marks; the title gives the full list of states. Cutting by bytes
        // can't split a character, because the one two-byte mark belongs to missing sectors, which
        // are not drawn here.
        if (!marks.empty()) out += mark(x, y, marks.substr(0, 2));
        for (int c : s.cuts) cells_[c].push_back({track.index, x});
        return out + "\n";
    }

    static std::string mark(int x, int y, const std::string& text) {
        return "<text" + attr("x", x + kCellWidth / 2) + attr("y", y + kCellHeight - 4) + " class=\"m\">" + text +
               "</text>";
    }

    // Each cut's cells in this row, outlined span by span; names the cuts
    // whose run starts here.
    std::string renderOutlines(int row, int y, std::vector<std::string>& starting) {
        std::string out;
        for (auto& [cut, cells] : cells_) {
            std::vector<int> xs;
            for (const auto& [track, x] : cells) {
                if (track == row) xs.push_back(x);
            }
            if (xs.empty()) continue;
            // Rows are drawn from 0 down and cells are appended as they are drawn, so the front
            // cell lies on the lowest track where the cut has a cell. The name thus appears once,
            // on that row.
            if (cells.front().first == row) starting.push_back(image_.cuts[static_cast<std::size_t>(cut)].cut.name);
            // Cells arrive in the order the track report lists its sectors, which need not be
            // column order; the span search below needs ascending positions.
            std::sort(xs.begin(), xs.end());
            // Joins cells exactly one pitch apart. For positions 84, 108 and 156 the first span
            // covers 84 and 108, with width 108 - 84 + 23 = 47, and 156 gets an outline of its
            // own, 23 wide.
            for (std::size_t i = 0; i < xs.size();) {
                std::size_t j = i;
                while (j + 1 < xs.size() && xs[j + 1] == xs[j] + kCellWidth) ++j;
                out += "<rect" + attr("x", xs[i]) + attr("y", y) + attr("width", xs[j] - xs[i] + kCellWidth - 1) +
                       attr("height", kCellHeight - 1) + " class=\"o\"/>";
                i = j + 1;
            }
        }
        return out.empty() ? out : out + "\n";
    }

    // The first sector each incomplete cut could not read.
    std::string renderUnread() {
        std::string out;
        for (const CutResult& cut : image_.cuts) {
            if (cut.status == CutStatus::Whole) continue;
            const SectorAddress& at = cut.firstUnread;
            // The mark goes in the column of the number's first occurrence. An address whose
            // number has no column, or whose track lies outside the rows, is passed over, and its
            // cut gets no mark.
            const auto column = layout_.columnIndex.find({at.r, 0});
            if (column == layout_.columnIndex.end() || at.track < 0 || at.track >= layout_.rows) continue;
            const int x = columnX(column->second);
            const int y = rowY(at.track);
            out += "<rect" + attr("x", x) + attr("y", y) + attr("width", kCellWidth - 1) +
                   attr("height", kCellHeight - 1) + " class=\"u\"><title>" +
                   escapeXml(std::string(cut.cut.name) + ": first unread sector") + "</title></rect>" +
                   mark(x, y, "!") + "\n";
            // Set only once a mark has been drawn, so that the legend doesn't explain a sign the
            // map lacks.
            unread_ = true;
        }
        return out;
    }

    std::string renderLegend(int top, int width) {
        std::vector<std::pair<std::string, std::string>> entries;  // swatch, text
        for (std::size_t i = 0; i < image_.cuts.size(); ++i) {
            // Cuts that were not written are left out, but i still counts them, so the colour
            // looked up for the others stays the one used in the grid.
            if (image_.cuts[i].status == CutStatus::NotWritten) continue;
            entries.push_back({"<rect width=\"14\" height=\"10\" class=\"k" + std::to_string(colourOf(static_cast<int>(i))) +
                                   "\"/>",
                               image_.cuts[i].cut.name});
        }
        for (int state = 0; state < kStateCount; ++state) {
            // Only states met while drawing get an entry, so the rows must have been rendered
            // before.
            if (states_.count(state) == 0) continue;
            entries.push_back({"<rect width=\"14\" height=\"10\" class=\"" + std::string(state == kMissing ? "x" : "s") +
                                   "\"/><text x=\"7\" y=\"8\" class=\"m\">" + kStateMark[state] + "</text>",
                               kStateName[state]});
        }
        if (unread_) {
            entries.push_back({"<rect width=\"14\" height=\"10\" class=\"u\"/><text x=\"7\" y=\"8\" class=\"m\">!</text>",
                               "first sector a cut could not read"});
        }
        constexpr int kEntryWidth = 150;
        // At least one, since perLine is a divisor below. A map 658 wide fits (658 - 8) / 150 = 4
        // entries on a line.
        const int perLine = std::max(1, (width - 8) / kEntryWidth);
        std::string out;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const int x = 8 + static_cast<int>(i % static_cast<std::size_t>(perLine)) * kEntryWidth;
            const int y = top + static_cast<int>(i / static_cast<std::size_t>(perLine)) * 16;
            out += "<g transform=\"translate(" + std::to_string(x) + "," + std::to_string(y) + ")\">" +
                   entries[i].first + "<text x=\"18\" y=\"9\">" + escapeXml(entries[i].second) + "</text></g>\n";
        }
        // Rounds up: 7 entries at 4 per line make (7 + 3) / 4 = 2 lines, 32 pixels. No entries
        // make no lines.
        const int lines = static_cast<int>((entries.size() + static_cast<std::size_t>(perLine) - 1) /
                                           static_cast<std::size_t>(perLine));
        legendHeight_ = lines * 16;
        return out;
    }

    const ImageReport& image_;
    Layout layout_;
    std::vector<int> colours_;  // palette index of each cut
    // Grows while the rows are drawn. Being ordered by cut index, it also fixes the order in which
    // outlines are painted and names listed within a row.
    std::map<int, std::vector<std::pair<int, int>>> cells_;  // cut index: (track, x) of its cells in run order
    std::set<int> states_;
    bool unread_ = false;
    int legendHeight_ = 0;
};

}  // namespace

// Only the first disk is drawn, whatever else the image holds. An image without disks gets a small
// picture with a message, since the layout and the renderer both take disks.front(); with no style
// block there, the text carries its own font size.
std::string renderMap(const ImageReport& image) {
    if (image.disks.empty()) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" "
               "height=\"30\" font-family=\"sans-serif\"><text x=\"4\" y=\"18\" font-size=\"11\">" +
               escapeXml(printable(image.name) + ": no disk") + "</text></svg>\n";
    }
    return MapWriter(image).render();
}

}  // namespace d88
