// The frame both SVG maps are drawn in, the disk map (and the file-system
// map) and the difference map alike: the document's head and title, the
// style rules both use, the heading, lines of notes above the columns, the
// column labels, each row's label "T.. C.. H..", its cells with their hover
// titles and marks, the notes right of the rows and the legend's entries.
// A map passes what is its own: its style rules, each cell's fills, title
// and marks, its notes and its legend entries; the grid places them by the
// sizes in MapModel.h. Text is escaped here; fills and marks are written as
// given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MapModel.h"

namespace d88 {

class SvgGrid {
public:
    // Opens a document of size.width by size.height: its head, title, the
    // style block (the rules of text and labels, then styles), the heading
    // and the notes, one a line, which move the columns and rows down.
    SvgGrid(const MapSize& size, const std::string& title, const std::string& styles, const std::string& heading,
            const std::vector<std::string>& notes);

    // A column's number and repeat above it, or an ellipsis (U+2026) above
    // the shared column, titled with the keys it holds when listShared.
    void columnLabels(const std::vector<MapColumn>& columns, bool listShared);
    void rowLabel(int track);
    // One box over the row's columns, for a track with no cells of its own.
    void wholeRow(int track, const std::string& fill, const std::string& title);
    // A cell in its fill, with its title and its marks (empty for none).
    void cell(int track, int column, const std::string& fill, const std::string& title, const std::string& marks);
    // A cell of several fills: a stripe of each of the first kMaxStripes.
    void stripedCell(int track, int column, const std::vector<std::string>& fills, const std::string& title,
                     const std::string& marks);
    // A frame round each span of a row's cells, in the style class given.
    void outlines(int track, const std::vector<MapOutline>& spans, const std::string& style);
    // A line right of the row.
    void rowNote(int track, const std::string& text);
    // A swatch in fill with its mark on it (none: no text on it at all),
    // and its label, at x, y.
    void legendEntry(int x, int y, const std::string& fill, const std::optional<std::string>& mark,
                     const std::string& label);
    // Closes the document and hands it over.
    std::string finish();

    static constexpr std::size_t kMaxStripes = 4;

private:
    int rowTop(int track) const;
    void endCell(int x, int y, const std::string& marks);

    MapSize size_;
    int notesHeight_;  // how far the notes move the columns and rows down
    std::string out_;
};

// A document of one line of text, for a map with nothing to draw.
std::string svgMessage(int width, const std::string& text);

}  // namespace d88
