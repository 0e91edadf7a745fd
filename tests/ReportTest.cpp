// The report of an image, built over bytes in memory, and its three
// renderings: the text lines, the JSON document and the SVG map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "DiskMap.h"
#include "FailingSource.h"
#include "FsImageBuilder.h"
#include "ImageBuilder.h"
#include "ImageReport.h"
#include "JsonReport.h"
#include "MapJson.h"
#include "MapModel.h"
#include "MemorySource.h"
#include "TextReport.h"

namespace {

using d88test::Bytes;
using d88test::DiskSpec;
using d88test::field;
using d88test::SectorSpec;
using d88test::standardDisk;
using nlohmann::json;

struct Reported {
    d88::ImageReport report;
    std::string text;
};

d88::ImageReport reportOf(const Bytes& image, const std::string& name = "image.d88") {
    d88::MemorySource source(image.data(), image.size());
    d88::DiskImageReader reader(source);
    return d88::reportImage(reader, name);
}

std::string lineOf(const std::string& text, const std::string& prefix) {
    std::size_t at = text.find("\n" + prefix);
    if (at == std::string::npos) return "";
    at += 1;
    return text.substr(at, text.find('\n', at) - at);
}

// Track 3 (C 1 H 1) bent one way per case.
TEST(Report, NamesWhatIsOddAboutATrack) {
    struct Case {
        const char* what;
        void (*bend)(DiskSpec&);
        std::string line;  // of track 3, after "disk 0 track 3: "
    };
    const Case cases[] = {
        {"out of order", [](DiskSpec& d) { std::swap(d.tracks[3].sectors[0], d.tracks[3].sectors[1]); },
         "sectors 1-16, size code 1, stored out of order"},
        {"another size code", [](DiskSpec& d) { d.tracks[3].sectors[4].n = 2; }, "; 1 of another size code than 1"},
        {"wrong cylinder", [](DiskSpec& d) { d.tracks[3].sectors[0].c = 9; }, "; 1 with an ID other than C 1 H 1"},
        {"extra sector", [](DiskSpec& d) { d.tracks[3].sectors.push_back({1, 1, 17, 1, {}, {}, Bytes(256)}); },
         "; extra sector 17"},
        {"missing and repeated", [](DiskSpec& d) { d.tracks[3].sectors[8].r = 2; }, "; missing sector 9; repeated sector 2"},
        {"entry inside the header", [](DiskSpec& d) { d.trackEntryOverride[3] = 672; },
         "; entry 672 points inside the 688-byte image header"},
        {"no sector", [](DiskSpec& d) { d.tracks[3].sectors[0].countField = 0; }, "0 sectors; no sector header could be read"},
        // 70 sectors with sector 16 only past the listing's 64: not said to be missing.
        {"more than listed",
         [](DiskSpec& d) {
             auto& sectors = d.tracks[3].sectors;
             sectors.pop_back();
             for (int i = 0; i < 54; ++i) sectors.push_back({1, 1, 20, 1, {}, {}, Bytes(16)});
             sectors.push_back({1, 1, 16, 1, {}, {}, Bytes(256)});
         },
         "; repeated sector 20; extra sector 20; more sectors than the listing holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskSpec disk = standardDisk();
        c.bend(disk);
        const std::string line = lineOf(d88::renderText(reportOf(d88test::buildImage({disk}))), "disk 0 track 3: ");
        if (c.line[0] == ';') {
            EXPECT_NE(line.find(c.line), std::string::npos) << line;
            EXPECT_EQ(line.find("missing sector 16"), std::string::npos) << line;
        } else {
            EXPECT_EQ(line, "disk 0 track 3: " + c.line);
        }
    }
}

// Standard tracks one after another, each in order, share one line; any
// other track, a lone standard one and a gap end the run.
TEST(Report, RunsOfStandardTracksShareALine) {
    struct Case {
        const char* what;
        void (*bend)(DiskSpec&);
        std::vector<std::string> lines;  // every track line, in order
    };
    const std::string standard = ": sectors 1-16, size code 1";
    const Case cases[] = {
        {"all standard", [](DiskSpec&) {}, {"disk 0 tracks 0-79" + standard}},
        {"one out of order", [](DiskSpec& d) { std::swap(d.tracks[3].sectors[0], d.tracks[3].sectors[1]); },
         {"disk 0 tracks 0-2" + standard, "disk 0 track 3" + standard + ", stored out of order",
          "disk 0 tracks 4-79" + standard}},
        {"a gap", [](DiskSpec& d) { d.tracks.erase(40); }, {"disk 0 tracks 0-39" + standard, "disk 0 tracks 41-79" + standard}},
        {"lone ones",
         [](DiskSpec& d) {
             for (int t = 2; t < 80; ++t) d.tracks.erase(t);
             d.tracks[0].sectors[0].countField = 0;
         },
         {"disk 0 track 0: 0 sectors; no sector header could be read", "disk 0 track 1" + standard}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskSpec disk = standardDisk();
        c.bend(disk);
        const std::string text = d88::renderText(reportOf(d88test::buildImage({disk})));
        std::vector<std::string> lines;
        for (std::size_t at = text.find("\ndisk 0 track"); at != std::string::npos; at = text.find("\ndisk 0 track", at + 1)) {
            lines.push_back(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(Report, ReasonsComeFromWhatTheLookupFound) {
    DiskSpec disk = standardDisk();
    disk.tracks[0].sectors[1].data.clear();  // PROG's first sector holds nothing
    for (int t = 74; t < 80; ++t) disk.tracks.erase(t);
    const Bytes whole = d88test::buildImage({disk});
    // The file ends 100 bytes into track 73 sector 3: MB007 is cut short there.
    const std::ptrdiff_t track73 = d88::le32(whole.data() + 0x20 + 4 * 73);
    const std::string text = d88::renderText(reportOf(Bytes(whole.begin(), whole.begin() + track73 + 2 * 272 + 16 + 100)));
    EXPECT_EQ(lineOf(text, "cut PROG:"),
              "cut PROG: 24320 bytes: not written, first unread sector track 0 C 0 H 0 R 2 N 1 (sector holds 0 of 256 bytes)");
    EXPECT_EQ(lineOf(text, "cut MB007:"),
              "cut MB007: 1024 bytes: short, 256 bytes read, first unread sector track 73 C 36 H 1 R 3 N 1 "
              "(data cut off by the end of the disk or file after 100 of 256 bytes)");
    EXPECT_EQ(lineOf(text, "cut MA007:"),
              "cut MA007: 2304 bytes: not written, first unread sector track 73 C 36 H 1 R 6 N 1 (sector not found)");
}

// Each reason a cut can stop for, made by bending a standard disk: the text
// line and the JSON reason say the same thing in their own words.
TEST(Report, EveryStopReasonIsNamedAlikeInTextAndJson) {
    struct Case {
        const char* what;
        void (*bend)(DiskSpec&);
        std::size_t keep;  // bytes of the image kept, 0 for all
        const char* cut;
        std::string line;   // after "cut NAME: LENGTH bytes: "
        const char* reason;  // JSON first_unread.reason, null when whole
        int dataSize, dataPresent;  // for the reasons that found the sector
    };
    // Track 73, the last one, stops 100 bytes into its sector 3's data.
    const std::size_t track73 = 688 + 73 * 16 * 272;
    const Case cases[] = {
        {"whole", [](DiskSpec&) {}, 0, "FMDRV", "whole", nullptr, 0, 0},
        {"track absent", [](DiskSpec& d) { d.tracks.erase(39); }, 0, "FMDRV",
         "not written, first unread sector track 39 C 19 H 1 R 5 N 1 (track absent)", "track_absent", 0, 0},
        {"sector not found", [](DiskSpec& d) { d.tracks[39].sectors[6].r = 99; }, 0, "FMDRV",
         "short, 512 bytes read, first unread sector track 39 C 19 H 1 R 7 N 1 (sector not found)",
         "sector_not_found", 0, 0},
        {"sector short", [](DiskSpec& d) { d.tracks[39].sectors[4].data.resize(100); }, 0, "FMDRV",
         "not written, first unread sector track 39 C 19 H 1 R 5 N 1 (sector holds 100 of 256 bytes)",
         "sector_short", 100, 100},
        {"data cut off", [](DiskSpec& d) { for (int t = 74; t < 80; ++t) d.tracks.erase(t); },
         track73 + 2 * 272 + 16 + 100, "MB007",
         "short, 256 bytes read, first unread sector track 73 C 36 H 1 R 3 N 1 "
         "(data cut off by the end of the disk or file after 100 of 256 bytes)",
         "data_cut_short", 256, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskSpec disk = standardDisk();
        c.bend(disk);
        Bytes image = d88test::buildImage({disk});
        if (c.keep != 0) image.resize(c.keep);
        const d88::ImageReport report = reportOf(image);
        const std::string name = c.cut;
        const std::string length = name == "FMDRV" ? "4096" : "1024";
        EXPECT_EQ(lineOf(d88::renderText(report), "cut " + name + ":"), "cut " + name + ": " + length + " bytes: " + c.line);
        const json cuts = json::parse(d88::renderJson({report}))["images"][0]["cuts"];
        const auto cut = std::find_if(cuts.begin(), cuts.end(), [&](const json& j) { return j["name"] == name; });
        ASSERT_NE(cut, cuts.end());
        const json& unread = (*cut)["first_unread"];
        if (c.reason == nullptr) {
            EXPECT_TRUE(unread.is_null());
            continue;
        }
        EXPECT_EQ(unread["reason"], c.reason);
        EXPECT_EQ(unread.value("data_size", 0), c.dataSize);
        EXPECT_EQ(unread.value("data_present", 0), c.dataPresent);
    }
}

TEST(Report, ReadErrorLeavesNothingButTheError) {
    const Bytes image = d88test::buildImage({standardDisk()});
    d88test::FailingSource source(image, 50000);
    d88::DiskImageReader reader(source);
    const d88::ImageReport report = d88::reportImage(reader, "bad.d88");
    EXPECT_EQ(report.status, d88::ImageStatus::CannotRead);
    EXPECT_EQ(report.error, std::errc::io_error);
    EXPECT_TRUE(report.disks.empty());
    EXPECT_TRUE(report.cuts.empty());
    const json parsed = json::parse(d88::renderJson({report}));
    EXPECT_EQ(parsed["images"][0]["status"], "cannot_read");
    EXPECT_FALSE(parsed["images"][0].contains("disks"));
}

TEST(Report, JsonKeepsImageBytesAsHexAndEscapedText) {
    DiskSpec disk = standardDisk();
    disk.name = {0x83, 0x65, 0x83, 0x58, 0x1B, '"', 'A'};  // Shift_JIS, ESC and a quote
    disk.tracks.erase(57);
    disk.tracks[3].sectors[4].data.resize(100);
    disk.tracks[9].sectors[2].deleted = 0x10;
    const d88::ImageReport report = reportOf(d88test::buildImage({disk, standardDisk("TWO")}), "n\xE4me.d88");
    const json parsed = json::parse(d88::renderJson({report, report}));
    EXPECT_EQ(parsed["format_version"], d88::kJsonFormatVersion);
    ASSERT_EQ(parsed["images"].size(), 2u);
    const json& image = parsed["images"][0];
    EXPECT_EQ(image["path"]["hex"], "6ee46d652e643838");
    EXPECT_EQ(image["path"]["text"], "n\\xE4me.d88");
    ASSERT_EQ(image["disks"].size(), 2u);
    const json& first = image["disks"][0];
    EXPECT_EQ(first["name"]["hex"], "836583581b2241");
    EXPECT_EQ(first["name"]["text"], "\\x83e\\x83X\\x1B\"A");
    EXPECT_EQ(first["tracks"].size(), 79u);
    EXPECT_EQ(image["disks"][1]["offset"], first["size_field"]);

    const json& track9 = first["tracks"][9];
    EXPECT_EQ(track9["index"], 9);
    EXPECT_EQ(track9["sectors"][2]["deleted"], 0x10);
    EXPECT_EQ(track9["sectors"][2]["data_offset"], report.disks[0].tracks[9].sectors[2].entry.dataOffset);

    ASSERT_EQ(image["cuts"].size(), 19u);
    const json& prog = image["cuts"][0];
    EXPECT_EQ(prog["name"], "PROG");
    EXPECT_EQ(prog["outcome"], "short");
    EXPECT_EQ(prog["bytes_read"], 13056);
    EXPECT_EQ(prog["first_unread"]["track"], 3);
    EXPECT_EQ(prog["first_unread"]["r"], 5);
    EXPECT_EQ(prog["first_unread"]["reason"], "sector_short");
    EXPECT_EQ(prog["first_unread"]["data_present"], 100);
    EXPECT_EQ(prog["sectors"].size(), 13056u / 256);
    const json& ma001 = image["cuts"][4];
    EXPECT_EQ(ma001["outcome"], "not_written");
    EXPECT_EQ(ma001["first_unread"]["reason"], "track_absent");
    EXPECT_EQ(image["cuts"][1]["outcome"], "whole");
    EXPECT_TRUE(image["cuts"][1]["first_unread"].is_null());
    // The sectors a cut read carry its name.
    EXPECT_EQ(first["tracks"][0]["sectors"][1]["cuts"], json::array({"PROG"}));
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

TEST(Report, MapHasACellPerSectorAndMarksWhatIsWrong) {
    const std::string standard = d88::renderMap(reportOf(d88test::buildImage({standardDisk()})));
    // 80 tracks of 16 sectors, each cell with its title.
    EXPECT_EQ(count(standard, "<title>track "), 80 * 16);
    EXPECT_NE(standard.find("<title>track 0: C/H/R/N 0/0/2/1, 256 bytes at 0x3D0, ok; PROG</title>"), std::string::npos);
    EXPECT_NE(standard.find("PSGDRV, MA000"), std::string::npos) << "a sector two cuts read names both";
    EXPECT_EQ(standard.find("missing"), std::string::npos) << "the legend names only states present";
    EXPECT_EQ(standard.find("<script"), std::string::npos);
    EXPECT_LT(standard.size(), 200000u);

    DiskSpec disk = standardDisk();
    disk.tracks[3].sectors[4].data.resize(100);  // PROG stops here
    disk.tracks[41].sectors.erase(disk.tracks[41].sectors.begin() + 2);  // MA000 and PSGDRV stop at sector 3
    disk.tracks[9].sectors[2].deleted = 0x10;
    disk.tracks[9].sectors[3].status = 0xB0;
    disk.tracks[10].sectors[6].r = 3;
    disk.tracks[11].sectors[0].n = 2;
    disk.tracks.erase(57);
    const d88::ImageReport report = reportOf(d88test::buildImage({disk}));
    const std::string damaged = d88::renderMap(report);
    for (const char* state : {">missing<", ">short data<", ">other size code<", ">repeated ID<", ">deleted data<",
                              ">non-zero status<", ">first sector a cut could not read<"}) {
        EXPECT_NE(damaged.find(state), std::string::npos) << state;
    }
    int incomplete = 0;
    for (const d88::CutResult& cut : report.cuts) {
        if (cut.status == d88::CutStatus::Whole) continue;
        ++incomplete;
        EXPECT_NE(damaged.find(std::string("<title>") + cut.cut.name + ": first unread sector</title>"), std::string::npos)
            << cut.cut.name;
    }
    EXPECT_EQ(incomplete, 1 + 2 + 3);  // PROG; PSGDRV, MA000; MA001, MA002, MB006
    EXPECT_EQ(count(damaged, ": first unread sector</title>"), incomplete);
}

// The text of every element whose text begins with start, to the next '<'.
std::vector<std::string> textsAfter(const std::string& svg, const std::string& start) {
    std::vector<std::string> texts;
    for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at)) {
        at += start.size();
        texts.push_back(svg.substr(at, svg.find('<', at) - at));
    }
    return texts;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int mapWidth(const std::string& svg) {
    std::smatch m;
    return std::regex_search(svg, m, std::regex("<svg [^>]*width=\"([0-9]+)\"")) ? std::stoi(m[1]) : -1;
}

// The names at the right of each row, by track: the cuts whose run starts there.
std::map<int, std::string> rowNotes(const std::string& svg) {
    std::map<int, std::string> notes;
    const std::regex note("\n<text x=\"[0-9]+\" y=\"([0-9]+)\">([^<]*)</text>");
    for (std::sregex_iterator i(svg.begin(), svg.end(), note), end; i != end; ++i) {
        notes[(std::stoi((*i)[1]) - (d88::kCellHeight - 4) - d88::kTop) / d88::kCellHeight] = (*i)[2];
    }
    return notes;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

std::string hexOf(std::int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// 164 tracks of 64 sectors of 256 bytes; sector i of track t is numbered r(t, i).
DiskSpec fullDisk(int (*r)(int t, int i)) {
    DiskSpec disk;
    disk.name = {'W', 'I', 'D', 'E'};
    for (int t = 0; t < 164; ++t) {
        const auto c = static_cast<unsigned char>(t / 2), h = static_cast<unsigned char>(t % 2);
        for (int i = 0; i < 64; ++i) {
            disk.tracks[t].sectors.push_back({c, h, static_cast<unsigned char>(r(t, i)), 1, {}, {}, Bytes(256)});
        }
    }
    return disk;
}

// A standard disk with sectors 17 to 16 + extra, one each on tracks 0, 2, 4, ...
DiskSpec withExtraSectors(int extra) {
    DiskSpec disk = standardDisk();
    for (int i = 0; i < extra; ++i) {
        const auto c = static_cast<unsigned char>(i), r = static_cast<unsigned char>(17 + i);
        disk.tracks[2 * i].sectors.push_back({c, 0, r, 1, {}, {}, Bytes(256)});
    }
    return disk;
}

// Past the 16 standard columns, 16 numbers or repeats get columns of their
// own and every further one shares a last column, whose title lists them.
TEST(Report, MapWidthHasABoundHoweverManySectorNumbersThereAre) {
    // Each track's own number, 64 times: 10,496 pairs of a number and a repeat.
    std::vector<std::string> repeats = {"17+16 to 17+63"};
    for (int r = 18; r <= 180; ++r) repeats.push_back(std::to_string(r) + " to " + std::to_string(r) + "+63");
    // Sectors 1 to 16 and 48 odd numbers from 17 to 255 by turns, 120 in
    // all: 17 to 47 get columns of their own, and no two of the rest follow
    // each other.
    std::vector<std::string> odd;
    for (int r = 49; r <= 255; r += 2) odd.push_back(std::to_string(r));
    struct Case {
        const char* what;
        DiskSpec disk;
        int columns;
        std::string shared;  // what the shared column's title lists; empty for no shared column
    };
    const Case cases[] = {
        {"16 extra numbers", withExtraSectors(16), 32, ""},
        {"17 extra numbers", withExtraSectors(17), 33, "33"},
        {"one number a track", fullDisk([](int t, int) { return 17 + t; }), 33, join(repeats)},
        {"64 numbers a track", fullDisk([](int t, int i) { return i < 16 ? i + 1 : 17 + 2 * ((t * 48 + i - 16) % 120); }),
         33, join(odd)},
    };
    const std::string label = " y=\"" + std::to_string(d88::kTop - 6) + "\" class=\"m\">";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const d88::ImageReport report = reportOf(d88test::buildImage({c.disk}));
        const std::string svg = d88::renderMap(report);
        EXPECT_EQ(count(svg, label), c.columns);
        EXPECT_EQ(mapWidth(svg), d88::columnX(c.columns) + d88::kNoteWidth);
        EXPECT_LT(mapWidth(svg), 4000);
        EXPECT_LT(svg.size(), 1000000u);
        const std::vector<std::string> shared = textsAfter(svg, "<title>sectors sharing this column: ");
        EXPECT_EQ(shared, c.shared.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shared});
        if (report.disks.front().tracks.size() < 164) continue;
        // Track 100's cell in the shared column names each of its sectors
        // there, those numbered past 48, one a line.
        const std::string head = " sectors in this column, each as C/H/R/N, data bytes at offset, state; cuts\n";
        const std::vector<std::string> titles = textsAfter(svg, "<title>track 100: ");
        const auto cell = std::find_if(titles.begin(), titles.end(),
                                       [&](const std::string& t) { return t.find(head) != std::string::npos; });
        if (cell == titles.end()) {
            ADD_FAILURE() << "no cell of track 100 in the shared column";
            continue;
        }
        std::set<std::string> lines;
        for (std::size_t at = cell->find('\n'); at != std::string::npos;) {
            const std::size_t next = cell->find('\n', at + 1);
            lines.insert(cell->substr(at + 1, next == std::string::npos ? next : next - at - 1));
            at = next;
        }
        std::set<std::string> expected;
        for (const d88::SectorReport& s : report.disks.front().tracks[100].sectors) {
            if (s.entry.r <= 48) continue;
            expected.insert("50/0/" + std::to_string(s.entry.r) + "/1, 256 at " + hexOf(s.entry.dataOffset) + ", " +
                            (s.repeated() ? "repeated ID" : "ok") + "; no cut");
        }
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(cell->substr(0, cell->find(' ')), std::to_string(expected.size()));
    }
}

// Every sector the JSON credits to a cut is one the cut read, by the track
// it read it from and its ID, and every sector a cut read is credited once.
void expectCutsCreditedByTrack(const json& image) {
    using Credit = std::tuple<std::string, int, int, int, int>;  // cut, track, C, H, R
    auto credit = [](const json& name, const json& track, const json& s) {
        return Credit{name.get<std::string>(), track.get<int>(), s["c"].get<int>(), s["h"].get<int>(), s["r"].get<int>()};
    };
    std::multiset<Credit> read, credited;
    for (const json& cut : image["cuts"]) {
        for (const json& s : cut["sectors"]) read.insert(credit(cut["name"], s["track"], s));
    }
    for (const json& track : image["disks"][0]["tracks"]) {
        for (const json& s : track["sectors"]) {
            for (const json& name : s["cuts"]) credited.insert(credit(name, track["index"], s));
        }
    }
    EXPECT_EQ(credited, read);
}

// A sector whose data is the very bytes of one FMDRV read, listed in a track
// FMDRV did not read it by: FMDRV marks the one it read only, in the JSON
// and on the map.
TEST(Report, CutsMarkTheSectorsOfTheTrackTheyWereReadBy) {
    struct Case {
        const char* what;
        Bytes image;
        std::size_t track, place;          // the sector FMDRV did not read
        std::size_t readTrack, readPlace;  // the one it read, at the same data offset
        std::string title;         // the start of the titles of track's cells FMDRV did not read, after "track N: "
        int titles;
    };
    // Track 38's entry copied from track 39's.
    Bytes copied = d88test::buildImage({standardDisk()});
    std::copy_n(copied.begin() + 0x20 + 4 * 39, 4, copied.begin() + 0x20 + 4 * 38);
    // Every header of track 39 counts 17 sectors, so that its walk reads
    // track 40's first header as its 17th.
    DiskSpec overstated = standardDisk();
    for (SectorSpec& s : overstated.tracks[39].sectors) s.countField = 17;
    const Case cases[] = {
        {"entry copied", copied, 38, 4, 39, 4, "C/H/R/N 19/1/", 16},
        {"count overstated", d88test::buildImage({overstated}), 39, 16, 40, 0, "C/H/R/N 20/0/1/1, ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const d88::ImageReport report = reportOf(c.image);
        const json image = json::parse(d88::renderJson({report}))["images"][0];
        expectCutsCreditedByTrack(image);
        const json& tracks = image["disks"][0]["tracks"];
        const json& unread = tracks[c.track]["sectors"][c.place];
        const json& read = tracks[c.readTrack]["sectors"][c.readPlace];
        EXPECT_EQ(unread["data_offset"], read["data_offset"]);
        EXPECT_EQ(unread["cuts"], json::array());
        EXPECT_EQ(read["cuts"], json::array({"FMDRV"}));
        for (const json& s : tracks[38]["sectors"]) EXPECT_EQ(s["cuts"], json::array());

        const std::string svg = d88::renderMap(report);
        for (const auto& [row, names] : rowNotes(svg)) {
            EXPECT_EQ(names.find("FMDRV") != std::string::npos, row == 39) << row << ": " << names;
        }
        int named = 0;
        for (const std::string& title : textsAfter(svg, "<title>track 39: ")) named += endsWith(title, "; FMDRV");
        EXPECT_EQ(named, 12);  // sectors 5 to 16
        const std::vector<std::string> titles =
            textsAfter(svg, "<title>track " + std::to_string(c.track) + ": " + c.title);
        EXPECT_EQ(static_cast<int>(titles.size()), c.titles);
        for (const std::string& title : titles) EXPECT_TRUE(endsWith(title, "; no cut")) << title;
    }
}

// The map's JSON for the page holds every sector of its disk with the facts
// d88info --json gives it, the cuts that read it by their place in the list,
// its states as a mask, and the first sector each incomplete cut could not
// read; the cuts belong to the first disk alone.
TEST(Report, MapJsonHoldsEverySectorOfItsDiskAsTheReportDoes) {
    DiskSpec first = standardDisk();
    first.tracks[3].sectors[4].data.resize(100);  // PROG stops here, a header found
    first.tracks[9].sectors[2].deleted = 0x10;
    first.tracks[9].sectors[3].status = 0xB0;
    first.tracks[10].sectors[6].r = 3;             // sector 3 twice, 7 missing
    first.tracks[11].sectors[0].n = 2;
    first.tracks[12].sectors[0].c = 9;
    first.tracks.erase(57);                        // MA001, MA002 and MB006 not written
    DiskSpec second = standardDisk("SECOND");
    second.tracks[5].sectors[0].deleted = 0x10;
    const d88::ImageReport report = reportOf(d88test::buildImage({first, second}));
    const json image = json::parse(d88::renderJson({report}))["images"][0];
    ASSERT_FALSE(d88::buildMapModel(report, 2));
    for (int disk = 0; disk < 2; ++disk) {
        SCOPED_TRACE(disk);
        const json map = json::parse(d88::renderMapJson(report, disk));
        EXPECT_EQ(map["disk"], disk);
        const json& states = map["states"];
        std::map<std::string, unsigned> bit;
        for (std::size_t i = 0; i < states.size(); ++i) bit[states[i]["code"]] = 1u << i;
        std::vector<std::string> cutNames;
        for (const json& cut : map["cuts"]) cutNames.push_back(cut["name"]);
        EXPECT_EQ(cutNames.size(), disk == 0 ? image["cuts"].size() : 0u);
        // Every sector the report lists, by track and place, as the map gives it.
        std::map<std::pair<int, int>, json> expected, actual;
        for (const json& track : image["disks"][static_cast<std::size_t>(disk)]["tracks"]) {
            for (std::size_t i = 0; i < track["sectors"].size(); ++i) {
                const json& s = track["sectors"][i];
                unsigned mask = 0;
                for (const char* flag : {"short_data", "other_size_code", "other_id"}) mask |= s[flag].get<bool>() ? bit[flag] : 0;
                mask |= s["repeated"].get<bool>() ? bit["repeated_id"] : 0;
                mask |= s["deleted"] != 0 ? bit["deleted"] : 0;
                mask |= s["status"] != 0 ? bit["status"] : 0;
                expected[{track["index"], static_cast<int>(i)}] =
                    json::array({i, s["c"], s["h"], s["r"], s["n"], s["sector_count"], s["density"], s["deleted"],
                                 s["status"], s["data_size"], s["data_offset"], s["data_present"], mask, s["cuts"]});
            }
        }
        int missing = 0;
        for (const json& row : map["rows"]) {
            for (const json& cell : row.value("cells", json::array())) {
                if (cell[3].empty()) {
                    EXPECT_EQ(cell[1], bit["missing"]);
                    ++missing;
                }
                for (json s : cell[3]) {
                    json names = json::array();
                    for (const json& cut : s[13]) names.push_back(cutNames.at(cut));
                    s[13] = names;
                    EXPECT_EQ(s[14], json::array());  // no file system, no files
                    EXPECT_EQ(s[15], nullptr);
                    s.erase(14);
                    s.erase(14);
                    actual[{row["track"], s[0]}] = s;
                }
            }
        }
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(missing, disk == 0 ? 1 : 0);  // track 10 sector 7
        // PROG's first unread sector: track 3's fifth, whose header was found.
        const json unread = disk == 0 ? json::array({json::array({0, 3, 4, 4})}) : json::array();
        EXPECT_EQ(map["unread"].empty() ? json::array() : json::array({map["unread"][0]}), unread);
        EXPECT_EQ(map["unread"].size(), disk == 0 ? 4u : 0u);  // PROG; MA001, MA002, MB006
        EXPECT_EQ(map["rows"][57]["kind"], disk == 0 ? "absent" : "present");
    }
}

// On a disk with a file system, the map's JSON gives each sector the files
// that occupy it and the area it is in, as d88info --json lists them by
// track and place, and the sector that cut a file short.
TEST(Report, MapJsonGivesEachSectorItsFilesAndArea) {
    d88test::FatDisk fat(d88test::FatForm::Pc98TwoHD);
    fat.addFile(-1, d88test::field("ONE", 8), d88test::field("TXT", 3), Bytes(3000, 0x41));
    const int dir = fat.addDirectory(-1, d88test::field("SUB", 8));
    fat.addFile(dir, d88test::field("TWO", 8), d88test::field("BIN", 3), Bytes(2500, 0x42));
    const int broken = fat.addFile(-1, d88test::field("THREE", 8), d88test::field("DAT", 3), Bytes(2048, 0x43));
    DiskSpec disk = fat.build("FS");
    // THREE's second cluster is not on the disk: the file stops there.
    const int lost = fat.clusterSector(fat.files()[static_cast<std::size_t>(broken)].clusters[1]);
    const int lostTrack = fat.disk.trackOf(lost);
    auto& sectors = disk.tracks[lostTrack].sectors;
    const int lostR = fat.disk.recordOf(lost);
    sectors.erase(std::remove_if(sectors.begin(), sectors.end(), [&](const SectorSpec& s) { return s.r == lostR; }),
                  sectors.end());
    const d88::ImageReport report = reportOf(d88test::buildImage({disk}));
    const json fs = json::parse(d88::renderJson({report}))["images"][0]["disks"][0]["file_system"];
    ASSERT_TRUE(fs.is_object());
    const json map = json::parse(d88::renderMapJson(report, 0));
    EXPECT_EQ(map["file_system"], "fat12");

    using Place = std::pair<int, int>;
    std::map<Place, std::set<std::string>> files, shownFiles;
    std::map<Place, std::string> areas, shownAreas;
    std::vector<std::string> names;
    for (const json& file : fs["files"]) {
        names.push_back(file["output_name"]);
        // A sector the disk lacks has no place and no cell.
        for (const json& s : file["sectors"]) {
            if (s["index"] >= 0) files[{s["track"], s["index"]}].insert(file["output_name"]);
        }
    }
    for (const json& area : fs["areas"]) {
        for (const json& s : area["sectors"]) areas[{s["track"], s["index"]}] = area["kind"];
    }
    for (const json& s : fs["free_sectors"]) areas[{s["track"], s["index"]}] = "free";
    ASSERT_EQ(map["files"].size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(map["files"][i]["name"], names[i]);
        EXPECT_EQ(map["files"][i]["label"], std::to_string(i + 1));
        EXPECT_EQ(map["files"][i]["outcome"], i == 2 ? "short" : "whole");
    }
    for (const json& row : map["rows"]) {
        for (const json& cell : row.value("cells", json::array())) {
            for (const json& s : cell[3]) {
                const Place place{row["track"], s[0]};
                for (const json& f : s[14]) shownFiles[place].insert(names.at(f));
                if (!s[15].is_null()) shownAreas[place] = s[15];
            }
        }
    }
    EXPECT_EQ(shownFiles, files);
    // SUB's own cluster is a directory's, besides the root's.
    std::size_t subdirectory = 0;
    for (auto& [place, area] : shownAreas) {
        if (area == "directory" && areas.count(place) == 0) {
            ++subdirectory;
            areas[place] = area;
        }
    }
    EXPECT_EQ(subdirectory, 1u);
    EXPECT_EQ(shownAreas, areas);
    // THREE stopped at the sector not found: no header, so no place.
    ASSERT_EQ(map["file_unread"].size(), 1u);
    EXPECT_EQ(map["file_unread"][0][0], 2);
    EXPECT_EQ(map["file_unread"][0][1], lostTrack);
    EXPECT_EQ(map["file_unread"][0][3], -1);
    EXPECT_EQ(map["columns"][map["file_unread"][0][2].get<std::size_t>()]["keys"][0][0], lostR);
}

// The file-system map ------------------------------------------------------

// A sector's cell on a file-system map as drawn: its fill, mark and title.
struct DrawnCell {
    std::string fill, mark, title;
};

// The map's cells of one sector each, by "T C/H/R" for a sector that is
// there and "T missing R" for one that is not.
std::map<std::string, DrawnCell> drawnCells(const std::string& svg) {
    std::map<std::string, DrawnCell> cells;
    const std::regex cell("<rect x=\"[0-9]+\" y=\"[0-9]+\" width=\"[0-9]+\" height=\"[0-9]+\" class=\"([^\"]+)\">"
                          "<title>(track ([0-9]+): (?:C/H/R/N ([0-9]+/[0-9]+/[0-9]+)/[0-9]+|sector ([0-9]+) missing)"
                          "[^<]*)</title></rect>(?:<text[^>]*>([^<]*)</text>)?");
    for (std::sregex_iterator i(svg.begin(), svg.end(), cell), end; i != end; ++i) {
        const std::smatch& m = *i;
        const std::string key = m[4].matched ? m[3].str() + " " + m[4].str() : m[3].str() + " missing " + m[5].str();
        cells[key] = {m[1], m[6], m[2]};
    }
    return cells;
}

// The key of a sector of the JSON's file_system, as drawnCells makes them.
std::string keyOf(const json& sector) {
    const std::string track = std::to_string(sector["track"].get<int>());
    if (sector["index"].get<int>() < 0) return track + " missing " + std::to_string(sector["r"].get<int>());
    return track + " " + std::to_string(sector["c"].get<int>()) + "/" + std::to_string(sector["h"].get<int>()) + "/" +
           std::to_string(sector["r"].get<int>());
}

// The key of a logical sector of a builder's disk.
std::string keyOf(const d88test::LogicalDisk& disk, int logical) {
    const int track = disk.trackOf(logical), heads = disk.geometry().heads;
    return std::to_string(track) + " " + std::to_string(track / heads) + "/" + std::to_string(track % heads) + "/" +
           std::to_string(disk.recordOf(logical));
}

// One disk of each file system, with a file cut short by a sector taken
// out of the image, a cluster in use by no entry, and the record of what
// the listing does not say: the unused ends of last clusters and the
// sectors of a subdirectory.
struct FsMapCase {
    const char* what;
    DiskSpec disk;
    std::vector<std::string> slack;      // keys of the sectors past a file's end in its last cluster
    std::vector<std::string> directory;  // keys of the sectors of the subdirectory SAVE
};

// Takes a logical sector of the builder's disk out of the disk built from it.
void dropSector(DiskSpec& built, const d88test::LogicalDisk& disk, int logical) {
    auto& sectors = built.tracks.at(disk.trackOf(logical)).sectors;
    const auto r = static_cast<unsigned char>(disk.recordOf(logical));
    sectors.erase(std::find_if(sectors.begin(), sectors.end(), [&](const SectorSpec& s) { return s.r == r; }));
}

// The sectors of a last cluster, from its first logical sector, past the used ones.
void addSlack(FsMapCase& c, const d88test::LogicalDisk& disk, int first, int used, int per) {
    for (int s = used; s < per; ++s) c.slack.push_back(keyOf(disk, first + s));
}

std::vector<FsMapCase> fsMapCases() {
    std::vector<FsMapCase> cases;
    {
        d88test::N88Disk n88;
        const auto hello = static_cast<std::size_t>(n88.add(field("HELLO", 6), field("BAS", 3), 0x00, Bytes(3 * 256, 'h')));
        const auto game = static_cast<std::size_t>(n88.add(field("GAME", 6), field("BIN", 3), 0x01, Bytes(12 * 256, 'g')));
        n88.setFat(100, 0xFE);  // reserved, though no system cluster
        FsMapCase c{"N88-BASIC", n88.build(), {}, {}};
        const auto& files = n88.files();
        addSlack(c, n88.disk, n88.clusterSector(files[hello].clusters.back()), 3, 8);
        addSlack(c, n88.disk, n88.clusterSector(files[game].clusters.back()), 4, 8);
        dropSector(c.disk, n88.disk, n88.clusterSector(files[game].clusters[1]));
        cases.push_back(std::move(c));
    }
    {
        d88test::HuDisk hu;
        const auto loader = static_cast<std::size_t>(hu.add(field("LOADER", 13), field("BAS", 3), 0x02, Bytes(300, 'l')));
        const auto game = static_cast<std::size_t>(hu.add(field("GAME", 13), field("BIN", 3), 0x01, Bytes(5000, 'g'), 0x3000, 0x3010));
        hu.setFat(60, 0x8F);  // a whole last cluster that no entry's chain reaches
        FsMapCase c{"Hu-BASIC", hu.build(), {}, {}};
        const auto& files = hu.files();
        addSlack(c, hu.disk, d88test::HuDisk::clusterSector(files[loader].clusters.back()), 2, 16);
        addSlack(c, hu.disk, d88test::HuDisk::clusterSector(files[game].clusters.back()), 4, 16);
        dropSector(c.disk, hu.disk, d88test::HuDisk::clusterSector(files[game].clusters[1]));
        cases.push_back(std::move(c));
    }
    // One-sided, the disk holds a track per cylinder: C = track index.
    for (const auto& [what, form] : {std::pair{"FAT12", d88test::FatForm::TwoDD9},
                                     std::pair{"FAT12 one-sided", d88test::FatForm::OneSided9}}) {
        d88test::FatDisk fat(form);
        fat.addFile(-1, field("README", 8), field("TXT", 3), Bytes(100, 'r'));
        const int game = fat.addFile(-1, field("GAME", 8), field("EXE", 3), Bytes(5000, 'g'));
        const int save = fat.addDirectory(-1, field("SAVE", 8));
        fat.addFile(save, field("SLOT1", 8), field("SAV", 3), Bytes(600, 's'));
        fat.setFat(200, 0xFF7);  // bad
        FsMapCase c{what, fat.build(), {}, {}};
        for (int cluster : fat.files()[static_cast<std::size_t>(save)].clusters) {
            for (int s = 0; s < fat.sectorsPerCluster(); ++s) c.directory.push_back(keyOf(fat.disk, fat.clusterSector(cluster) + s));
        }
        dropSector(c.disk, fat.disk, fat.clusterSector(fat.files()[static_cast<std::size_t>(game)].clusters[1]));
        cases.push_back(std::move(c));
    }
    return cases;
}

// Each file's sectors, as the JSON lists them, carry its number and name and
// no other file's; the file system's areas, its free sectors, those in use
// by no entry and the unused ends of last clusters carry their mark and
// name; the first sector the short file could not read is framed.
TEST(Report, FileSystemMapMarksEverySectorForWhatItIs) {
    const std::map<std::string, std::pair<std::string, std::string>> areas = {
        {"boot", {"boot sector", "B"}}, {"fat", {"FAT", "F"}},       {"directory", {"directory", "D"}},
        {"id", {"ID sector", "I"}},     {"reserved", {"reserved", "R"}},
    };
    for (const FsMapCase& c : fsMapCases()) {
        SCOPED_TRACE(c.what);
        const d88::ImageReport report = reportOf(d88test::buildImage({c.disk}));
        const std::optional<std::string> svg = d88::renderFileMap(report, 0);
        ASSERT_TRUE(svg.has_value());
        const std::map<std::string, DrawnCell> cells = drawnCells(*svg);
        const json fs = json::parse(d88::renderJson({report}))["images"][0]["disks"][0]["file_system"];
        const auto cellOf = [&](const std::string& key) {
            const auto found = cells.find(key);
            return found == cells.end() ? DrawnCell{"", "", "no cell for " + key} : found->second;
        };
        const auto titleOf = [&](const std::string& key) { return cellOf(key).title; };
        const auto titlesEndingWith = [&](const std::string& end) {
            return std::count_if(cells.begin(), cells.end(), [&](const auto& cell) { return endsWith(cell.second.title, end); });
        };
        const auto inLegend = [&](const std::string& label) {
            return svg->find("<text x=\"18\" y=\"9\">" + label + "</text>") != std::string::npos;
        };

        int framed = 0;
        for (std::size_t i = 0; i < fs["files"].size(); ++i) {
            const json& file = fs["files"][i];
            const std::string label = "#" + std::to_string(i + 1) + " " + file["output_name"].get<std::string>();
            SCOPED_TRACE(label);
            for (const json& s : file["sectors"]) {
                const DrawnCell cell = cellOf(keyOf(s));
                EXPECT_TRUE(endsWith(cell.title, "; " + label)) << cell.title;
                EXPECT_EQ(cell.fill.substr(0, 1), "k") << "in the file's colour: " << cell.title;
            }
            EXPECT_EQ(titlesEndingWith("; " + label), static_cast<std::ptrdiff_t>(file["sectors"].size()));
            EXPECT_TRUE(inLegend(label));
            if (!file.contains("first_unread")) continue;
            const json& at = file["first_unread"];
            const std::string frame = "<rect x=\"" + std::to_string(d88::columnX(at["r"].get<int>() - 1)) + "\" y=\"" +
                                      std::to_string(d88::rowY(at["track"].get<int>())) + "\" width=\"" +
                                      std::to_string(d88::kCellWidth - 1) + "\" height=\"" +
                                      std::to_string(d88::kCellHeight - 1) + "\" class=\"u\"><title>" + label +
                                      ": first unread sector</title>";
            framed += svg->find(frame) != std::string::npos;
        }
        EXPECT_EQ(framed, 1);
        EXPECT_EQ(count(*svg, ": first unread sector</title>"), 1);

        const auto expectMarked = [&](const std::vector<std::string>& keys, const std::string& name, const std::string& mark) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(keys.empty());
            for (const std::string& key : keys) {
                const auto found = cells.find(key);
                ASSERT_NE(found, cells.end()) << key;
                EXPECT_TRUE(endsWith(found->second.title, ", " + name + "; no file")) << found->second.title;
                EXPECT_EQ(found->second.mark, mark) << key;
                EXPECT_NE(found->second.fill.substr(0, 1), "k") << "in no file's colour: " << key;
            }
            EXPECT_TRUE(inLegend(name));
        };
        const auto keysOf = [](const json& sectors) {
            std::vector<std::string> keys;
            for (const json& s : sectors) keys.push_back(keyOf(s));
            return keys;
        };
        for (const json& area : fs["areas"]) {
            const auto& [name, mark] = areas.at(area["kind"].get<std::string>());
            expectMarked(keysOf(area["sectors"]), name, mark);
        }
        expectMarked(keysOf(fs["free_sectors"]), "free", "\xE2\x80\x93");
        expectMarked(keysOf(fs["unowned_sectors"]), "in use by no entry", "?");
        if (!c.slack.empty()) expectMarked(c.slack, "unused end of a last cluster", "~");
        EXPECT_EQ(titlesEndingWith(", unused end of a last cluster; no file"), static_cast<std::ptrdiff_t>(c.slack.size()));
        for (const std::string& key : c.directory) EXPECT_TRUE(endsWith(titleOf(key), ", directory; SAVE/")) << titleOf(key);
    }
}

// The notes of files starting in a row and the columns of sector numbers
// past the file system's both have a bound, as on the disk map.
TEST(Report, FileSystemMapWidthHasABound) {
    d88test::FatDisk fat(d88test::FatForm::TwoHD18);
    for (int i = 0; i < 60; ++i) {
        fat.addFile(-1, field("FILE" + std::to_string(i), 8), field("DAT", 3), Bytes(512, static_cast<unsigned char>(i)));
    }
    DiskSpec disk = fat.build();
    // Sectors 19 to 38 on track 10: 16 columns of their own and one shared.
    for (int r = 19; r <= 38; ++r) disk.tracks[10].sectors.push_back({5, 0, static_cast<unsigned char>(r), 2, {}, {}, Bytes(512)});
    const d88::ImageReport report = reportOf(d88test::buildImage({disk}));
    const std::string svg = d88::renderFileMap(report, 0).value();
    EXPECT_EQ(count(svg, " y=\"" + std::to_string(d88::kTop - 6) + "\" class=\"m\">"), 18 + 16 + 1);
    EXPECT_EQ(mapWidth(svg), d88::columnX(18 + 16 + 1) + d88::kWidestNotes);
    EXPECT_EQ(count(svg, "<text x=\"18\" y=\"9\">#"), 60);
}

}  // namespace
