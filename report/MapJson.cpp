/*
 * Streams a MapModel through a rapidjson writer into one compact JSON text held in memory.
 * renderMapJson owns the buffer and the writer; MapJsonWriter borrows the writer and walks the
 * model from disk facts to rows, cells and sectors, then the legend. Output goes straight to the
 * stream, so the order of calls is the format, and a started object or array must be ended before
 * its parent goes on. Cells, sectors, marks and outlines are arrays without keys, which a reader
 * takes apart by position.
 */
#include "MapJson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <initializer_list>
#include <set>


namespace d88 {
namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Without a default case, a compiler that checks enum switches can point at a status left out
// here.
const char* outcomeCode(CutStatus status) {
    switch (status) {
        case CutStatus::Whole: return "whole";
        case CutStatus::Short: return "short";
        case CutStatus::NotWritten: return "not_written";
    }
    return "";
}

const char* rowKindCode(RowKind kind) {
    switch (kind) {
        case RowKind::Present: return "present";
        case RowKind::Absent: return "absent";
        case RowKind::PastDiskSize: return "past_disk_size";
    }
    return "";
}

// Counts on Status being the last enumerator: its value 6 gives 7 states. A state added after it
// would be missing from "states", though stateMask could still set its bit.
constexpr int kStateCount = static_cast<int>(CellState::Status) + 1;

// Sets the bit at each state's enum value, so order and duplicates do not matter: ShortData (1)
// with Deleted (5) gives 2 + 32 = 34, and no states give 0.
unsigned stateMask(const std::vector<CellState>& states) {
    unsigned mask = 0;
    for (CellState state : states) mask |= 1u << static_cast<unsigned>(state);
    return mask;
}

class MapJsonWriter {
public:
    explicit MapJsonWriter(JsonWriter& out) : out_(out) {}

    // Writes the root value, of which a rapidjson writer takes one, so call it once per writer.
    void write(const MapModel& model) {
        out_.StartObject();
        field("disk", model.disk);
        field("listed_tracks", model.listedTracks);
        key("palette");
        out_.StartArray();
        for (const char* colour : kCutColours) out_.String(colour);
        out_.EndArray();
        field("unread_colour", kUnreadColour);
        key("states");
        out_.StartArray();
        // The loop index is both the entry's place in this array and its bit number in the masks,
        // so no state may be skipped or reordered here.
        for (int i = 0; i < kStateCount; ++i) {
            const CellStateInfo& info = cellStateInfo(static_cast<CellState>(i));
            out_.StartObject();
            field("code", info.code);
            field("mark", info.mark);
            key("no_sector");
            out_.Bool(info.noSector);
            out_.EndObject();
        }
        out_.EndArray();
        key("columns");
        out_.StartArray();
        for (const MapColumn& column : model.columns) {
            out_.StartObject();
            key("keys");
            out_.StartArray();
            for (const SectorKey& k : column.keys) {
                out_.StartArray();
                out_.Int(k.r);
                out_.Int(k.repeat);
                out_.EndArray();
            }
            out_.EndArray();
            key("shared");
            out_.Bool(column.shared);
            out_.EndObject();
        }
        out_.EndArray();
        key("cuts");
        out_.StartArray();
        for (const MapCut& cut : model.cuts) {
            out_.StartObject();
            field("name", cut.name.c_str());
            field("label", cut.label.c_str());
            field("colour", cut.colour);
            field("outcome", outcomeCode(cut.status));
            out_.EndObject();
        }
        out_.EndArray();
        key("file_system");
        if (model.fileSystem.empty()) {
            out_.Null();
        } else {
            out_.String(model.fileSystem.c_str());
        }
        key("files");
        out_.StartArray();
        for (const MapFile& file : model.files) {
            out_.StartObject();
            field("name", file.name.c_str());
            field("label", file.label.c_str());
            field("colour", file.colour);
            // A file has only a flag, never a "not_written" outcome. The two words repeat
            // outcomeCode's and must change along with them.
            field("outcome", file.whole ? "whole" : "short");
            out_.EndObject();
        }
        out_.EndArray();
        key("areas");
        out_.StartArray();
        // Steps by enum value, starting after None, so it needs consecutive values with Unowned
        // last.
        for (SectorArea area = SectorArea::Boot; area <= SectorArea::Unowned;
             area = static_cast<SectorArea>(static_cast<int>(area) + 1)) {
            out_.String(sectorAreaCode(area));
        }
        out_.EndArray();
        key("rows");
        out_.StartArray();
        for (const MapRow& row : model.rows) writeRow(row);
        out_.EndArray();
        unread("unread", model.unread);
        unread("file_unread", model.fileUnread);
        writeLegend(model);
        out_.EndObject();
    }

private:
    void key(const char* name) { out_.Key(name); }
    // A bool passed here would promote to int and come out as 0 or 1, which is why flags are
    // written with key() and Bool().
    void field(const char* name, int value) {
        key(name);
        out_.Int(value);
    }
    void field(const char* name, const char* value) {
        key(name);
        out_.String(value);
    }
    // A braced list picks this overload over the vector one, so short tuples need no vector.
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

    void unread(const char* name, const std::vector<UnreadMark>& marks) {
        key(name);
        out_.StartArray();
        // A cut 0 that stopped at sector 5 of track 3, with no header found, gives [0, 3, 4, -1],
        // as sector 5 stands in column 4.
        for (const UnreadMark& mark : marks) ints({mark.cut, mark.row, mark.column, mark.index});
        out_.EndArray();
    }

    void outlines(const char* name, const std::vector<MapOutline>& list) {
        key(name);
        out_.StartArray();
        // Both columns are inclusive: a run with cells in columns 0, 1, 2 and 5 gives one outline
        // from 0 to 2 and another from 5 to 5.
        for (const MapOutline& o : list) ints({o.cut, o.firstColumn, o.lastColumn});
        out_.EndArray();
    }

    void writeRow(const MapRow& row) {
        out_.StartObject();
        field("track", row.track);
        field("cylinder", cylinderOf(row.track));
        field("head", headOf(row.track));
        field("kind", rowKindCode(row.kind));
        // Other kinds of row leave these keys out altogether, so a reader has to look at "kind"
        // before it asks for them.
        if (row.kind == RowKind::Present) {
            key("cells");
            out_.StartArray();
            for (const MapCell& cell : row.cells) writeCell(cell);
            out_.EndArray();
            outlines("outlines", row.outlines);
            key("starting");
            ints(row.starting);
            outlines("file_outlines", row.fileOutlines);
            key("file_starting");
            ints(row.fileStarting);
        }
        out_.EndObject();
    }

    // The cell of a missing sector 5 comes out as [4, 1, [], [], []]: column 4, then the mask with
    // just the Missing bit.
    void writeCell(const MapCell& cell) {
        out_.StartArray();
        out_.Int(cell.column);
        out_.Uint(stateMask(cell.states));
        ints(cell.cuts);
        out_.StartArray();
        for (const MapSector& s : cell.sectors) writeSector(s);
        out_.EndArray();
        ints(cell.files);
        out_.EndArray();
    }

    // Readers find these 16 values by position, so a new one belongs at the end; put anywhere
    // else, it would shift those after it.
    void writeSector(const MapSector& s) {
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
        // The sector's own states, while the cell's mask joins those of all its sectors. The
        // Missing bit is never set here, as statesOf skips a state without a test.
        out_.Uint(stateMask(s.states));
        ints(s.cuts);
        ints(s.files);
        if (s.area == SectorArea::None) {
            out_.Null();
        } else {
            out_.String(sectorAreaCode(s.area));
        }
        out_.EndArray();
    }

    void writeLegend(const MapModel& model) {
        key("legend");
        out_.StartObject();
        key("cuts");
        out_.StartArray();
        // The legend is read twice because cuts and states go to separate arrays, and the stream
        // cannot return to the first once the second has begun.
        for (const LegendEntry& entry : model.legend) {
            if (entry.kind == LegendKind::Cut) out_.Int(entry.cut);
        }
        out_.EndArray();
        key("states");
        out_.StartArray();
        bool unread = false;
        for (const LegendEntry& entry : model.legend) {
            if (entry.kind == LegendKind::State) out_.String(cellStateInfo(entry.state).code);
            unread = unread || entry.kind == LegendKind::Unread;
        }
        out_.EndArray();
        key("unread");
        out_.Bool(unread);
        // The files and areas any cell shows, and whether a file's first
        // unread sector is marked.
        std::set<int> files;
        // The sets drop repeats and iterate in ascending order, so files come out by index and
        // areas in enum order, the same order as the top-level "areas".
        std::set<SectorArea> areas;
        for (const MapRow& row : model.rows) {
            for (const MapCell& cell : row.cells) {
                // A cell already joins the files of its sectors, but areas are kept per sector and
                // need the inner loop.
                files.insert(cell.files.begin(), cell.files.end());
                for (const MapSector& s : cell.sectors) {
                    if (s.area != SectorArea::None) areas.insert(s.area);
                }
            }
        }
        key("files");
        out_.StartArray();
        for (int file : files) out_.Int(file);
        out_.EndArray();
        key("areas");
        out_.StartArray();
        for (SectorArea area : areas) out_.String(sectorAreaCode(area));
        out_.EndArray();
        key("file_unread");
        // Taken from the marks themselves, since the legend's Unread entry stands for cuts alone.
        out_.Bool(!model.fileUnread.empty());
        out_.EndObject();
    }

    // Borrowed, and must outlive this object; it also keeps track of the nesting between calls.
    JsonWriter& out_;
};

}  // namespace

std::string renderMapJson(const MapModel& model) {
    rapidjson::StringBuffer buffer;
    JsonWriter json(buffer);
    MapJsonWriter(json).write(model);
    // The text belongs to the buffer, which ends with this function, so it is copied out by its
    // length.
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace d88
