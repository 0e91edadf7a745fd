#include "MapModel.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace d88 {
namespace {

// Every state: its mark, its name and what puts a sector in it. The mark of
// a missing sector is U+00D7.
constexpr CellStateInfo kStates[] = {
    {CellState::Missing, "missing", "\xC3\x97", "missing", true, nullptr},
    {CellState::ShortData, "short_data", "S", "short data", false, [](const SectorReport& s) { return s.shortData; }},
    {CellState::OtherSizeCode, "other_size_code", "N", "other size code", false,
     [](const SectorReport& s) { return s.otherSizeCode; }},
    {CellState::RepeatedId, "repeated_id", "R", "repeated ID", false, [](const SectorReport& s) { return s.repeated(); }},
    {CellState::OtherId, "other_id", "I", "ID other than the track's C/H", false,
     [](const SectorReport& s) { return s.otherId; }},
    {CellState::Deleted, "deleted", "D", "deleted data", false, [](const SectorReport& s) { return s.entry.deleted != 0; }},
    {CellState::Status, "status", "E", "non-zero status", false, [](const SectorReport& s) { return s.entry.status != 0; }},
};

// cellStateInfo() takes a state's row at the state's value.
constexpr bool statesInOrder() {
    for (std::size_t i = 0; i < std::size(kStates); ++i) {
        if (static_cast<std::size_t>(kStates[i].state) != i) return false;
    }
    return true;
}
static_assert(statesInOrder(), "kStates lists every state once, in the order of CellState");

std::size_t at(int index) { return static_cast<std::size_t>(index); }

std::vector<CellState> statesOf(const SectorReport& sector) {
    std::vector<CellState> states;
    for (const CellStateInfo& info : kStates) {
        if (info.holds != nullptr && info.holds(sector)) states.push_back(info.state);
    }
    return states;
}

// Gives each run (a cut, or a file) the first colour that no earlier run on
// the same or a neighbouring track has, so that runs side by side tell
// apart; tracks holds the tracks of each run.
std::vector<int> chooseColours(const std::vector<std::set<int>>& tracks) {
    std::vector<int> colours(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        std::vector<bool> taken(static_cast<std::size_t>(kCutPaletteSize));
        for (std::size_t j = 0; j < i; ++j) {
            for (int t : tracks[i]) {
                if (tracks[j].count(t - 1) + tracks[j].count(t) + tracks[j].count(t + 1) > 0) taken[at(colours[j])] = true;
            }
        }
        const auto free = std::find(taken.begin(), taken.end(), false);
        colours[i] = free != taken.end() ? static_cast<int>(free - taken.begin())
                                         : static_cast<int>(i) % kCutPaletteSize;
    }
    return colours;
}

std::vector<int> cutColours(const std::vector<CutResult>& cuts) {
    std::vector<std::set<int>> tracks(cuts.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        for (const UsedSector& used : cuts[i].sectors) tracks[i].insert(used.address.track);
    }
    return chooseColours(tracks);
}

SectorArea areaOf(d88fs::AreaKind kind) {
    switch (kind) {
        case d88fs::AreaKind::Boot: return SectorArea::Boot;
        case d88fs::AreaKind::Fat: return SectorArea::Fat;
        case d88fs::AreaKind::Directory: return SectorArea::Directory;
        case d88fs::AreaKind::Id: return SectorArea::Id;
        case d88fs::AreaKind::Reserved: return SectorArea::Reserved;
    }
    return SectorArea::None;
}

// A sector of a track by its place in the track's file order.
using Place = std::pair<int, int>;

const std::vector<CutResult>& noCuts() {
    static const std::vector<CutResult> none;
    return none;
}

class ModelBuilder {
public:
    // The cuts are those of the first disk, the only one they read.
    ModelBuilder(const ImageReport& image, int disk, MapModel& model)
        : image_(image),
          disk_(image.disks[at(disk)]),
          cuts_(disk == 0 ? image.cuts : noCuts()),
          fs_(disk_.fileSystem ? &*disk_.fileSystem : nullptr),
          model_(model) {}

    void build() {
        model_.imageName = image_.name;
        model_.disk = disk_.index;
        model_.listedTracks = static_cast<int>(disk_.tracks.size());
        const std::vector<int> colours = cutColours(cuts_);
        for (std::size_t i = 0; i < cuts_.size(); ++i) {
            model_.cuts.push_back({cuts_[i].cut.name, std::to_string(i + 1), colours[i], cuts_[i].status});
        }
        if (fs_ != nullptr) placeFiles();
        countRows();
        layOutColumns();
        std::map<int, const TrackReport*> tracks;
        for (const TrackReport& track : disk_.tracks) tracks[track.index] = &track;
        for (int row = 0; row < rowCount_; ++row) {
            const auto found = tracks.find(row);
            model_.rows.push_back(makeRow(row, found == tracks.end() ? nullptr : found->second));
        }
        markUnread();
        if (fs_ != nullptr) markFileUnread();
        measure();
    }

private:
    // The files, their colours, and what each sector of the file system is:
    // a file's (by the track and place the listing found it at), a system
    // area's, a directory's, free, or no one's.
    void placeFiles() {
        const d88fs::Listing& listing = fs_->listing;
        model_.fileSystem = d88fs::kindName(listing.kind);
        std::vector<std::set<int>> tracks(fs_->files.size());
        for (std::size_t i = 0; i < fs_->files.size(); ++i) {
            for (const d88fs::SectorRef& ref : listing.entries[fs_->files[i].entry].sectors) {
                tracks[i].insert(ref.address.track);
                if (ref.index >= 0) filesOf_[{ref.address.track, ref.index}].push_back(static_cast<int>(i));
            }
        }
        const std::vector<int> colours = chooseColours(tracks);
        for (std::size_t i = 0; i < fs_->files.size(); ++i) {
            model_.files.push_back({fs_->files[i].outputPath, std::to_string(i + 1), colours[i], fs_->files[i].whole()});
        }
        auto mark = [this](const std::vector<d88fs::SectorRef>& refs, SectorArea area) {
            for (const d88fs::SectorRef& ref : refs) {
                if (ref.index >= 0) areaOf_.emplace(Place{ref.address.track, ref.index}, area);
            }
        };
        for (const d88fs::SystemArea& area : listing.areas) mark(area.sectors, areaOf(area.kind));
        for (const d88fs::Entry& entry : listing.entries) {
            if (entry.type == d88fs::FileType::Directory) mark(entry.sectors, SectorArea::Directory);
        }
        mark(listing.freeSectors, SectorArea::Free);
        mark(listing.unownedSectors, SectorArea::Unowned);
    }

    // The sector each short file could not read, where one stopped it.
    void markFileUnread() {
        for (std::size_t i = 0; i < fs_->files.size(); ++i) {
            const d88fs::FileData& data = fs_->files[i].data;
            if (data.stop != d88fs::FileStop::SectorUnreadable) continue;
            const SectorAddress& unread = data.stopSector.address;
            const auto column = columnOf_.find({unread.r, 0});
            if (column == columnOf_.end() || unread.track < 0 || unread.track >= rowCount_) continue;
            const bool found = data.reason == StopReason::SectorShort || data.reason == StopReason::DataCutOff;
            model_.fileUnread.push_back({static_cast<int>(i), unread.track, column->second, found ? data.stopped.index : -1});
        }
    }

    // A row for every track to the last one listed or holding a cut's first
    // unread sector.
    void countRows() {
        for (const TrackReport& track : disk_.tracks) rowCount_ = std::max(rowCount_, track.index + 1);
        for (const CutResult& cut : cuts_) {
            const SectorAddress& unread = cut.firstUnread;
            if (cut.status != CutStatus::Whole && unread.track >= 0 && unread.track < static_cast<int>(kTrackCount)) {
                rowCount_ = std::max(rowCount_, unread.track + 1);
            }
        }
    }

    // The standard sector numbers first, in order; then every other number
    // and repeat found, in order, each in a column of its own up to the
    // bound and the rest in one shared column.
    void layOutColumns() {
        for (int r = kStandardLayout.firstSector; r <= kStandardLayout.lastSector; ++r) {
            model_.columns.push_back({{{r, 0}}, false});
        }
        std::set<SectorKey> extra;
        for (const TrackReport& track : disk_.tracks) {
            for (const SectorReport& s : track.sectors) {
                const SectorKey key{s.entry.r, s.repeat};
                if (key.repeat != 0 || !isStandardSector(key.r)) extra.insert(key);
            }
        }
        int own = 0;
        for (const SectorKey& key : extra) {
            if (own++ < kOwnExtraColumns) {
                model_.columns.push_back({{key}, false});
            } else {
                if (!model_.columns.back().shared) model_.columns.push_back({{}, true});
                model_.columns.back().keys.push_back(key);
            }
        }
        for (std::size_t i = 0; i < model_.columns.size(); ++i) {
            for (const SectorKey& key : model_.columns[i].keys) columnOf_[key] = static_cast<int>(i);
        }
    }

    MapRow makeRow(int index, const TrackReport* track) {
        MapRow row{index, RowKind::Present, {}, {}, {}, {}, {}};
        if (track == nullptr || track->pastDiskSize) {
            row.kind = track == nullptr ? RowKind::Absent : RowKind::PastDiskSize;
            return row;
        }
        int sharedCell = -1;
        for (const SectorReport& s : track->sectors) {
            const int column = columnOf_.at({s.entry.r, s.repeat});
            const Place place{index, s.entry.index};
            const auto files = filesOf_.find(place);
            const auto area = areaOf_.find(place);
            MapSector sector{s.entry, statesOf(s), s.cuts, files == filesOf_.end() ? std::vector<int>{} : files->second,
                             area == areaOf_.end() ? SectorArea::None : area->second};
            const bool shared = model_.columns[at(column)].shared;
            if (shared && sharedCell >= 0) {
                row.cells[at(sharedCell)].sectors.push_back(std::move(sector));
                continue;
            }
            // The shared column's cell stands where its first sector does.
            if (shared) sharedCell = static_cast<int>(row.cells.size());
            row.cells.push_back({column, {std::move(sector)}, {}, {}, {}});
        }
        for (MapCell& cell : row.cells) gather(cell);
        for (int r : track->missing) row.cells.push_back({columnOf_.at({r, 0}), {}, {CellState::Missing}, {}, {}});
        for (const MapCell& cell : row.cells) {
            for (CellState state : cell.states) present_.insert(state);
        }
        outline(row, &MapCell::cuts, firstRow_, row.outlines, row.starting);
        outline(row, &MapCell::files, firstFileRow_, row.fileOutlines, row.fileStarting);
        return row;
    }

    static void addOnce(std::vector<int>& to, const std::vector<int>& from) {
        for (int run : from) {
            if (std::find(to.begin(), to.end(), run) == to.end()) to.push_back(run);
        }
    }

    // A cell's states, cuts and files: those of its sectors, each once.
    static void gather(MapCell& cell) {
        std::set<CellState> states;
        for (const MapSector& s : cell.sectors) {
            states.insert(s.states.begin(), s.states.end());
            addOnce(cell.cuts, s.cuts);
            addOnce(cell.files, s.files);
        }
        cell.states.assign(states.begin(), states.end());
    }

    // Each run's cells in the row (runs the cells' cuts or files), outlined
    // span by span; notes the runs that start here, the first row that holds
    // a cell of theirs (firstRow, by run, -1 before it).
    static void outline(MapRow& row, std::vector<int> MapCell::*runs, std::map<int, int>& firstRow,
                        std::vector<MapOutline>& outlines, std::vector<int>& starting) {
        std::map<int, std::set<int>> columns;  // run: the columns of its cells
        for (const MapCell& cell : row.cells) {
            for (int run : cell.*runs) columns[run].insert(cell.column);
        }
        for (const auto& [run, held] : columns) {
            if (firstRow.emplace(run, row.track).second) starting.push_back(run);
            for (auto i = held.begin(); i != held.end();) {
                auto last = i;
                for (auto next = std::next(i); next != held.end() && *next == *last + 1; ++next) last = next;
                outlines.push_back({run, *i, *last});
                i = std::next(last);
            }
        }
    }

    // The first sector each incomplete cut could not read, and its place in
    // its track when a header was found for it (its data short or cut off).
    void markUnread() {
        for (std::size_t i = 0; i < cuts_.size(); ++i) {
            const CutResult& cut = cuts_[i];
            if (cut.status == CutStatus::Whole) continue;
            const SectorAddress& unread = cut.firstUnread;
            const auto column = columnOf_.find({unread.r, 0});
            if (column == columnOf_.end() || unread.track < 0 || unread.track >= rowCount_) continue;
            const bool found = cut.reason == StopReason::SectorShort || cut.reason == StopReason::DataCutOff;
            model_.unread.push_back({static_cast<int>(i), unread.track, column->second, found ? cut.stopped.index : -1});
        }
    }


    // The legend under the rows, as many entries a line as the width holds,
    // and the sizes of the whole.
    void measure() {
        MapSize& size = model_.size;
        size.gridRight = columnX(static_cast<int>(model_.columns.size()));
        size.width = size.gridRight + kNoteWidth;
        size.legendTop = rowY(rowCount_) + 12;
        std::vector<LegendEntry> entries;
        for (std::size_t i = 0; i < model_.cuts.size(); ++i) {
            if (model_.cuts[i].status != CutStatus::NotWritten) {
                entries.push_back({LegendKind::Cut, static_cast<int>(i), CellState::Missing, 0, 0});
            }
        }
        for (const CellStateInfo& info : kStates) {
            if (present_.count(info.state) > 0) entries.push_back({LegendKind::State, -1, info.state, 0, 0});
        }
        if (!model_.unread.empty()) entries.push_back({LegendKind::Unread, -1, CellState::Missing, 0, 0});
        const std::size_t perLine = static_cast<std::size_t>(std::max(1, (size.width - 8) / kLegendEntryWidth));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].x = 8 + static_cast<int>(i % perLine) * kLegendEntryWidth;
            entries[i].y = size.legendTop + static_cast<int>(i / perLine) * kLegendLineHeight;
        }
        const int lines = static_cast<int>((entries.size() + perLine - 1) / perLine);
        size.height = size.legendTop + lines * kLegendLineHeight + 8;
        model_.legend = std::move(entries);
    }

    const ImageReport& image_;
    const DiskReport& disk_;
    const std::vector<CutResult>& cuts_;
    const FileSystemReport* fs_;
    MapModel& model_;
    int rowCount_ = 0;
    std::map<SectorKey, int> columnOf_;
    std::map<int, int> firstRow_, firstFileRow_;  // of each cut and file met: the first row with a cell of it
    std::map<Place, std::vector<int>> filesOf_;
    std::map<Place, SectorArea> areaOf_;
    std::set<CellState> present_;
};

}  // namespace

const CellStateInfo& cellStateInfo(CellState state) { return kStates[static_cast<std::size_t>(state)]; }

const char* sectorAreaCode(SectorArea area) {
    switch (area) {
        case SectorArea::None: break;
        case SectorArea::Boot: return "boot";
        case SectorArea::Fat: return "fat";
        case SectorArea::Directory: return "directory";
        case SectorArea::Id: return "id";
        case SectorArea::Reserved: return "reserved";
        case SectorArea::Free: return "free";
        case SectorArea::Unowned: return "unowned";
    }
    return "";
}

std::optional<MapModel> buildMapModel(const ImageReport& image, int disk) {
    if (disk < 0 || at(disk) >= image.disks.size()) return std::nullopt;
    MapModel model{};
    ModelBuilder(image, disk, model).build();
    return model;
}

}  // namespace d88
