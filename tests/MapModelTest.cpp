// The map models over small builder images, case by case: the columns, the
// rows and what each cell named holds (its sectors, states and runs), for
// the disk map, the file-system map and the difference map; then the one
// drawing of each model checked for its structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DiffMapModel.h"
#include "DiffMapSvg.h"
#include "DiffReport.h"
#include "DiskMap.h"
#include "FileMapModel.h"
#include "FsImageBuilder.h"
#include "ImageBuilder.h"
#include "ImageReport.h"
#include "MapModel.h"
#include "MemorySource.h"

namespace {

using d88::CellState;
using d88::RowKind;
using d88::SectorState;
using d88test::Bytes;
using d88test::DiskSpec;
using d88test::field;
using d88test::SectorSpec;
using d88test::standardDisk;

d88::ImageReport reportOf(const std::vector<DiskSpec>& disks) {
    const Bytes image = d88test::buildImage(disks);
    d88::MemorySource source(image.data(), image.size());
    d88::DiskImageReader reader(source);
    return d88::reportImage(reader, "image.d88");
}

// A comparison with the images it reads again for the sectors of a track.
struct Compared {
    Compared(const std::vector<DiskSpec>& a, const std::vector<DiskSpec>& b)
        : imageA(d88test::buildImage(a)), imageB(d88test::buildImage(b)), sourceA(imageA.data(), imageA.size()),
          sourceB(imageB.data(), imageB.size()), readerA(sourceA), readerB(sourceB),
          report(d88::compareImages(readerA, readerB, "a.d88", "b.d88")) {}
    const Bytes imageA, imageB;
    d88::MemorySource sourceA, sourceB;
    d88::DiskImageReader readerA, readerB;
    const d88::DiffReport report;
};

std::optional<d88::DiffMapModel> diffMapOf(const d88::DiffReport& report, int disk) {
    std::optional<d88::DiffMapModel> model;
    EXPECT_TRUE(d88::buildDiffMapModel(report, disk, model));
    return model;
}

std::string keyText(const d88::SectorKey& key) {
    return std::to_string(key.r) + (key.repeat > 0 ? "+" + std::to_string(key.repeat) : "");
}

// The columns left to right, the shared one as its keys in brackets.
std::string columnsText(const std::vector<d88::MapColumn>& columns) {
    std::string out;
    for (const d88::MapColumn& column : columns) {
        std::string label;
        for (const d88::SectorKey& key : column.keys) label += (label.empty() ? "" : " ") + keyText(key);
        out += (out.empty() ? "" : " ") + (column.shared ? "[" + label + "]" : label);
    }
    return out;
}

// "first first+1 ... last"
std::string span(int first, int last) {
    std::string out;
    for (int r = first; r <= last; ++r) out += (r > first ? " " : "") + std::to_string(r);
    return out;
}

int columnOf(const std::vector<d88::MapColumn>& columns, const d88::SectorKey& key) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        for (const d88::SectorKey& k : columns[i].keys) {
            if (k.r == key.r && k.repeat == key.repeat) return static_cast<int>(i);
        }
    }
    return -1;
}

// A cell's facts as one line: how many sectors it holds, its states, its runs.
std::string facts(std::size_t sectors, const std::vector<std::string>& states, const std::vector<std::string>& runs) {
    std::string out = std::to_string(sectors) + " sectors;";
    for (const std::string& s : states) out += " " + s;
    out += ";";
    for (const std::string& r : runs) out += " " + r;
    return out;
}

std::vector<std::string> stateNames(const std::vector<CellState>& states) {
    std::vector<std::string> names;
    for (CellState s : states) names.push_back(d88::cellStateInfo(s).name);
    return names;
}

// Whether a model was built with the columns and the number of rows a case
// gives; says what is not.
template <typename Model>
bool gridAsExpected(const std::optional<Model>& built, const std::string& columns, std::size_t rows) {
    if (!built) {
        ADD_FAILURE() << "no model";
        return false;
    }
    EXPECT_EQ(columnsText(built->columns), columns);
    EXPECT_EQ(built->rows.size(), rows);
    return built->rows.size() == rows;
}

// The disk map and the file-system map -------------------------------------

// A cell a case names: the track and a key of its column, and what it holds.
struct Cell {
    int track;
    d88::SectorKey key;
    std::size_t sectors;
    std::vector<CellState> states;
    std::vector<std::string> runs;  // by name
};

// The first sector an incomplete run could not read: its run, track and a
// key of its column.
struct Unread {
    std::string run;
    int track;
    d88::SectorKey key;
};

struct MapCase {
    const char* what;
    std::function<std::optional<d88::MapModel>()> build;
    std::string columns;
    std::size_t rows;
    std::vector<std::pair<int, RowKind>> rowKinds;  // the rows that are not Present
    std::vector<Cell> cells;
    bool othersPlain;  // every cell the case does not name holds one sector with no state
    std::vector<Unread> unread;
};

void expectModel(const MapCase& c) {
    SCOPED_TRACE(c.what);
    const std::optional<d88::MapModel> built = c.build();
    if (!gridAsExpected(built, c.columns, c.rows)) return;
    const d88::MapModel& model = *built;
    std::vector<std::pair<int, RowKind>> kinds;
    for (const d88::MapRow& row : model.rows) {
        EXPECT_EQ(row.track, static_cast<int>(&row - model.rows.data()));
        if (row.kind != RowKind::Present) kinds.emplace_back(row.track, row.kind);
    }
    EXPECT_EQ(kinds, c.rowKinds);
    auto runNames = [&](const std::vector<int>& runs) {
        std::vector<std::string> names;
        for (int run : runs) names.push_back(model.runs.at(static_cast<std::size_t>(run)).name);
        return names;
    };
    std::set<std::pair<int, int>> named;  // track, column
    for (const Cell& expected : c.cells) {
        const int column = columnOf(model.columns, expected.key);
        SCOPED_TRACE("track " + std::to_string(expected.track) + " sector " + keyText(expected.key));
        ASSERT_GE(column, 0) << "no column";
        named.insert({expected.track, column});
        const std::vector<d88::MapCell>& cells = model.rows.at(static_cast<std::size_t>(expected.track)).cells;
        const auto found = std::find_if(cells.begin(), cells.end(), [&](const d88::MapCell& m) { return m.column == column; });
        ASSERT_NE(found, cells.end()) << "no cell";
        EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [&](const d88::MapCell& m) { return m.column == column; }), 1);
        EXPECT_EQ(facts(found->sectors.size(), stateNames(found->states), runNames(found->runs)),
                  facts(expected.sectors, stateNames(expected.states), expected.runs));
    }
    if (c.othersPlain) {
        for (const d88::MapRow& row : model.rows) {
            for (const d88::MapCell& cell : row.cells) {
                if (named.count({row.track, cell.column}) > 0) continue;
                EXPECT_EQ(cell.sectors.size(), 1u) << "track " << row.track << " column " << cell.column;
                EXPECT_EQ(stateNames(cell.states), std::vector<std::string>{}) << "track " << row.track << " column " << cell.column;
            }
        }
    }
    std::vector<std::string> unread, expectedUnread;
    for (const d88::UnreadMark& m : model.unread) {
        unread.push_back(model.runs.at(static_cast<std::size_t>(m.run)).name + " " + std::to_string(m.row) + " " +
                         std::to_string(m.column));
    }
    for (const Unread& u : c.unread) {
        expectedUnread.push_back(u.run + " " + std::to_string(u.track) + " " + std::to_string(columnOf(model.columns, u.key)));
    }
    EXPECT_EQ(unread, expectedUnread);
}

// A standard disk bent in every way a disk map marks, the cuts it stops
// named; the second disk of its image is a plain standard one.
std::vector<DiskSpec> damagedImage() {
    DiskSpec disk = standardDisk();
    disk.tracks[3].sectors[4].data.resize(100);                         // PROG stops at sector 5, which is found
    disk.tracks[41].sectors.erase(disk.tracks[41].sectors.begin() + 2);  // PSGDRV and MA000 stop at sector 3, not found
    disk.tracks[9].sectors[2].deleted = 0x10;
    disk.tracks[9].sectors[3].status = 0xB0;
    disk.tracks[10].sectors[6].r = 3;  // sector 3 twice, 7 missing
    disk.tracks[11].sectors[0].n = 2;
    disk.tracks[12].sectors[0].c = 9;
    disk.tracks.erase(57);  // MA001, MA002 and MB006 start here: not written
    return {disk, standardDisk("SECOND")};
}

// Eighteen numbers past 16 on track 4 and a second sector 5 on track 6: the
// repeat sorts first, 17 to 31 take the rest of the own columns, 32 to 34
// share the last.
DiskSpec wideDisk() {
    DiskSpec disk = standardDisk();
    for (int r = 17; r <= 34; ++r) disk.tracks[4].sectors.push_back({2, 0, static_cast<unsigned char>(r), 1, {}, {}, Bytes(256)});
    disk.tracks[6].sectors.push_back({3, 0, 5, 1, {}, {}, Bytes(256)});
    return disk;
}

// The last track's entry one byte past the disk's size.
DiskSpec shortSizedDisk() {
    DiskSpec disk = standardDisk();
    disk.trackEntryOverride[79] = static_cast<std::uint32_t>(d88test::buildDisk(disk).size() + 1);
    return disk;
}

TEST(MapModel, DiskMapCellsHoldTheirSectorsStatesAndCuts) {
    const std::vector<DiskSpec> damaged = damagedImage();
    const std::vector<MapCase> cases = {
        {"standard disk", [] { return d88::buildMapModel(reportOf({standardDisk()})); }, span(1, 16), 80, {},
         {{0, {1, 0}, 1, {}, {}},
          {0, {2, 0}, 1, {}, {"PROG"}},
          {5, {16, 0}, 1, {}, {"PROG"}},
          {40, {4, 0}, 1, {}, {"FMDRV"}},
          {40, {12, 0}, 1, {}, {"PSGDRV", "MA000"}},
          {73, {5, 0}, 1, {}, {"MB007"}},
          {73, {6, 0}, 1, {}, {"MA007"}}},
         true, {}},
        {"damaged disk", [&] { return d88::buildMapModel(reportOf(damaged)); }, span(1, 16) + " 3+1", 80,
         {{57, RowKind::Absent}},
         {{3, {5, 0}, 1, {CellState::ShortData}, {}},  // not PROG's: it could not read it
          {9, {3, 0}, 1, {CellState::Deleted}, {}},
          {9, {4, 0}, 1, {CellState::Status}, {}},
          {10, {3, 0}, 1, {}, {}},
          {10, {3, 1}, 1, {CellState::RepeatedId}, {}},
          {10, {7, 0}, 0, {CellState::Missing}, {}},
          {11, {1, 0}, 1, {CellState::ShortData, CellState::OtherSizeCode}, {}},
          {12, {1, 0}, 1, {CellState::OtherId}, {}},
          {41, {2, 0}, 1, {}, {"PSGDRV", "MA000"}},
          {41, {3, 0}, 0, {CellState::Missing}, {}}},
         true,
         {{"PROG", 3, {5, 0}}, {"PSGDRV", 41, {3, 0}}, {"MA000", 41, {3, 0}}, {"MA001", 57, {7, 0}},
          {"MA002", 57, {15, 0}}, {"MB006", 57, {1, 0}}}},
        {"the second disk: no cuts", [&] { return d88::buildMapModel(reportOf(damaged), 1); }, span(1, 16), 80, {},
         {{0, {2, 0}, 1, {}, {}}, {40, {12, 0}, 1, {}, {}}}, true, {}},
        {"own columns up to a bound, then one shared", [] { return d88::buildMapModel(reportOf({wideDisk()})); },
         span(1, 16) + " 5+1 " + span(17, 31) + " [32 33 34]",
         80, {},
         {{4, {1, 0}, 1, {}, {"PROG"}},
          {4, {17, 0}, 1, {}, {}},
          {4, {31, 0}, 1, {}, {}},
          {4, {32, 0}, 3, {}, {}},
          {6, {5, 0}, 1, {}, {}},
          {6, {5, 1}, 1, {CellState::RepeatedId}, {}}},
         true, {}},
        {"an entry past the disk size", [] { return d88::buildMapModel(reportOf({shortSizedDisk()})); }, span(1, 16), 80,
         {{79, RowKind::PastDiskSize}}, {}, true, {}},
    };
    for (const MapCase& c : cases) expectModel(c);
}

// Each cut's cells are outlined span by span, row by row, and the cut is
// named in the row where its first cell stands.
TEST(MapModel, DiskMapOutlinesEachCutAndNamesItWhereItStarts) {
    const d88::MapModel model = *d88::buildMapModel(reportOf({standardDisk()}));
    std::vector<std::pair<int, std::string>> notes;
    for (const d88::MapRow& row : model.rows) {
        if (!row.starting.empty()) notes.emplace_back(row.track, d88::rowNote(model, row));
    }
    EXPECT_EQ(notes, (std::vector<std::pair<int, std::string>>{{0, "PROG"},
                                                              {39, "FMDRV"},
                                                              {40, "PSGDRV MA000"},
                                                              {41, "MB000"},
                                                              {55, "MB001 MB002 MB003"},
                                                              {56, "MB004 MB005"},
                                                              {57, "MA001 MA002 MB006"},
                                                              {58, "MA003 MA004"},
                                                              {59, "MA005 MA006"},
                                                              {73, "MA007 MB007"}}));
    auto spans = [&](int track) {
        std::vector<std::string> out;
        for (const d88::MapOutline& o : model.rows.at(static_cast<std::size_t>(track)).outlines) {
            out.push_back(model.runs.at(static_cast<std::size_t>(o.run)).name + " " + std::to_string(o.firstColumn + 1) + "-" +
                          std::to_string(o.lastColumn + 1));
        }
        return out;
    };
    EXPECT_EQ(spans(0), (std::vector<std::string>{"PROG 2-16"}));
    EXPECT_EQ(spans(40), (std::vector<std::string>{"FMDRV 1-4", "PSGDRV 5-16", "MA000 12-16"}));
    EXPECT_EQ(spans(41), (std::vector<std::string>{"PSGDRV 1-4", "MA000 1-10", "MB000 11-16"}));
    EXPECT_EQ(spans(6), std::vector<std::string>{});
}

TEST(MapModel, FileSystemMapCellsHoldTheirSectorsAreasAndFiles) {
    // N88-BASIC 2D: system track 37 (directory 1 to 12, ID 13, FAT 14 to
    // 16), clusters of 8 sectors, two a track. HELLO takes cluster 0 (track 0
    // sectors 1 to 3), GAME clusters 1 and 2 (track 0 from sector 9, track 1
    // to sector 4), whose second cluster's first sector is taken out.
    d88test::N88Disk n88;
    n88.add(field("HELLO", 6), field("BAS", 3), 0x00, Bytes(3 * 256, 'h'));
    n88.add(field("GAME", 6), field("BIN", 3), 0x01, Bytes(12 * 256, 'g'));
    n88.setFat(100, 0xFE);  // track 50's first cluster: in use, by no entry
    DiskSpec n88Disk = n88.build();
    n88Disk.tracks[1].sectors.erase(n88Disk.tracks[1].sectors.begin());
    // FAT12 720 KB, 9 sectors a track: boot sector, two FATs of 3 sectors,
    // a root directory of 7; README, then SAVE/. Track 5 holds a sector
    // 10 of 256 bytes, which is none of the file system's.
    d88test::FatDisk fat(d88test::FatForm::TwoDD9);
    const int readmeFile = fat.addFile(-1, field("README", 8), field("TXT", 3), Bytes(100, 'r'));
    const int save = fat.addDirectory(-1, field("SAVE", 8));
    DiskSpec fatDisk = fat.build();
    fatDisk.tracks[5].sectors.push_back({2, 1, 10, 1, {}, {}, Bytes(256)});
    auto at = [](const d88test::LogicalDisk& disk, int logical) {
        return std::pair{disk.trackOf(logical), d88::SectorKey{disk.recordOf(logical), 0}};
    };
    auto firstSector = [&](int file) { return at(fat.disk, fat.clusterSector(fat.files()[static_cast<std::size_t>(file)].clusters[0])); };
    const auto [readme, readmeKey] = firstSector(readmeFile);
    const auto [saveTrack, saveKey] = firstSector(save);
    const auto [root, rootKey] = at(fat.disk, fat.rootSector());
    const auto [fatTrack, fatKey] = at(fat.disk, 1);

    const std::vector<MapCase> cases = {
        {"N88-BASIC", [&] { return d88::buildFileMapModel(reportOf({n88Disk}), 0); }, span(1, 16), 80, {},
         {{0, {1, 0}, 1, {}, {"#1 HELLO.BAS"}},
          {0, {3, 0}, 1, {}, {"#1 HELLO.BAS"}},
          {0, {4, 0}, 1, {CellState::Slack}, {}},
          {0, {9, 0}, 1, {}, {"#2 GAME.BIN"}},
          {1, {1, 0}, 0, {CellState::Missing}, {"#2 GAME.BIN"}},
          {1, {4, 0}, 1, {}, {"#2 GAME.BIN"}},
          {1, {5, 0}, 1, {CellState::Slack}, {}},
          {2, {1, 0}, 1, {CellState::Free}, {}},
          {37, {1, 0}, 1, {CellState::Directory}, {}},
          {37, {13, 0}, 1, {CellState::Id}, {}},
          {37, {14, 0}, 1, {CellState::Fat}, {}},
          {50, {1, 0}, 1, {CellState::Unowned}, {}}},
         false, {{"#2 GAME.BIN", 1, {1, 0}}}},
        {"FAT12", [&] { return d88::buildFileMapModel(reportOf({fatDisk}), 0); }, span(1, 10), 160, {},
         {{0, {1, 0}, 1, {CellState::Boot}, {}},
          {fatTrack, fatKey, 1, {CellState::Fat}, {}},
          {root, rootKey, 1, {CellState::Directory}, {}},
          {readme, readmeKey, 1, {}, {"#1 README.TXT"}},
          {saveTrack, saveKey, 1, {CellState::Directory}, {"SAVE/"}},
          {5, {10, 0}, 1, {CellState::Outside}, {}},
          {100, {1, 0}, 1, {CellState::Free}, {}}},
         false, {}},
    };
    for (const MapCase& c : cases) expectModel(c);
    // Its cell is marked for what it is to the file system alone; its size
    // code, other than the file system's, is the sector's own state.
    const d88::MapModel model = *d88::buildFileMapModel(reportOf({fatDisk}), 0);
    const std::vector<d88::MapCell>& track5 = model.rows.at(5).cells;
    const auto cell = std::find_if(track5.begin(), track5.end(),
                                   [&](const d88::MapCell& m) { return m.column == columnOf(model.columns, {10, 0}); });
    ASSERT_NE(cell, track5.end());
    EXPECT_EQ(stateNames(cell->sectors.at(0).states), (std::vector<std::string>{"not the file system's", "other size code"}));
    EXPECT_FALSE(d88::buildFileMapModel(reportOf({standardDisk()}), 0)) << "no file system";
    EXPECT_FALSE(d88::buildFileMapModel(reportOf({n88Disk}), 1)) << "no such disk";
}

// The difference map ---------------------------------------------------------

struct DiffCell {
    int track;
    d88::SectorKey key;
    std::size_t sectors;
    SectorState state;
};

struct DiffCase {
    const char* what;
    std::vector<DiskSpec> a, b;
    int disk;
    std::string columns;
    std::vector<std::pair<int, d88::DiffRowKind>> rowKinds;  // the rows that are not Both
    std::size_t rows;
    std::vector<DiffCell> cells;  // every cell whose state is not Same
    std::vector<SectorState> legend;
};

const char* stateName(SectorState state) { return d88::diffStateLook(state).name; }

TEST(MapModel, DiffMapCellsHoldTheStateOfTheirSectors) {
    using d88::DiffRowKind;
    DiskSpec edited = standardDisk();
    edited.tracks[10].sectors[2].data[17] ^= 0xFF;  // sector 3
    edited.tracks[11].sectors[4].status = 0x10;     // sector 5
    edited.tracks[13].sectors.erase(edited.tracks[13].sectors.begin() + 8);  // sector 9
    edited.tracks.erase(20);
    // Track 4 with numbers past 16 that share the last column; in B one of
    // them differs, and track 6 holds a second sector 5.
    DiskSpec wide = wideDisk();
    wide.tracks[6].sectors.pop_back();
    DiskSpec wideEdited = wideDisk();
    wideEdited.tracks[4].sectors.back().data[0] ^= 0xFF;  // sector 34
    DiskSpec gapA = standardDisk(), gapB = standardDisk();
    gapA.tracks.erase(57);
    gapB.tracks.erase(57);
    gapB.tracks.erase(60);

    const std::vector<DiffCase> cases = {
        {"edits of one disk", {standardDisk()}, {edited}, 0, span(1, 16), {{20, DiffRowKind::OnlyInA}}, 80,
         {{10, {3, 0}, 1, SectorState::DataDiffers},
          {11, {5, 0}, 1, SectorState::IdOrFlagsDiffer},
          {13, {9, 0}, 1, SectorState::OnlyInA}},
         {SectorState::Same, SectorState::DataDiffers, SectorState::IdOrFlagsDiffer, SectorState::OnlyInA}},
        {"the shared column takes the first state that is not the same", {wide}, {wideEdited}, 0,
         span(1, 16) + " 5+1 " + span(17, 31) + " [32 33 34]", {}, 80,
         {{4, {32, 0}, 3, SectorState::DataDiffers}, {6, {5, 1}, 1, SectorState::OnlyInB}},
         {SectorState::Same, SectorState::DataDiffers, SectorState::OnlyInB}},
        {"tracks in one image or neither", {gapA}, {gapB}, 0, span(1, 16),
         {{57, DiffRowKind::Neither}, {60, DiffRowKind::OnlyInA}}, 80, {}, {SectorState::Same, SectorState::OnlyInA}},
        {"a disk only in B", {standardDisk()}, {standardDisk(), standardDisk("TWO")}, 1, span(1, 16), {}, 0, {}, {}},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Compared compared(c.a, c.b);
        const std::optional<d88::DiffMapModel> built = diffMapOf(compared.report, c.disk);
        if (!gridAsExpected(built, c.columns, c.rows)) continue;
        const d88::DiffMapModel& model = *built;
        std::vector<std::pair<int, DiffRowKind>> kinds;
        std::vector<std::string> cells, expected;
        for (const d88::DiffMapRow& row : model.rows) {
            if (row.kind != DiffRowKind::Both) {
                kinds.emplace_back(row.track, row.kind);
                EXPECT_TRUE(row.cells.empty());
                continue;
            }
            std::set<int> columns;
            for (const d88::DiffMapCell& cell : row.cells) {
                EXPECT_TRUE(columns.insert(cell.column).second) << "one cell a column";
                if (cell.state == SectorState::Same) {
                    EXPECT_EQ(cell.sectors.size(), 1u);
                    continue;
                }
                cells.push_back(std::to_string(row.track) + " " + std::to_string(cell.column) + ": " +
                                std::to_string(cell.sectors.size()) + " " + stateName(cell.state));
            }
        }
        for (const DiffCell& cell : c.cells) {
            expected.push_back(std::to_string(cell.track) + " " + std::to_string(columnOf(model.columns, cell.key)) + ": " +
                               std::to_string(cell.sectors) + " " + stateName(cell.state));
        }
        EXPECT_EQ(kinds, c.rowKinds);
        EXPECT_EQ(cells, expected);
        std::vector<SectorState> legend;
        for (const d88::DiffLegendEntry& entry : model.legend) legend.push_back(entry.state);
        EXPECT_EQ(legend, c.legend);
    }
    EXPECT_FALSE(diffMapOf(Compared({standardDisk()}, {standardDisk()}).report, 1)) << "a disk in neither";
}

// The drawings ---------------------------------------------------------------

// What keeps text from being well-formed XML as the maps write it, or
// nothing: a prolog, one root element, tags that close in order, attribute
// values quoted, and no '&' or '<' in text or values but as the start of a
// reference or a tag.
std::string xmlFault(const std::string& xml) {
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (xml.compare(0, prolog.size(), prolog) != 0) return "no prolog";
    const std::regex reference("&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9A-Fa-f]+);");
    const std::regex tag(R"(<(/?)([A-Za-z][A-Za-z0-9:-]*)((?:\s+[A-Za-z:-]+="[^"<]*")*)\s*(/?)>)");
    auto plain = [&](const std::string& text) {
        return std::regex_replace(text, reference, "").find_first_of("&<") == std::string::npos;
    };
    std::vector<std::string> open;
    int roots = 0;
    for (std::size_t at = prolog.size(); at < xml.size();) {
        const std::size_t next = xml.find('<', at);
        const std::string text = xml.substr(at, next - at);
        const std::string where = " at " + std::to_string(at);
        if (!plain(text)) return "a bare & in text" + where;
        if (open.empty() && text.find_first_not_of(" \n") != std::string::npos) return "text outside the root" + where;
        if (next == std::string::npos) break;
        std::smatch m;
        if (!std::regex_search(xml.cbegin() + static_cast<std::ptrdiff_t>(next), xml.cend(), m, tag,
                               std::regex_constants::match_continuous)) {
            return "no tag" + where;
        }
        if (!plain(m[3])) return "a bare & in an attribute" + where;
        if (m[1].length() > 0) {
            if (open.empty() || open.back() != m[2]) return "</" + m[2].str() + "> closes nothing open" + where;
            open.pop_back();
        } else {
            if (open.empty() && ++roots > 1) return "a second root" + where;
            if (m[4].length() == 0) open.push_back(m[2]);
        }
        at = next + static_cast<std::size_t>(m.length(0));
    }
    if (!open.empty()) return "<" + open.back() + "> never closed";
    return roots == 1 ? "" : "no root";
}

// The places of the rects that carry a title, as "x,y".
std::multiset<std::string> titledBoxes(const std::string& svg) {
    std::multiset<std::string> boxes;
    const std::regex box("<rect x=\"([0-9]+)\" y=\"([0-9]+)\"[^>]*><title>");
    for (std::sregex_iterator i(svg.begin(), svg.end(), box), end; i != end; ++i) boxes.insert((*i)[1].str() + "," + (*i)[2].str());
    const std::regex group("<g><title>[^<]*</title><rect x=\"([0-9]+)\" y=\"([0-9]+)\"");
    for (std::sregex_iterator i(svg.begin(), svg.end(), group), end; i != end; ++i) boxes.insert((*i)[1].str() + "," + (*i)[2].str());
    return boxes;
}

std::string place(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// The row labels in the order drawn, each as "y: text".
std::vector<std::string> rowLabels(const std::string& svg) {
    std::vector<std::string> labels;
    const std::regex label("<text x=\"[0-9]+\" y=\"([0-9]+)\" class=\"l\">([^<]*)</text>");
    for (std::sregex_iterator i(svg.begin(), svg.end(), label), end; i != end; ++i) labels.push_back((*i)[1].str() + ": " + (*i)[2].str());
    return labels;
}

// Each map is well-formed, labels every row of its model and draws every
// cell (or the whole row) at its place, with its title.
TEST(MapDrawing, EveryRowAndCellOfTheModelIsDrawn) {
    d88test::N88Disk n88;
    n88.add(field("HELLO", 6), field("BAS", 3), 0x00, Bytes(3 * 256, 'h'));
    // The damaged disk with wideDisk's shared column.
    std::vector<DiskSpec> disks = damagedImage();
    disks[0].tracks[4] = wideDisk().tracks[4];
    const d88::ImageReport damaged = reportOf(disks);
    const d88::ImageReport files = reportOf({n88.build()});
    DiskSpec edited = standardDisk();
    edited.tracks[10].sectors[2].data[17] ^= 0xFF;
    edited.tracks.erase(20);
    edited.writeProtect = 0x10;
    const Compared compared({standardDisk()}, {edited});
    const d88::DiffReport& diff = compared.report;

    auto expectDrawn = [](const std::string& svg, const std::multiset<std::string>& boxes, std::size_t rows, int notes) {
        EXPECT_EQ(xmlFault(svg), "");
        EXPECT_EQ(titledBoxes(svg), boxes);
        std::vector<std::string> labels;
        for (int track = 0; track < static_cast<int>(rows); ++track) {
            labels.push_back(std::to_string(d88::rowY(track) + notes * d88::kNoteLineHeight + d88::kCellHeight - 4) + ": T" +
                             std::to_string(track) + " C" + std::to_string(track / 2) + " H" + std::to_string(track % 2));
        }
        EXPECT_EQ(rowLabels(svg), labels);
    };
    {
        SCOPED_TRACE("disk map");
        const d88::MapModel model = *d88::buildMapModel(damaged);
        std::multiset<std::string> boxes;
        for (const d88::MapRow& row : model.rows) {
            if (row.kind != RowKind::Present) boxes.insert(place(d88::kLabelWidth, d88::rowY(row.track)));
            for (const d88::MapCell& cell : row.cells) boxes.insert(place(d88::columnX(cell.column), d88::rowY(row.track)));
        }
        for (const d88::UnreadMark& m : model.unread) boxes.insert(place(d88::columnX(m.column), d88::rowY(m.row)));
        expectDrawn(d88::renderMap(damaged), boxes, model.rows.size(), 0);
    }
    {
        SCOPED_TRACE("file-system map");
        const d88::MapModel model = *d88::buildFileMapModel(files, 0);
        std::multiset<std::string> boxes;
        for (const d88::MapRow& row : model.rows) {
            for (const d88::MapCell& cell : row.cells) boxes.insert(place(d88::columnX(cell.column), d88::rowY(row.track)));
        }
        expectDrawn(*d88::renderFileMap(files, 0), boxes, model.rows.size(), 0);
    }
    {
        SCOPED_TRACE("difference map");
        const d88::DiffMapModel model = *diffMapOf(diff, 0);
        const int notes = d88::noteCount(model);
        EXPECT_EQ(notes, 2);  // write-protect and size
        std::multiset<std::string> boxes;
        for (const d88::DiffMapRow& row : model.rows) {
            const int y = d88::rowY(row.track) + notes * d88::kNoteLineHeight;
            if (row.kind != d88::DiffRowKind::Both) boxes.insert(place(d88::kLabelWidth, y));
            for (const d88::DiffMapCell& cell : row.cells) boxes.insert(place(d88::columnX(cell.column), y));
        }
        expectDrawn(*d88::renderDiffMap(diff, 0), boxes, model.rows.size(), notes);
    }
}

}  // namespace
