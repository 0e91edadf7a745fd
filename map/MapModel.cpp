/*
 * Turns a disk's report into a map model ready to draw. buildMapModel checks the disk index and
 * passes control to ModelBuilder, which fills the runs, lays out the columns, adds the rows, marks
 * the unread sectors and measures last. That order is needed: addRows sizes its first-row table
 * from model.runs, and measure reads the columns, rows and unread marks already in the model. What
 * differs between maps enters through the RowContent callbacks, so the free functions know nothing
 * of cuts. The table kStates decides both which states a sector has and their order in the legend.
 */
#include "MapModel.h"

#include <algorithm>
#include <iterator>

#include "Printable.h"

namespace d88 {
namespace {

// The fills of the file system's sectors that no run colours: its own
// areas darker than a plain sector, a free one white, one in use by no entry
// darker still, the unused end of a cluster lighter.
constexpr CellFill kSystemFill{"g", "fill:#BBBBBB;stroke:#FFFFFF"};
constexpr CellFill kFreeFill{"f", "fill:#FFFFFF;stroke:#999999"};
constexpr CellFill kUnownedFill{"n", "fill:#888888;stroke:#FFFFFF"};
constexpr CellFill kSlackFill{"e", "fill:#EEEEEE;stroke:#BBBBBB"};

// Every state: its mark, its name, what puts a sector in it and its fill.
// The mark of a missing sector is U+00D7, that of a free one U+2013.
constexpr CellStateInfo kStates[] = {
    {CellState::Boot, "boot", "B", "boot sector", false, nullptr, &kSystemFill},
    {CellState::Fat, "fat", "F", "FAT", false, nullptr, &kSystemFill},
    {CellState::Directory, "directory", "D", "directory", false, nullptr, &kSystemFill},
    {CellState::Id, "id", "I", "ID sector", false, nullptr, &kSystemFill},
    {CellState::Reserved, "reserved", "R", "reserved", false, nullptr, &kSystemFill},
    {CellState::Free, "free", "\xE2\x80\x93", "free", false, nullptr, &kFreeFill},
    {CellState::Unowned, "unowned", "?", "in use by no entry", false, nullptr, &kUnownedFill},
    {CellState::Slack, "slack", "~", "unused end of a last cluster", false, nullptr, &kSlackFill},
    {CellState::Outside, "outside", "", "not the file system's", false, nullptr, nullptr},
    {CellState::Missing, "missing", "\xC3\x97", "missing", true, nullptr, nullptr},
    {CellState::ShortData, "short_data", "S", "short data", false, [](const SectorReport& s) { return s.shortData; }, nullptr},
    {CellState::OtherSizeCode, "other_size_code", "N", "other size code", false, [](const SectorReport& s) { return s.otherSizeCode; }, nullptr},
    {CellState::RepeatedId, "repeated_id", "R", "repeated ID", false, [](const SectorReport& s) { return s.repeated(); }, nullptr},
    {CellState::OtherId, "other_id", "I", "ID other than the track's C/H", false, [](const SectorReport& s) { return s.otherId; }, nullptr},
    {CellState::Deleted, "deleted", "D", "deleted data", false, [](const SectorReport& s) { return s.entry.deleted != 0; }, nullptr},
    {CellState::Status, "status", "E", "non-zero status", false, [](const SectorReport& s) { return s.entry.status != 0; }, nullptr},
};

// cellStateInfo() takes a state's row at the state's value.
constexpr bool statesInOrder() {
    for (std::size_t i = 0; i < std::size(kStates); ++i) {
        if (static_cast<std::size_t>(kStates[i].state) != i) return false;
    }
    return true;
}
// cellStateInfo() subscripts the table without a search, so a row swapped or inserted out of place
// would give a state another one's mark and name; here it stops the build instead.
static_assert(statesInOrder(), "kStates lists every state once, in the order of CellState");

// A negative index would wrap to a huge subscript, so callers test for -1 or a negative number
// before they convert.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

// A generous guess at the width of a text in pixels, at perCharacter for
// each character of its UTF-8.
int textWidth(const std::string& text, int perCharacter) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: the three bytes E2 80
    // 93 of U+2013 count as one character.
    const auto characters = std::count_if(text.begin(), text.end(), [](char ch) { return (ch & 0xC0) != 0x80; });
    return perCharacter * static_cast<int>(characters);
}

// A cell's states and runs: those of its sectors, each once.
void gather(MapCell& cell) {
    // The set sorts by enum value, which is the table's order, and drops the repeats that several
    // sectors in the shared column can bring.
    std::set<CellState> states;
    for (const MapSector& s : cell.sectors) {
        states.insert(s.states.begin(), s.states.end());
        for (int run : s.runs) {
            // A linear search instead of a set, since the runs keep the order in which the sectors
            // name them.
            if (std::find(cell.runs.begin(), cell.runs.end(), run) == cell.runs.end()) cell.runs.push_back(run);
        }
    }
    cell.states.assign(states.begin(), states.end());
}

// Each run's cells in the row, outlined span by span; notes the runs whose
// cells start here, the first row that holds a cell of theirs.
void outline(MapRow& row, std::vector<int>& firstRow) {
    // Both containers are ordered on purpose: the map yields outlines and starting runs in run
    // order, and the set sorts the columns, which the cells, standing in file order, do not.
    std::map<int, std::set<int>> columns;  // run: the columns of its cells
    for (const MapCell& cell : row.cells) {
        for (int run : cell.runs) columns[run].insert(cell.column);
    }
    for (const auto& [run, held] : columns) {
        // A negative entry means the run has had no cell yet. This holds only while rows are
        // outlined from track 0 upwards, as addRows does.
        if (firstRow[at(run)] < 0) {
            firstRow[at(run)] = row.track;
            row.starting.push_back(run);
        }
        // Each pass takes one unbroken span and resumes after it: columns 0, 1, 2 and 5 give the
        // outlines 0 to 2 and 5 to 5.
        for (auto i = held.begin(); i != held.end();) {
            auto last = i;
            for (auto next = std::next(i); next != held.end() && *next == *last + 1; ++next) last = next;
            row.outlines.push_back({run, *i, *last});
            i = std::next(last);
        }
    }
}

MapRow presentRow(int index, const TrackReport& track, const ColumnLayout& layout, const RowContent& content,
                  std::vector<int>& firstRow) {
    MapRow row{index, RowKind::Present, {}, {}, {}};
    // An index rather than a pointer, because later push_backs can move the cells; -1 until the
    // row meets its first sector of the shared column.
    int sharedCell = -1;
    for (std::size_t place = 0; place < track.sectors.size(); ++place) {
        const SectorReport& s = track.sectors[place];
        // at() throws for a key without a column, so the layout must cover every number and repeat
        // on this disk, as one made from sectorKeys() does.
        const int column = layout.columnOf.at({s.entry.r, s.repeat});
        MapSector sector = content.sector(track, place);
        const bool shared = layout.columns[at(column)].shared;
        if (shared && sharedCell >= 0) {
            row.cells[at(sharedCell)].sectors.push_back(std::move(sector));
            continue;
        }
        // The shared column's cell stands where its first sector does.
        if (shared) sharedCell = static_cast<int>(row.cells.size());
        row.cells.push_back({column, {std::move(sector)}, {}, {}});
    }
    // Must run before the missing cells are appended: they may hold no sectors, and gather() would
    // then overwrite their Missing state with an empty list.
    for (MapCell& cell : row.cells) gather(cell);
    for (MapCell& cell : content.missing(track)) row.cells.push_back(std::move(cell));
    outline(row, firstRow);
    return row;
}

const std::vector<CutResult>& noCuts() {
    // Static, so that the reference ModelBuilder keeps in cuts_ stays valid after the call.
    static const std::vector<CutResult> none;
    return none;
}

// The disk map: the cuts, which read the first disk alone.
class ModelBuilder {
public:
    // Keeps references to the report and the model, so both must outlive the builder; disk must
    // already be a valid index, as it is used unchecked.
    ModelBuilder(const ImageReport& image, std::size_t disk, MapModel& model)
        : image_(image), disk_(image.disks[disk]), cuts_(disk == 0 ? image.cuts : noCuts()), model_(model) {}

    void build() {
        const std::string name = printable(image_.name);
        model_.title = "Disk map of " + name;
        model_.heading =
            "disk " + std::to_string(disk_.index) + " of " + name + ": " + std::to_string(disk_.tracks.size()) + " tracks";
        model_.noRun = "no cut";
        model_.runsLabel = "cuts";
        model_.unreadLabel = "first sector a cut could not read";
        // The distinct tracks each cut's sectors lie on, by cut index, which is all
        // chooseColours() needs.
        std::vector<std::set<int>> tracks(cuts_.size());
        for (std::size_t i = 0; i < cuts_.size(); ++i) {
            for (const UsedSector& used : cuts_[i].sectors) tracks[i].insert(used.address.track);
        }
        const std::vector<int> colours = chooseColours(tracks);
        for (std::size_t i = 0; i < cuts_.size(); ++i) model_.runs.push_back({cuts_[i].cut.name, std::to_string(i + 1), colours[i]});
        // An incomplete cut may have stopped on a track the disk does not list; passing that track
        // to rowsFor() gives the map a row where the mark can stand.
        std::vector<int> unreadTracks;
        for (const CutResult& cut : cuts_) {
            if (cut.status != CutStatus::Whole) unreadTracks.push_back(cut.firstUnread.track);
        }
        const int rows = rowsFor(disk_, unreadTracks);
        layout_ = layOutColumns(sectorKeys(disk_), kStandardLayout.firstSector, kStandardLayout.lastSector);
        RowContent content;
        content.sector = [](const TrackReport& track, std::size_t place) {
            const SectorReport& s = track.sectors[place];
            return MapSector{s.entry, sectorStates(s), s.cuts};
        };
        content.missing = [this](const TrackReport& track) {
            std::vector<MapCell> cells;
            // A missing number is looked up as repeat 0. The numbers of the standard range have
            // that column even when no track holds them.
            for (int r : track.missing) cells.push_back({layout_.columnOf.at({r, 0}), {}, {CellState::Missing}, {}});
            return cells;
        };
        addRows(model_, disk_, rows, layout_, content);
        markUnread(rows);
        std::vector<LegendEntry> written;
        for (std::size_t i = 0; i < cuts_.size(); ++i) {
            // A cut that was not written gets no legend entry but stays in model.runs, so that run
            // indices and cut indices remain the same. The state given here is a filler, unused
            // for a run.
            if (cuts_[i].status != CutStatus::NotWritten) {
                written.push_back({LegendKind::Run, static_cast<int>(i), CellState::Missing, 0, 0});
            }
        }
        measure(model_, std::move(written), false);
    }

private:
    // The first sector each incomplete cut could not read.
    void markUnread(int rows) {
        for (std::size_t i = 0; i < cuts_.size(); ++i) {
            const CutResult& cut = cuts_[i];
            if (cut.status == CutStatus::Whole) continue;
            const SectorAddress& unread = cut.firstUnread;
            // Repeat 0 selects the column of the number's first occurrence. A mark without a
            // column or row is dropped rather than drawn outside the grid.
            const auto column = layout_.columnOf.find({unread.r, 0});
            if (column == layout_.columnOf.end() || unread.track < 0 || unread.track >= rows) continue;
            // For these two reasons the cut stopped at a sector whose header exists, so its place
            // in the track is passed on; for the others the mark carries -1.
            const bool found = cut.reason == StopReason::SectorShort || cut.reason == StopReason::DataCutOff;
            model_.unread.push_back({static_cast<int>(i), unread.track, column->second, found ? cut.stopped.index : -1});
        }
    }

    const ImageReport& image_;
    const DiskReport& disk_;
    const std::vector<CutResult>& cuts_;
    MapModel& model_;
    ColumnLayout layout_;
};

}  // namespace

const CellStateInfo& cellStateInfo(CellState state) { return kStates[static_cast<std::size_t>(state)]; }

std::string rowNote(const MapModel& model, const MapRow& row) {
    std::string names;
    for (int run : row.starting) names += (names.empty() ? "" : " ") + model.runs[at(run)].name;
    return names;
}

std::string legendLabel(const MapModel& model, const LegendEntry& entry) {
    switch (entry.kind) {
        case LegendKind::Run: return model.runs[at(entry.run)].name;
        case LegendKind::State: return cellStateInfo(entry.state).name;
        case LegendKind::Unread: break;
    }
    return model.unreadLabel;
}

std::vector<CellState> sectorStates(const SectorReport& sector) {
    std::vector<CellState> states;
    for (const CellStateInfo& info : kStates) {
        // States with a null test, the file system's and Missing, are skipped here and have to be
        // set by whoever builds the cells. A sector can pass several tests, such as deleted data
        // with a non-zero status.
        if (info.holds != nullptr && info.holds(sector)) states.push_back(info.state);
    }
    return states;
}

std::vector<int> chooseColours(const std::vector<std::set<int>>& tracks) {
    std::vector<int> colours(tracks.size());
    // Greedy, in run order: with runs on tracks {0, 1}, {2} and {4}, the first gets colour 0, the
    // second 1 because track 1 is next to 2, and the third 0 again. A run without tracks gets 0.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        std::vector<bool> taken(static_cast<std::size_t>(kPaletteSize));
        for (std::size_t j = 0; j < i; ++j) {
            for (int t : tracks[i]) {
                if (tracks[j].count(t - 1) + tracks[j].count(t) + tracks[j].count(t + 1) > 0) taken[at(colours[j])] = true;
            }
        }
        const auto free = std::find(taken.begin(), taken.end(), false);
        // With all six colours taken the run's index decides, so run 8 gets colour 2 and may match
        // a neighbour.
        colours[i] = free != taken.end() ? static_cast<int>(free - taken.begin())
                                         : static_cast<int>(i) % kPaletteSize;
    }
    return colours;
}

std::set<SectorKey> sectorKeys(const DiskReport& disk) {
    std::set<SectorKey> keys;
    for (const TrackReport& track : disk.tracks) {
        for (const SectorReport& s : track.sectors) keys.insert({s.entry.r, s.repeat});
    }
    return keys;
}

ColumnLayout layOutColumns(const std::set<SectorKey>& found, int first, int last) {
    ColumnLayout layout;
    for (int r = first; r <= last; ++r) layout.columns.push_back({{{r, 0}}, false});
    int own = 0;
    for (const SectorKey& key : found) {
        // Already placed by the loop above. A repeat of a number in the range, such as 5 with
        // repeat 1, still goes on to an extra column.
        if (key.repeat == 0 && key.r >= first && key.r <= last) continue;
        if (own++ < kOwnExtraColumns) {
            layout.columns.push_back({{key}, false});
        } else {
            // The first key left over opens the shared column and later ones find it at the back.
            // For a range of 1 to 16 and 18 other keys, columns 16 to 31 hold one key each and
            // column 32 holds the last two.
            if (!layout.columns.back().shared) layout.columns.push_back({{}, true});
            layout.columns.back().keys.push_back(key);
        }
    }
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
        for (const SectorKey& key : layout.columns[i].keys) layout.columnOf[key] = static_cast<int>(i);
    }
    return layout;
}

int rowsFor(const DiskReport& disk, const std::vector<int>& tracks) {
    int rows = 0;
    for (const TrackReport& track : disk.tracks) rows = std::max(rows, track.index + 1);
    for (int t : tracks) {
        // Tracks outside 0 to kTrackCount - 1 add no rows, so an odd address cannot stretch the
        // map.
        if (t >= 0 && t < static_cast<int>(kTrackCount)) rows = std::max(rows, t + 1);
    }
    return rows;
}

void addRows(MapModel& model, const DiskReport& disk, int count, const ColumnLayout& layout, const RowContent& content) {
    model.columns = layout.columns;
    std::map<int, const TrackReport*> tracks;
    for (const TrackReport& track : disk.tracks) tracks[track.index] = &track;
    // Sized from model.runs, so the runs must be in the model before the rows are added, and no
    // cell may name a run beyond them.
    std::vector<int> firstRow(model.runs.size(), -1);  // of each run: the first row with a cell of it
    for (int index = 0; index < count; ++index) {
        const auto found = tracks.find(index);
        if (found == tracks.end() || found->second->pastDiskSize) {
            model.rows.push_back({index, found == tracks.end() ? RowKind::Absent : RowKind::PastDiskSize, {}, {}, {}});
        } else {
            model.rows.push_back(presentRow(index, *found->second, layout, content, firstRow));
        }
    }
}

void measure(MapModel& model, std::vector<LegendEntry> entries, bool fitText) {
    MapSize& size = model.size;
    size.gridRight = columnX(static_cast<int>(model.columns.size()));
    size.width = size.gridRight + kNoteWidth;
    if (fitText) {
        // Notes, then the heading, within kWidestNotes past the columns.
        int notes = kNoteWidth;
        for (const MapRow& row : model.rows) notes = std::max(notes, 14 + textWidth(rowNote(model, row), 6));
        size.width = std::max(size.width, 8 + textWidth(model.heading, 7));
        // The upper bound comes last and so wins over the heading too: the width never exceeds
        // gridRight + 570.
        size.width = std::min(std::max(size.width, size.gridRight + notes), size.gridRight + kWidestNotes);
    }
    size.legendTop = rowY(static_cast<int>(model.rows.size())) + 12;
    std::set<CellState> present;
    for (const MapRow& row : model.rows) {
        for (const MapCell& cell : row.cells) present.insert(cell.states.begin(), cell.states.end());
    }
    // Walks the table rather than the cells, which gives the legend the table's order and each
    // state one entry.
    for (const CellStateInfo& info : kStates) {
        if (present.count(info.state) > 0) entries.push_back({LegendKind::State, -1, info.state, 0, 0});
    }
    if (!model.unread.empty()) entries.push_back({LegendKind::Unread, -1, CellState::Missing, 0, 0});
    int entryWidth = kLegendEntryWidth;
    for (const LegendEntry& entry : entries) {
        if (!fitText) break;
        // An entry is at least kLegendEntryWidth wide, and beyond that grows no further than the
        // map's width less 16 pixels.
        entryWidth = std::max(entryWidth, std::min(26 + textWidth(legendLabel(model, entry), 6), size.width - 16));
    }
    const std::vector<LegendCorner> corners = placeLegend(entries.size(), entryWidth, size);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].x = corners[i].x;
        entries[i].y = corners[i].y;
    }
    model.legend = std::move(entries);
}

std::vector<LegendCorner> placeLegend(std::size_t entries, int entryWidth, MapSize& size) {
    // At least one entry a line, which also keeps the divisions below from dividing by zero when
    // the map is narrower than an entry.
    const std::size_t perLine = static_cast<std::size_t>(std::max(1, (size.width - 8) / entryWidth));
    std::vector<LegendCorner> corners;
    for (std::size_t i = 0; i < entries; ++i) {
        corners.push_back({8 + static_cast<int>(i % perLine) * entryWidth,
                           size.legendTop + static_cast<int>(i / perLine) * kLegendLineHeight});
    }
    // Rounds up: at width 658 and entry width 150 a line holds 4, so 5 entries take 2 lines, the
    // fifth back at x 8. No entries take no line.
    const int lines = static_cast<int>((entries + perLine - 1) / perLine);
    size.height = size.legendTop + lines * kLegendLineHeight + 8;
    return corners;
}

std::optional<MapModel> buildMapModel(const ImageReport& image, int disk) {
    // The sign is tested first, since at() would turn a negative disk into a large index.
    if (disk < 0 || at(disk) >= image.disks.size()) return std::nullopt;
    MapModel model{};
    ModelBuilder(image, at(disk), model).build();
    return model;
}

}  // namespace d88
