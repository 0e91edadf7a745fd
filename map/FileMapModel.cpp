/*
 * Builds the map of a disk's file system from its listing. A first pass notes, for each sector the
 * listing names, its states and the files or subdirectories it belongs to, keyed by place when
 * found and by number when not. The columns are then laid out, and the rows are added through
 * callbacks that look those notes up. The notes must therefore be complete before any row is
 * added, and the marks for unread sectors come after the rows.
 */
#include "FileMapModel.h"

#include <algorithm>
#include <utility>

#include "Printable.h"

namespace d88 {
namespace {

CellState areaState(d88fs::AreaKind kind) {
    switch (kind) {
        case d88fs::AreaKind::Boot: return CellState::Boot;
        case d88fs::AreaKind::Fat: return CellState::Fat;
        case d88fs::AreaKind::Directory: return CellState::Directory;
        case d88fs::AreaKind::Id: return CellState::Id;
        case d88fs::AreaKind::Reserved: break;
    }
    // Shared by Reserved and by a kind that no case lists.
    return CellState::Reserved;
}

// What the listing says a sector is: its states and the runs it belongs to.
struct Role {
    std::set<CellState> states;
    std::vector<int> runs;
};

class FileMapBuilder {
public:
    // Dereferences the disk's file system at once, so the caller must have checked that there is
    // one. The image and the model are held by reference and must outlive the builder.
    FileMapBuilder(const ImageReport& image, std::size_t disk, MapModel& model)
        : image_(image), diskIndex_(disk), disk_(image.disks[disk]), fs_(*disk_.fileSystem), model_(model) {}

    void build() {
        const d88fs::Listing& listing = fs_.listing;
        describe();
        addRuns();
        // A run of -1 means the sector belongs to no file or subdirectory.
        for (const d88fs::SystemArea& area : listing.areas) note(area.sectors, areaState(area.kind), -1);
        note(listing.freeSectors, CellState::Free, -1);
        note(listing.unownedSectors, CellState::Unowned, -1);
        const d88fs::Geometry& g = listing.geometry;
        // The standard range comes from the file system's geometry: first sector 1 with 16 a track
        // gives 1 to 16.
        layout_ = layOutColumns(sectorKeys(disk_), g.firstSector, g.firstSector + g.sectorsPerTrack - 1);
        std::vector<int> unreadTracks;
        for (const FileCut& file : fs_.files) {
            if (file.data.stop == d88fs::FileStop::SectorUnreadable) unreadTracks.push_back(file.data.stopSector.address.track);
        }
        // Tracks where a file stopped count towards the rows too, since markUnread skips a track
        // at or beyond the row count.
        tracks_.insert(tracks_.end(), unreadTracks.begin(), unreadTracks.end());
        const int rows = rowsFor(disk_, tracks_);
        RowContent content;
        // Both callbacks read found_, missing_ and layout_, so all three must be final by now.
        content.sector = [this](const TrackReport& track, std::size_t place) { return sectorOf(track, place); };
        content.missing = [this](const TrackReport& track) { return missingOf(track); };
        addRows(model_, disk_, rows, layout_, content);
        // Cells are marked for what they are to the file system and for a
        // missing sector; their other states are named in their titles.
        for (MapRow& row : model_.rows) {
            for (MapCell& cell : row.cells) {
                cell.states.erase(std::remove_if(cell.states.begin(), cell.states.end(),
                                                 [](CellState s) { return cellStateInfo(s).holds != nullptr; }),
                                  cell.states.end());
            }
        }
        markUnread(rows);
        std::vector<LegendEntry> files;
        // The file's index serves as its run's index, which holds because addRuns pushes the files
        // before the subdirectories.
        for (std::size_t i = 0; i < fs_.files.size(); ++i) {
            files.push_back({LegendKind::Run, static_cast<int>(i), CellState::Missing, 0, 0});
        }
        measure(model_, std::move(files), true);
    }

private:
    void describe() {
        const d88fs::Listing& listing = fs_.listing;
        const std::string name = printable(image_.name);
        const std::string disk = std::to_string(diskIndex_);
        model_.title = "File-system map of " + name + ", disk " + disk;
        model_.heading = "disk " + disk + " of " + name + ": file system " + d88fs::formatCode(listing.format) + ", " +
                         std::to_string(fs_.files.size()) + (fs_.files.size() == 1 ? " file; " : " files; ") +
                         std::to_string(listing.clusterCount) + " clusters of " + std::to_string(listing.clusterSize) +
                         " bytes, " + std::to_string(listing.clustersUsed) + " in use, " +
                         std::to_string(listing.clustersFree) + " free" +
                         (listing.status == d88fs::ListStatus::Whole ? "" : "; the listing is incomplete");
        model_.noRun = "no file";
        model_.runsLabel = "files";
        model_.unreadLabel = "first sector a file could not read";
    }

    // The files, numbered and coloured, then the subdirectories; each entry's
    // sectors noted as its run's, the rest of its last cluster as slack.
    void addRuns() {
        const d88fs::Listing& listing = fs_.listing;
        // The set of tracks each file touches, gathered for all files before the first run is
        // pushed, because the colours are chosen for all of them together.
        std::vector<std::set<int>> tracks(fs_.files.size());
        for (std::size_t i = 0; i < fs_.files.size(); ++i) {
            for (const d88fs::SectorRef& ref : listing.entries[fs_.files[i].entry].sectors) {
                tracks[i].insert(ref.address.track);
            }
        }
        const std::vector<int> colours = chooseColours(tracks);
        for (std::size_t i = 0; i < fs_.files.size(); ++i) {
            model_.runs.push_back({"#" + std::to_string(i + 1) + " " + fs_.files[i].path, std::to_string(i + 1), colours[i]});
            // The run must be pushed first, as noteEntry takes the last one as its own. No state
            // is given: the run alone tells what a file's sector is.
            noteEntry(listing.entries[fs_.files[i].entry], std::nullopt);
        }
        for (std::size_t e = 0; e < listing.entries.size(); ++e) {
            if (listing.entries[e].type != d88fs::FileType::Directory) continue;
            // Subdirectories get an empty mark and -1 for a colour, so their sectors show by the
            // Directory state.
            model_.runs.push_back({fs_.paths[e] + "/", "", -1});
            noteEntry(listing.entries[e], CellState::Directory);
        }
    }

    void noteEntry(const d88fs::Entry& entry, std::optional<CellState> state) {
        const int run = static_cast<int>(model_.runs.size()) - 1;
        for (const d88fs::SectorRef& ref : entry.sectors) noteOne(ref, state, run);
        // Slack belongs to no run, although it lies in the entry's last cluster.
        note(entry.slackSectors, CellState::Slack, -1);
    }

    void note(const std::vector<d88fs::SectorRef>& refs, CellState state, int run) {
        for (const d88fs::SectorRef& ref : refs) noteOne(ref, state, run);
    }

    // A sector found is noted at its place in its track, one not found by
    // its number; one past the sectors the report lists is not drawn.
    void noteOne(const d88fs::SectorRef& ref, std::optional<CellState> state, int run) {
        const int track = ref.address.track;
        if (track < 0) return;
        tracks_.push_back(track);
        // On track 3, a reference with index 5 goes to found_ under {3, 5}; one with index -1 and
        // number 9 goes to missing_ under {3, 9}.
        Role& role = ref.index >= 0 ? found_[{track, ref.index}] : missing_[{track, ref.address.r}];
        if (state) role.states.insert(*state);
        // Each run is kept once, in the order noted: a sector named by two files carries both, one
        // named twice by the same file carries it once.
        if (run >= 0 && std::find(role.runs.begin(), role.runs.end(), run) == role.runs.end()) role.runs.push_back(run);
    }

    MapSector sectorOf(const TrackReport& track, std::size_t place) const {
        const SectorReport& s = track.sectors[place];
        const auto role = found_.find({track.index, static_cast<int>(place)});
        std::vector<CellState> states;
        std::vector<int> runs;
        if (role == found_.end()) {
            // The listing does not name this sector at all.
            states.push_back(CellState::Outside);
        } else {
            states.assign(role->second.states.begin(), role->second.states.end());
            runs = role->second.runs;
        }
        // An ID and a size code are other than the file system's geometry
        // gives, not than the cuts' layout.
        for (CellState state : sectorStates(s)) {
            if (state != CellState::OtherSizeCode && state != CellState::OtherId) states.push_back(state);
        }
        const d88fs::Geometry& g = fs_.listing.geometry;
        // At least 1, so that a geometry of 0 tracks per cylinder cannot divide by zero.
        const int perCylinder = std::max(1, g.tracksPerCylinder);
        // With 2 tracks per cylinder, track 5 must carry C 2 and H 1.
        if (s.entry.c != track.index / perCylinder || s.entry.h != track.index % perCylinder) {
            states.push_back(CellState::OtherId);
        }
        if (s.entry.n != g.sizeCode) states.push_back(CellState::OtherSizeCode);
        // The states come from several sources, so they are put back into enumeration order.
        std::sort(states.begin(), states.end());
        return MapSector{s.entry, std::move(states), std::move(runs)};
    }

    // The sectors the listing names that the track does not hold, each in
    // its number's column unless a sector of the track stands there.
    std::vector<MapCell> missingOf(const TrackReport& track) const {
        std::set<int> taken;
        for (const SectorReport& s : track.sectors) taken.insert(layout_.columnOf.at({s.entry.r, s.repeat}));
        std::vector<MapCell> cells;
        // Keys sort by track and then by number, so this visits just this track's entries, lowest
        // number first.
        for (auto i = missing_.lower_bound({track.index, 0}); i != missing_.end() && i->first.first == track.index; ++i) {
            const auto column = layout_.columnOf.find({i->first.second, 0});
            // The insert also claims the column, so of two missing numbers that share one, only
            // the lower gets a cell. A number without a column is not drawn.
            if (column == layout_.columnOf.end() || !taken.insert(column->second).second) continue;
            std::set<CellState> states = i->second.states;
            states.insert(CellState::Missing);
            cells.push_back({column->second, {}, {states.begin(), states.end()}, i->second.runs});
        }
        return cells;
    }

    // The first sector each short file could not read, in the cell of the
    // very sector when it was found.
    void markUnread(int rows) {
        std::map<int, const TrackReport*> tracks;
        for (const TrackReport& track : disk_.tracks) tracks[track.index] = &track;
        for (std::size_t i = 0; i < fs_.files.size(); ++i) {
            const d88fs::FileData& data = fs_.files[i].data;
            if (data.stop != d88fs::FileStop::SectorUnreadable) continue;
            const SectorAddress& at = data.stopSector.address;
            if (at.track < 0 || at.track >= rows) continue;
            // Repeat 0 stands unless the sector was found; then its own repeat picks the column,
            // so a second sector of the same number is not confused with the first.
            SectorKey key{at.r, 0};
            const auto track = tracks.find(at.track);
            const auto place = static_cast<std::size_t>(data.stopSector.index);
            // The sign is tested before place is used, because a negative index turns into a huge
            // value in the cast.
            if (data.stopSector.index >= 0 && track != tracks.end() && place < track->second->sectors.size()) {
                key.repeat = track->second->sectors[place].repeat;
            }
            const auto column = layout_.columnOf.find(key);
            // For these two reasons the sector was there but its data fell short, so its index is
            // passed along; otherwise -1 is.
            const bool found = data.reason == StopReason::SectorShort || data.reason == StopReason::DataCutOff;
            if (column != layout_.columnOf.end()) {
                model_.unread.push_back({static_cast<int>(i), at.track, column->second, found ? data.stopped.index : -1});
            }
        }
    }

    const ImageReport& image_;
    std::size_t diskIndex_;
    // Must stay declared before fs_, which is initialised from it: members are initialised in
    // declaration order.
    const DiskReport& disk_;
    const FileSystemCuts& fs_;
    MapModel& model_;
    ColumnLayout layout_;
    std::map<std::pair<int, int>, Role> found_;    // by track and place in its file order
    std::map<std::pair<int, int>, Role> missing_;  // by track and sector number
    std::vector<int> tracks_;                      // of every sector the listing names
};

}  // namespace

std::optional<MapModel> buildFileMapModel(const ImageReport& image, std::size_t disk) {
    // The builder indexes the disk and dereferences its file system unchecked, so both conditions
    // are settled here; without either there is no map.
    if (disk >= image.disks.size() || !image.disks[disk].fileSystem) return std::nullopt;
    MapModel model{};
    FileMapBuilder(image, disk, model).build();
    return model;
}

}  // namespace d88
