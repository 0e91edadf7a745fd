/*
 * Turns one disk of an image report into a compact JSON map by joining two models of the same
 * disk, one whose runs are cuts and one whose runs are files. renderMapJson builds a
 * MapJsonWriter, whose constructor makes both models, and placeFiles then carries the files and
 * areas over to the cells of the cut model by track and sector index. Writing follows the field
 * order of the document and refers to runs, files and columns by number, so arrays and indices
 * must stay in step. The file_unread array has to be written before the legend, which reports
 * whether it marked anything.
 */
#include "MapJson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "FileMapModel.h"
#include "MapColumnsJson.h"
#include "MapWords.h"
#include "MapModel.h"
#include "ReportWords.h"

namespace d88 {
namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// A negative index would wrap to a huge value, so callers rule it out first, as writeFileUnread
// does with mark.index >= 0.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

// The disk map's states, Missing to Status in the table's order, by code.
constexpr CellState kFirstDiskState = CellState::Missing;
constexpr CellState kLastDiskState = CellState::Status;

// A state outside the disk map's range gives an empty string rather than a code, matching
// stateMask, which leaves such states out.
const char* stateCode(CellState state) {
    return state >= kFirstDiskState && state <= kLastDiskState ? cellStateInfo(state).code : "";
}

// Each state sets the bit of its distance from kFirstDiskState, so Missing is bit 0, and Missing
// with the state two places after it gives 1 | 4 = 5. The states array in write runs over the same
// range in the same order, which is what lets a reader decode the mask. A repeated state changes
// nothing.
unsigned stateMask(const std::vector<CellState>& states) {
    unsigned mask = 0;
    for (CellState state : states) {
        if (state >= kFirstDiskState && state <= kLastDiskState) {
            mask |= 1u << static_cast<unsigned>(static_cast<int>(state) - static_cast<int>(kFirstDiskState));
        }
    }
    return mask;
}

// The system areas a file-system map's state names, in the order of the
// document's areas; the first a sector has is its area.
constexpr CellState kAreas[] = {CellState::Boot,     CellState::Fat,  CellState::Directory, CellState::Id,
                                CellState::Reserved, CellState::Free, CellState::Unowned};
// The order of kAreas decides, not the order of the sector's states: a sector holding both Free
// and Directory gets the directory code, whichever comes first in its list. With none of these
// states the result is null, which is written as JSON null.
const char* areaOf(const std::vector<CellState>& states) {
    for (CellState area : kAreas) {
        if (std::find(states.begin(), states.end(), area) != states.end()) return cellStateInfo(area).code;
    }
    return nullptr;
}

// What the file-system map says of a sector of the disk map: the files
// whose sectors it holds and its area.
struct FileRole {
    // Run numbers of the file map, which are also positions in the document's files array.
    std::vector<int> files;
    const char* area = nullptr;
};

// The files set on the disk map's cells: each sector's and each cell's, and
// each file's cells outlined row by row as the map outlines runs.
struct FileRows {
    std::map<std::pair<int, int>, FileRole> roles;  // by track and place in its file order
    // Filled in step with the rows and cells of the cut model, so writeRow can index both with the
    // same numbers.
    std::vector<std::vector<std::vector<int>>> cellFiles;  // by row and cell
    std::vector<std::vector<MapOutline>> outlines;  // by row
    std::vector<std::vector<int>> starting;         // by row
};

// Appends only values not yet present and keeps first-seen order, so a file with several sectors
// in one cell is listed there once.
void addOnce(std::vector<int>& to, const std::vector<int>& from) {
    for (int v : from) {
        if (std::find(to.begin(), to.end(), v) == to.end()) to.push_back(v);
    }
}

// Works in two passes: the first notes files and area for each sector of the file map, the second
// walks the cut model and gathers those notes per cell. The two models may lay out their columns
// differently, so sectors are matched by track and index and never by column. With files null, the
// roles stay empty and each row still gets its empty lists.
FileRows placeFiles(const MapModel& cuts, const MapModel* files, int fileCount) {
    FileRows out;
    if (files != nullptr) {
        for (const MapRow& row : files->rows) {
            for (const MapCell& cell : row.cells) {
                for (const MapSector& s : cell.sectors) {
                    FileRole role;
                    for (int run : s.runs) {
                        // A run numbered fileCount or above has no entry in the files array, so it
                        // is dropped to keep every written index valid.
                        if (run < fileCount) role.files.push_back(run);
                    }
                    role.area = areaOf(s.states);
                    out.roles[{row.track, s.entry.index}] = std::move(role);
                }
            }
        }
    }
    // Kept across all rows, so a file counts as starting only in the first row where one of its
    // cells appears.
    std::set<int> started;
    for (const MapRow& row : cuts.rows) {
        // One entry is added to each list for every row, whatever its kind; skipping a row would
        // shift the indices that writeRow relies on.
        std::vector<std::vector<int>>& cells = out.cellFiles.emplace_back();
        std::vector<MapOutline>& outlines = out.outlines.emplace_back();
        std::vector<int>& starting = out.starting.emplace_back();
        std::map<int, std::set<int>> columns;  // file: the columns of its cells
        for (const MapCell& cell : row.cells) {
            std::vector<int>& held = cells.emplace_back();
            for (const MapSector& s : cell.sectors) {
                const auto role = out.roles.find({row.track, s.entry.index});
                if (role != out.roles.end()) addOnce(held, role->second.files);
            }
            for (int file : held) columns[file].insert(cell.column);
        }
        for (const auto& [file, taken] : columns) {
            if (started.insert(file).second) starting.push_back(file);
            // Joins neighbouring columns into one outline: columns 2, 3, 4 and 7 give 2 to 4 and
            // then 7 to 7. A column where the file holds no sector therefore splits its outline.
            for (auto i = taken.begin(); i != taken.end();) {
                auto last = i;
                for (auto next = std::next(i); next != taken.end() && *next == *last + 1; ++next) last = next;
                outlines.push_back({file, *i, *last});
                i = std::next(last);
            }
        }
    }
    return out;
}

// Holds references to the writer and the image report, so both must outlive it. The members are
// initialised in declaration order, and fileCount_ must be set before placeFiles uses it.
class MapJsonWriter {
public:
    // The cut model is dereferenced without a check, so the disk index must be one for which
    // buildMapModel gives a model.
    MapJsonWriter(JsonWriter& out, const ImageReport& image, int disk)
        : out_(out), image_(image), disk_(image.disks[at(disk)]), cuts_(*buildMapModel(image, disk)),
          files_(buildFileMapModel(image, at(disk))) {
        if (files_) fileCount_ = static_cast<int>(disk_.fileSystem->files.size());
        rows_ = placeFiles(cuts_, files_ ? &*files_ : nullptr, fileCount_);
        // Each key of a column maps to that column's position, so the several keys of a shared
        // column all lead to the same number.
        for (std::size_t i = 0; i < cuts_.columns.size(); ++i) {
            for (const SectorKey& k : cuts_.columns[i].keys) columnOf_[k] = static_cast<int>(i);
        }
    }

    void write() {
        out_.StartObject();
        field("disk", disk_.index);
        field("listed_tracks", static_cast<int>(disk_.tracks.size()));
        key("palette");
        out_.StartArray();
        for (const char* colour : kCutColours) out_.String(colour);
        out_.EndArray();
        field("unread_colour", kUnreadColour);
        key("states");
        out_.StartArray();
        // The position in this array is the bit number in stateMask; both must change together.
        for (int i = static_cast<int>(kFirstDiskState); i <= static_cast<int>(kLastDiskState); ++i) {
            const CellStateInfo& info = cellStateInfo(static_cast<CellState>(i));
            out_.StartObject();
            field("code", stateCode(info.state));
            field("mark", info.mark);
            key("no_sector");
            out_.Bool(info.noSector);
            out_.EndObject();
        }
        out_.EndArray();
        writeMapColumns(out_, cuts_.columns);
        key("cuts");
        out_.StartArray();
        // Run i of the model is paired with cut i of the image, so the two lists must have the
        // same order and image_.cuts must be at least as long as the runs.
        for (std::size_t i = 0; i < cuts_.runs.size(); ++i) {
            run(cuts_.runs[i], image_.cuts[i].cut.name, cutStatusCode(image_.cuts[i].status));
        }
        out_.EndArray();
        key("file_system");
        if (files_) {
            out_.String(d88fs::formatCode(disk_.fileSystem->listing.format));
        } else {
            out_.Null();
        }
        key("files");
        out_.StartArray();
        // Only the first fileCount_ runs are written, the ones that stand for files; without a
        // file system the count is 0 and the array is empty.
        for (int i = 0; i < fileCount_; ++i) {
            const FileCut& file = disk_.fileSystem->files[at(i)];
            run(files_->runs[at(i)], file.path, file.whole() ? "whole" : "short");
        }
        out_.EndArray();
        key("areas");
        out_.StartArray();
        for (CellState area : kAreas) out_.String(cellStateInfo(area).code);
        out_.EndArray();
        key("rows");
        out_.StartArray();
        for (std::size_t i = 0; i < cuts_.rows.size(); ++i) writeRow(i);
        out_.EndArray();
        key("unread");
        out_.StartArray();
        for (const UnreadMark& mark : cuts_.unread) ints({mark.run, mark.row, mark.column, mark.index});
        out_.EndArray();
        // Sets fileUnread_, which writeLegend reads, so these two calls cannot be swapped.
        writeFileUnread();
        writeLegend();
        out_.EndObject();
    }

private:
    void key(const char* name) { out_.Key(name); }
    void field(const char* name, int value) {
        key(name);
        out_.Int(value);
    }
    void field(const char* name, const char* value) {
        key(name);
        out_.String(value);
    }
    void ints(std::initializer_list<int> values) {
        out_.StartArray();
        for (int v : values) out_.Int(v);
        out_.EndArray();
    }
    void ints(const std::vector<int>& values) {
        out_.StartArray();
        for (int v : values) out_.Int(v);
        out_.EndArray();
    }

    void run(const MapRun& r, const std::string& name, const char* outcome) {
        out_.StartObject();
        field("name", name.c_str());
        field("label", r.label.c_str());
        field("colour", r.colour);
        field("outcome", outcome);
        out_.EndObject();
    }

    void outlines(const char* name, const std::vector<MapOutline>& list) {
        key(name);
        out_.StartArray();
        for (const MapOutline& o : list) ints({o.run, o.firstColumn, o.lastColumn});
        out_.EndArray();
    }

    // A row that is not present ends after its kind, so a reader must check the kind before
    // looking for cells or outlines.
    void writeRow(std::size_t index) {
        const MapRow& row = cuts_.rows[index];
        out_.StartObject();
        field("track", row.track);
        field("cylinder", cylinderOf(row.track));
        field("head", headOf(row.track));
        field("kind", rowKindCode(row.kind));
        if (row.kind == RowKind::Present) {
            key("cells");
            out_.StartArray();
            for (std::size_t c = 0; c < row.cells.size(); ++c) writeCell(row, row.cells[c], rows_.cellFiles[index][c]);
            out_.EndArray();
            outlines("outlines", row.outlines);
            key("starting");
            ints(row.starting);
            outlines("file_outlines", rows_.outlines[index]);
            key("file_starting");
            ints(rows_.starting[index]);
        }
        out_.EndObject();
    }

    void writeCell(const MapRow& row, const MapCell& cell, const std::vector<int>& files) {
        out_.StartArray();
        out_.Int(cell.column);
        out_.Uint(stateMask(cell.states));
        ints(cell.runs);
        out_.StartArray();
        for (const MapSector& s : cell.sectors) writeSector(row, s);
        out_.EndArray();
        ints(files);
        out_.EndArray();
    }

    // The sector is an array read by position, so every sector writes the same 16 values in the
    // same order. Inserting one in the middle would shift the meaning of all that follow.
    void writeSector(const MapRow& row, const MapSector& s) {
        const SectorEntry& e = s.entry;
        out_.StartArray();
        out_.Int(e.index);
        out_.Uint(e.c);
        out_.Uint(e.h);
        out_.Uint(e.r);
        out_.Uint(e.n);
        out_.Int(e.count);
        out_.Uint(e.density);
        out_.Uint(e.deleted);
        out_.Uint(e.status);
        out_.Int(e.dataSize);
        out_.Int64(e.dataOffset);
        out_.Int(e.available);
        out_.Uint(stateMask(s.states));
        ints(s.runs);
        const auto role = rows_.roles.find({row.track, e.index});
        // A sector the file map does not know still writes an empty file list and a null area, to
        // keep the array at its full length.
        if (role == rows_.roles.end()) {
            ints({});
            out_.Null();
        } else {
            ints(role->second.files);
            if (role->second.area == nullptr) {
                out_.Null();
            } else {
                out_.String(role->second.area);
            }
        }
        out_.EndArray();
    }

    // The first sector each short file could not read, in the disk map's
    // column of its number (and repeat, when it was found).
    void writeFileUnread() {
        key("file_unread");
        out_.StartArray();
        if (files_) {
            std::map<int, const TrackReport*> tracks;
            for (const TrackReport& track : disk_.tracks) tracks[track.index] = &track;
            for (const UnreadMark& mark : files_->unread) {
                // A mark is skipped when its run is not a listed file or its row lies beyond the
                // rows of the disk map, as there would be nothing to point at.
                if (mark.run >= fileCount_ || mark.row >= static_cast<int>(cuts_.rows.size())) continue;
                const SectorAddress& unread = disk_.fileSystem->files[at(mark.run)].data.stopSector.address;
                // The column is looked up afresh from the sector number, since mark.column belongs
                // to the file map's own columns. Repeat 0 stands unless the sector was found on
                // the track; number 5 found with repeat 1 looks up {5, 1}.
                SectorKey k{unread.r, 0};
                const auto track = tracks.find(mark.row);
                if (mark.index >= 0 && track != tracks.end() && at(mark.index) < track->second->sectors.size()) {
                    k.repeat = track->second->sectors[at(mark.index)].repeat;
                }
                const auto column = columnOf_.find(k);
                // A key with no column in the disk map is left out, and then does not count
                // towards fileUnread_ either.
                if (column != columnOf_.end()) ints({mark.run, mark.row, column->second, mark.index});
                fileUnread_ = fileUnread_ || column != columnOf_.end();
            }
        }
        out_.EndArray();
    }

    // Goes through the cut model's legend twice, first for the runs and then for the states,
    // because they go into separate arrays. The files and areas come from the placed cells
    // instead, so one that no cell shows is not listed.
    void writeLegend() {
        key("legend");
        out_.StartObject();
        key("cuts");
        out_.StartArray();
        for (const LegendEntry& entry : cuts_.legend) {
            if (entry.kind == LegendKind::Run) out_.Int(entry.run);
        }
        out_.EndArray();
        key("states");
        out_.StartArray();
        bool unread = false;
        for (const LegendEntry& entry : cuts_.legend) {
            if (entry.kind == LegendKind::State) out_.String(stateCode(entry.state));
            unread = unread || entry.kind == LegendKind::Unread;
        }
        out_.EndArray();
        key("unread");
        out_.Bool(unread);
        // The files and areas any cell shows, and whether a file's first
        // unread sector is marked.
        std::set<int> shown;
        for (const auto& row : rows_.cellFiles) {
            for (const auto& cell : row) shown.insert(cell.begin(), cell.end());
        }
        std::set<std::string> areas;
        for (const MapRow& row : cuts_.rows) {
            for (const MapCell& cell : row.cells) {
                for (const MapSector& s : cell.sectors) {
                    const auto role = rows_.roles.find({row.track, s.entry.index});
                    if (role != rows_.roles.end() && role->second.area != nullptr) areas.insert(role->second.area);
                }
            }
        }
        key("files");
        out_.StartArray();
        for (int file : shown) out_.Int(file);
        out_.EndArray();
        key("areas");
        out_.StartArray();
        // Walks kAreas instead of the set, whose order is alphabetical, so the codes come out in
        // the same order as the document's areas array.
        for (CellState area : kAreas) {
            const char* code = cellStateInfo(area).code;
            if (areas.count(code) > 0) out_.String(code);
        }
        out_.EndArray();
        key("file_unread");
        out_.Bool(fileUnread_);
        out_.EndObject();
    }

    JsonWriter& out_;
    const ImageReport& image_;
    const DiskReport& disk_;
    const MapModel cuts_;
    const std::optional<MapModel> files_;
    int fileCount_ = 0;
    FileRows rows_;
    std::map<SectorKey, int> columnOf_;
    bool fileUnread_ = false;
};

}  // namespace

std::string renderMapJson(const ImageReport& image, int disk) {
    rapidjson::StringBuffer buffer;
    JsonWriter json(buffer);
    MapJsonWriter(json, image, disk).write();
    // The text is copied out by its length before the buffer goes out of scope.
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace d88
