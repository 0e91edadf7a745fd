/*
 * Builds an SVG document piece by piece in one string, out_. The constructor writes the head,
 * styles, heading and notes, the drawing calls append elements placed by track and column number,
 * and finish closes the root element and gives the string away, so it has to come last. SVG paints
 * in document order, so later elements lie on top: marks follow their cell, and frames show over
 * cells only when drawn after them.
 */
#include "SvgGrid.h"

#include <algorithm>

#include "StandardLayout.h"
#include "XmlText.h"

namespace d88 {
namespace {

// Number 5 with repeat 0 reads 5; with repeat 2 it reads 5+2.
std::string keyLabel(const SectorKey& key) {
    return std::to_string(key.r) + (key.repeat > 0 ? "+" + std::to_string(key.repeat) : "");
}

// The keys of the shared column, with every run of three or more in which
// each key follows the last (the next repeat of a number, or the next number
// with no repeat) written as its first and last.
std::string listKeys(const std::vector<SectorKey>& keys) {
    // A repeat breaks the step to the next number: the keys 1, 1+1, 1+2, 2 are written as "1 to
    // 1+2, 2", because 1+2 has a repeat and so 2 does not follow it.
    auto follows = [](const SectorKey& a, const SectorKey& b) {
        return (b.r == a.r && b.repeat == a.repeat + 1) || (b.r == a.r + 1 && a.repeat == 0 && b.repeat == 0);
    };
    std::string out;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        while (j + 1 < keys.size() && follows(keys[j], keys[j + 1])) ++j;
        if (!out.empty()) out += ", ";
        // For a pair such as 7, 8 only the 7 is written and i moves by one; the 8 then gets a pass
        // of its own, giving "7, 8".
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

// A cell's box at x, y, of the given height, and what follows its attributes.
std::string box(int x, int y, int height, const std::string& fill) {
    // The tag is left open: cell puts a title inside it, stripedCell closes it at once. The width
    // is one unit less than the column's, which leaves a gap between neighbours.
    return "<rect" + attr("x", x) + attr("y", y) + attr("width", kCellWidth - 1) + attr("height", height) + " class=\"" +
           fill + "\"";
}

}  // namespace

SvgGrid::SvgGrid(const MapSize& size, const std::string& title, const std::string& styles, const std::string& heading,
                 const std::vector<std::string>& notes)
    : size_(size), notesHeight_(static_cast<int>(notes.size()) * kNoteLineHeight) {
    // styles goes in unescaped after the common rules, so a rule of equal weight in it wins over
    // them. size.height is used unchanged, so it must already include room for the notes.
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"" +
           attr("width", size.width) + attr("height", size.height) + " viewBox=\"0 0 " + std::to_string(size.width) +
           " " + std::to_string(size.height) + "\" font-family=\"sans-serif\">\n<title>" + escapeXml(title) +
           "</title>\n<style>text{font-size:9px;fill:#000}.h{font-size:11px;font-weight:bold}"
           ".m{text-anchor:middle}.l{text-anchor:end}" +
           styles + "</style>\n<text x=\"4\" y=\"12\" class=\"h\">" + escapeXml(heading) + "</text>\n";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        out_ += "<text x=\"4\"" + attr("y", kTop + static_cast<int>(i) * kNoteLineHeight - 2) + ">" +
                escapeXml(notes[i]) + "</text>\n";
    }
}

// The shift for the notes is added here for everything placed by row; columnLabels, which has no
// row, adds it itself, and legendEntry takes its y as given.
int SvgGrid::rowTop(int track) const { return rowY(track) + notesHeight_; }

void SvgGrid::columnLabels(const std::vector<MapColumn>& columns, bool listShared) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const MapColumn& column = columns[i];
        out_ += "<text" + attr("x", columnX(static_cast<int>(i)) + kCellWidth / 2) + attr("y", kTop + notesHeight_ - 6) +
                " class=\"m\">";
        if (!column.shared) {
            // A column that is not shared must hold at least one key, since front() on an empty
            // vector is undefined.
            out_ += keyLabel(column.keys.front());
        } else {
            out_ += "\xE2\x80\xA6";
            if (listShared) out_ += "<title>sectors sharing this column: " + listKeys(column.keys) + "</title>";
        }
        out_ += "</text>\n";
    }
}

void SvgGrid::rowLabel(int track) {
    out_ += "<text" + attr("x", kLabelWidth - 4) + attr("y", rowTop(track) + kCellHeight - 4) + " class=\"l\">T" +
            std::to_string(track) + " C" + std::to_string(cylinderOf(track)) + " H" + std::to_string(headOf(track)) +
            "</text>\n";
}

void SvgGrid::wholeRow(int track, const std::string& fill, const std::string& title) {
    out_ += "<rect" + attr("x", kLabelWidth) + attr("y", rowTop(track)) + attr("width", size_.gridRight - kLabelWidth) +
            attr("height", kCellHeight - 1) + " class=\"" + fill + "\"><title>" + escapeXml(title) + "</title></rect>\n";
}

void SvgGrid::cell(int track, int column, const std::string& fill, const std::string& title, const std::string& marks) {
    const int x = columnX(column);
    const int y = rowTop(track);
    out_ += box(x, y, kCellHeight - 1, fill) + "><title>" + escapeXml(title) + "</title></rect>";
    endCell(x, y, marks);
}

void SvgGrid::stripedCell(int track, int column, const std::vector<std::string>& fills, const std::string& title,
                          const std::string& marks) {
    const int x = columnX(column);
    const int y = rowTop(track);
    // The title on the group, so that it shows over every stripe.
    out_ += "<g><title>" + escapeXml(title) + "</title>";
    // At least 1, so that empty fills do not cause a division by zero below; the loop's second
    // test then draws no stripe for them.
    const std::size_t stripes = std::clamp<std::size_t>(fills.size(), 1, kMaxStripes);
    // Whole units only, with the remainder left bare at the foot: a box 13 high with three fills
    // would get stripes of 4 at offsets 0, 4 and 8, and one unit uncovered.
    const int stripe = (kCellHeight - 1) / static_cast<int>(stripes);
    for (std::size_t i = 0; i < stripes && i < fills.size(); ++i) {
        out_ += box(x, y + static_cast<int>(i) * stripe, stripe, fills[i]) + "/>";
    }
    out_ += "</g>";
    endCell(x, y, marks);
}

void SvgGrid::endCell(int x, int y, const std::string& marks) {
    if (!marks.empty()) {
        out_ += "<text" + attr("x", x + kCellWidth / 2) + attr("y", y + kCellHeight - 4) + " class=\"m\">" + marks +
                "</text>";
    }
    out_ += "\n";
}

void SvgGrid::outlines(int track, const std::vector<MapOutline>& spans, const std::string& style) {
    if (spans.empty()) return;
    for (const MapOutline& o : spans) {
        // lastColumn belongs to the span: columns 2 to 4 make three cells, less the one-unit gap.
        out_ += "<rect" + attr("x", columnX(o.firstColumn)) + attr("y", rowTop(track)) +
                attr("width", (o.lastColumn - o.firstColumn + 1) * kCellWidth - 1) + attr("height", kCellHeight - 1) +
                " class=\"" + style + "\"/>";
    }
    out_ += "\n";
}

void SvgGrid::rowNote(int track, const std::string& text) {
    out_ += "<text" + attr("x", size_.gridRight + 6) + attr("y", rowTop(track) + kCellHeight - 4) + ">" + escapeXml(text) +
            "</text>\n";
}

void SvgGrid::legendEntry(int x, int y, const std::string& fill, const std::optional<std::string>& mark,
                          const std::string& label) {
    out_ += "<g transform=\"translate(" + std::to_string(x) + "," + std::to_string(y) +
            ")\"><rect width=\"14\" height=\"10\" class=\"" + fill + "\"/>";
    if (mark) out_ += "<text x=\"7\" y=\"8\" class=\"m\">" + *mark + "</text>";
    out_ += "<text x=\"18\" y=\"9\">" + escapeXml(label) + "</text></g>\n";
}

std::string SvgGrid::finish() {
    out_ += "</svg>\n";
    // A plain return would copy a member, so it is moved; out_ is unspecified afterwards.
    return std::move(out_);
}

std::string svgMessage(int width, const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"" + attr("width", width) +
           " height=\"30\" font-family=\"sans-serif\"><text x=\"4\" y=\"18\" font-size=\"11\">" + escapeXml(text) +
           "</text></svg>\n";
}

}  // namespace d88
