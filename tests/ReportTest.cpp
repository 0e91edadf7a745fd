// The report of an image, built over bytes in memory, and its three
// renderings: the text lines, the JSON document and the SVG map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "DiskMap.h"
#include "FailingSource.h"
#include "ImageBuilder.h"
#include "ImageReport.h"
#include "JsonReport.h"
#include "MemorySource.h"
#include "TextReport.h"

namespace {

using d88test::Bytes;
using d88test::DiskSpec;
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
        {"standard", [](DiskSpec&) {}, "sectors 1-16, size code 1"},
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

}  // namespace
