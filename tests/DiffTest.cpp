// d88diff on images the image builder makes: each edit reported as exactly
// that edit, with cmp's and diff's exit status; its JSON, its map, the map's
// JSON for the page, and the comparison of an image that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "DiffJson.h"
#include "DiffMapJson.h"
#include "DiffMapSvg.h"
#include "DiffReport.h"
#include "DiffText.h"
#include "FailingSource.h"
#include "FsImageBuilder.h"
#include "ImageBuilder.h"
#include "MemorySource.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::DiskSpec;
using d88test::SectorSpec;
using d88test::standardDisk;
using nlohmann::json;

// Builds pairs of images that differ by known edits, compares them with d88diff or through the
// library, and checks what is reported. The program tests write both images into the fixture's
// temporary directory and examine the text, JSON or SVG that comes back; exit status 0 means no
// counted difference, 1 a difference and 2 trouble. The library tests keep images, sources and
// readers alive as long as the report is used, because rendering it reads the sectors again. Edits
// are made to a DiskSpec before the image is built, so sizes in the image follow from them.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Finds the first stored sector with this R; C, H and N are not looked at. The reference leads
// into the spec itself, so assigning through it is the edit, and it may go stale once sectors are
// added to or removed from the track. A missing sector throws, so a mistyped case fails instead of
// comparing images that were never edited.
SectorSpec& sector(DiskSpec& disk, int track, int r) {
    for (SectorSpec& s : disk.tracks[track].sectors) {
        if (s.r == r) return s;
    }
    throw std::logic_error("no such sector");
}

// Gives each test a directory of its own for the pair of images. The paths only name the files,
// which exist once write() has run.
class DiffTest : public ::testing::Test {
protected:
    std::string a() const { return dir.file("a.d88"); }
    std::string b() const { return dir.file("b.d88"); }

    // The program runs with the test's directory as its working directory, so a relative name such
    // as diff.svg ends up there.
    d88test::Result diff(const std::vector<std::string>& args) {
        return d88test::runProgram(d88test::programPath(D88DIFF_PATH), args, dir.path(), dir);
    }

    // Replaces both images, so a loop can call it once for each case.
    void write(const std::vector<DiskSpec>& first, const std::vector<DiskSpec>& second) {
        d88test::writeFile(a(), d88test::buildImage(first));
        d88test::writeFile(b(), d88test::buildImage(second));
    }

    d88test::TempDir dir;
};

TEST_F(DiffTest, EachEditIsReportedAsExactlyThatEdit) {
    struct Case {
        const char* what;
        // Takes the whole list and not one disk, so that a case can also add a disk to B.
        std::function<void(std::vector<DiskSpec>&)> edit;  // of B, a copy of A's one standard disk
        int status;
        // The complete output in its order, so an additional line fails the case as well as a
        // missing one.
        std::vector<std::string> lines;
    };
    // Sector IDs read C/H/R/N, and tracks alternate between the heads: track 10 is 5/0 and track 5
    // is 2/1. A track has 16 sectors of 256 data bytes, each with a 16-byte header, so losing a
    // track takes 16 * 272 = 4352 bytes from the 348848, and losing a sector takes 272. PROG's
    // offset 20753 is 81 * 256 + 17, the same byte 17 after 81 whole sectors. The changed ID must
    // show as one altered sector, not as one removed and one added.
    const std::vector<Case> cases = {
        {"one data byte", [](auto& d) { sector(d[0], 10, 3).data[17] ^= 0xFF; }, 1,
         {"disk 0 track 10: sector 5/0/3/1: data differs: 1 byte, first at offset 17", "differences: 1 sector (1 data)"}},
        {"one data byte a cut reads", [](auto& d) { sector(d[0], 5, 3).data[17] ^= 0xFF; }, 1,
         {"disk 0 track 5: sector 2/1/3/1: data differs: 1 byte, first at offset 17",
          "cut PROG: 1 byte differs in the file, first at offset 20753", "differences: 1 sector (1 data), 1 cut"}},
        {"a moved sector",
         [](auto& d) {
             // Takes the third sector out and puts it at the end, while those behind it move up
             // one place. Sectors are matched by ID and not by position, so the new order is
             // mentioned but the exit status stays 0.
             auto& sectors = d[0].tracks[10].sectors;
             std::rotate(sectors.begin() + 2, sectors.begin() + 3, sectors.end());
         },
         0, {"disk 0 track 10: sectors stored in another order (not counted as a difference)"}},
        {"a removed track", [](auto& d) { d[0].tracks.erase(20); }, 1,
         {"disk 0: size 348848 in A, 344496 in B", "disk 0 track 20: only in A (16 sectors)",
          "differences: 1 header field, 1 track in one image only"}},
        {"a removed sector",
         [](auto& d) {
             auto& sectors = d[0].tracks[10].sectors;
             sectors.erase(sectors.begin() + 8);
         },
         1,
         {"disk 0: size 348848 in A, 348576 in B", "disk 0 track 10: sector 5/0/9/1: only in A",
          "differences: 1 header field, 1 sector (1 only in A)"}},
        {"a renamed disk", [](auto& d) { d[0].name = {'O', 'T', 'H', 'E', 'R'}; }, 1,
         {"disk 0: name \"SAMPLE\" in A, \"OTHER\" in B", "differences: 1 header field"}},
        {"the write-protect byte", [](auto& d) { d[0].writeProtect = 0x10; }, 1,
         {"disk 0: write-protect 0x00 in A, 0x10 in B", "differences: 1 header field"}},
        {"a changed status byte", [](auto& d) { sector(d[0], 10, 5).status = 0x10; }, 1,
         {"disk 0 track 10: sector 5/0/5/1: status 0x00 in A, 0x10 in B", "differences: 1 sector (1 ID or flags)"}},
        {"a changed ID", [](auto& d) { sector(d[0], 10, 7).r = 0x20; }, 1,
         {"disk 0 track 10: sector 5/0/7/1: ID 5/0/7/1 in A, 5/0/32/1 in B", "differences: 1 sector (1 ID or flags)"}},
        {"a second disk added", [](auto& d) { d.push_back(standardDisk("TWO")); }, 1, {"disk 1: only in B", "differences: 1 disk in one image only"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from a standard disk, so that edits do not add up from case to case.
        std::vector<DiskSpec> edited = {standardDisk()};
        c.edit(edited);
        write({standardDisk()}, edited);
        const d88test::Result result = diff({a(), b()});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(lines(result.out), c.lines);
        EXPECT_EQ(result.err, "");
        // A second run gives the JSON, whose verdict must agree with the exit status. For the
        // moved sector differs is therefore false, although the text has a line about it.
        const json parsed = json::parse(diff({"--json", a(), b()}).out);
        EXPECT_EQ(parsed["differs"], c.status == 1);
    }
}

// The text ends with one line that counts every kind of difference, each
// in its plural, over both disks; the per-difference lines come before it.
TEST_F(DiffTest, TheTextEndsWithTheCountsOfEveryKind) {
    using d88test::Bytes;
    // A disk with two files, ONE of three sectors and TWO of two. Byte 10 lies in ONE's first
    // sector and byte 300 in TWO's second, so the edit makes two sectors and two files differ.
    auto n88 = [](bool edited) {
        d88test::N88Disk disk;
        Bytes one(256 * 3, 0x11), two(256 * 2, 0x22);
        if (edited) {
            one[10] = 0x12;
            two[300] = 0x23;
        }
        disk.add(d88test::field(Bytes{'O', 'N', 'E'}, 6), d88test::field(Bytes{}, 3), 0x00, one);
        disk.add(d88test::field(Bytes{'T', 'W', 'O'}, 6), d88test::field(Bytes{}, 3), 0x00, two);
        return disk.build();
    };
    // Name and write-protect are two of the three header fields counted below. The third is the
    // size: without tracks 20 and 21 the disk is 2 * 4352 bytes shorter, while the sector lost on
    // track 12 is made up for by the one gained on track 13.
    DiskSpec edited = standardDisk();
    edited.name = {'O', 'T', 'H', 'E', 'R'};
    edited.writeProtect = 0x10;
    edited.tracks.erase(20);
    edited.tracks.erase(21);
    // These four sectors and the two in the N88 files make the six data differences. XOR with 0xFF
    // changes a byte whatever it held before.
    for (auto [track, r] : {std::pair{5, 3}, {10, 3}, {10, 4}, {39, 5}}) sector(edited, track, r).data[1] ^= 0xFF;
    sector(edited, 11, 5).status = 0x10;
    auto& twelve = edited.tracks[12].sectors;
    twelve.erase(twelve.begin() + 8);
    // A copy renumbered to 17, an R that the track does not have, so it finds no partner in A and
    // counts as only in B.
    SectorSpec added = edited.tracks[13].sectors[0];
    added.r = 17;
    edited.tracks[13].sectors.push_back(added);
    write({standardDisk(), n88(false)}, {edited, n88(true)});
    const d88test::Result result = diff({a(), b()});
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> out = lines(result.out);
    // Guards the call to back() below, which must not be made on an empty vector.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "differences: 3 header fields, 2 tracks in one image only, 9 sectors (6 data, 1 ID or flags, "
                          "1 only in A, 1 only in B), 2 cuts, 2 files");
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("differences:", 0) == 0; }), 1);
    // One line for each difference, in the order header fields, tracks, sectors, cuts and files in
    // this sum, and then the line of counts: 19 in all.
    EXPECT_EQ(out.size(), 3u + 2 + 9 + 2 + 2 + 1) << result.out;
}

// Files of a disk's file system, matched by the path d88cut --files gives
// them: one changed in a byte, one added.
TEST_F(DiffTest, FilesOfAFileSystemThatDifferAreNamed) {
    using d88test::Bytes;
    // The edited disk has byte 300 of TWO changed and THREE added. ONE is the same on both sides
    // and must not be named.
    auto disk = [](bool edited) {
        d88test::N88Disk n88;
        const Bytes one(256 * 3, 0x11);
        Bytes two(256 * 2, 0x22);
        if (edited) two[300] = 0x23;
        n88.add(d88test::field(Bytes{'O', 'N', 'E'}, 6), d88test::field(Bytes{}, 3), 0x00, one);
        n88.add(d88test::field(Bytes{'T', 'W', 'O'}, 6), d88test::field(Bytes{}, 3), 0x00, two);
        if (edited) n88.add(d88test::field(Bytes{'T', 'H', 'R', 'E', 'E'}, 6), d88test::field(Bytes{}, 3), 0x00, Bytes(100, 0x33));
        return n88.build();
    };
    write({disk(false)}, {disk(true)});
    const d88test::Result result = diff({a(), b()});
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> out = lines(result.out);
    EXPECT_NE(std::find(out.begin(), out.end(), "disk 0 file TWO: 1 byte differs, first at offset 300"), out.end()) << result.out;
    EXPECT_NE(std::find(out.begin(), out.end(), "disk 0 file THREE: only in B"), out.end()) << result.out;
    // The space after the word matters: a cut's line says "in the file," with a comma and is not
    // counted, so just the two files remain.
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.find(" file ") != std::string::npos; }), 2);
    const json files = json::parse(diff({"--json", a(), b()}).out)["files"];
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]["output_name"], "TWO");
    EXPECT_EQ(files[0]["state"], "data_differs");
    EXPECT_EQ(files[0]["first_offset"], 300);
    EXPECT_EQ(files[1]["output_name"], "THREE");
    EXPECT_EQ(files[1]["state"], "only_in_b");
    // A file that one side lacks has a null size there, not 0. THREE was added with 100 bytes, but
    // its size is given as the whole 256-byte sector.
    EXPECT_TRUE(files[1]["size_a"].is_null());
    EXPECT_EQ(files[1]["size_b"], 256);
}

TEST_F(DiffTest, TheJsonGivesEachDifferenceWithItsPlace) {
    std::vector<DiskSpec> edited = {standardDisk()};
    // Two bytes of one sector are changed, so the JSON must count both and give the lower offset,
    // 17, as the first.
    sector(edited[0], 10, 3).data[17] ^= 0xFF;
    sector(edited[0], 10, 3).data[200] ^= 0xFF;
    edited[0].tracks.erase(20);
    write({standardDisk()}, edited);
    const d88test::Result result = diff({"--json", a(), b()});
    EXPECT_EQ(result.status, 1);
    const json parsed = json::parse(result.out);
    EXPECT_EQ(parsed["program"], "d88diff");
    EXPECT_EQ(parsed["a"]["path"]["text"], a());
    const json& disk = parsed["disks"].at(0);
    EXPECT_EQ(disk["header"], json::array({{{"field", "size_field"}, {"a", 348848}, {"b", 344496}}}));
    ASSERT_EQ(disk["tracks"].size(), 2u);
    const json& ten = disk["tracks"][0];
    EXPECT_EQ(ten["index"], 10);
    // Equal sectors are only counted, 15 of the 16 on this track, and tracks without a difference
    // are left out of the list.
    EXPECT_EQ(ten["same_sectors"], 15);
    ASSERT_EQ(ten["sectors"].size(), 1u);
    EXPECT_EQ(ten["sectors"][0]["state"], "data_differs");
    EXPECT_EQ(ten["sectors"][0]["a"]["r"], 3);
    EXPECT_EQ(ten["sectors"][0]["data"], json({{"differing_bytes", 2}, {"first_offset", 17}}));
    EXPECT_EQ(disk["tracks"][1]["index"], 20);
    EXPECT_EQ(disk["tracks"][1]["presence"], "only_in_a");
    // Neither edit touches a sector that a cut reads, so the list is present but empty.
    EXPECT_TRUE(parsed["cuts"].empty());
}

// The document's keys in the order the README lists them, written compact:
// every kind of object, each kind met at least once, and the bytes the
// program streams are those the page's copy in memory holds.
TEST_F(DiffTest, TheJsonKeepsItsKeyOrderAndItsBytes) {
    using d88test::Bytes;
    auto n88 = [](bool edited) {
        d88test::N88Disk disk;
        Bytes one(256 * 3, 0x11);
        if (edited) one[10] = 0x12;
        disk.add(d88test::field(Bytes{'O', 'N', 'E'}, 6), d88test::field(Bytes{}, 3), 0x00, one);
        return disk.build();
    };
    // The edits are chosen so that each kind of object turns up: a name for the byte strings, a
    // track in one image only, sectors that differ in data, in status and by being absent, a cut,
    // and a file on the second disk.
    DiskSpec edited = standardDisk();
    edited.name = {'O', 'T', 'H', 'E', 'R'};
    edited.tracks.erase(20);
    sector(edited, 5, 3).data[1] ^= 0xFF;  // PROG reads it
    sector(edited, 11, 5).status = 0x10;
    auto& twelve = edited.tracks[12].sectors;
    twelve.erase(twelve.begin() + 8);
    const std::vector<DiskSpec> first = {standardDisk(), n88(false)}, second = {edited, n88(true), standardDisk("THREE")};
    write(first, second);
    const d88test::Result result = diff({"--json", a(), b()});
    ASSERT_EQ(result.status, 1) << result.err;

    using Keys = std::vector<std::string>;
    const std::map<std::string, Keys> expected = {
        {"document", {"format_version", "program", "version", "a", "b", "differs", "disks", "cuts", "files"}},
        {"side", {"path", "status", "disks"}},
        {"bytes", {"hex", "text"}},
        {"disk", {"index", "in_a", "in_b", "differs", "header", "tracks"}},
        {"header field", {"field", "a", "b"}},
        {"track", {"index", "presence", "sectors_a", "sectors_b", "order_differs", "same_sectors", "sectors"}},
        {"sector", {"state", "a", "b", "fields", "data"}},
        {"sector header", {"c", "h", "r", "n", "density", "deleted", "status", "data_size", "data_offset"}},
        {"sector field", {"field", "a", "b"}},
        {"data", {"differing_bytes", "first_offset"}},
        {"cut", {"name", "a", "b", "differing_bytes", "first_offset"}},
        {"cut side", {"outcome", "bytes_read"}},
        {"file", {"disk", "output_name", "state", "size_a", "size_b", "differing_bytes", "first_offset"}},
    };
    // Holds each distinct sequence of keys seen for a kind. A set with just the expected list
    // means that the objects noted for the kind agree; a kind that was never met has an empty set
    // and fails in the final loop.
    std::map<std::string, std::set<Keys>> met;
    auto note = [&](const std::string& kind, const nlohmann::ordered_json& object) {
        // A failed ASSERT leaves only this lambda, not the test; the object is then not recorded.
        ASSERT_TRUE(object.is_object()) << kind;
        Keys keys;
        for (const auto& item : object.items()) keys.push_back(item.key());
        met[kind].insert(keys);
    };
    // ordered_json keeps the keys as they stand in the text. Plain json sorts them by name, and
    // the order under test would be lost.
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(result.out);
    note("document", doc);
    for (const char* side : {"a", "b"}) {
        note("side", doc[side]);
        note("bytes", doc[side]["path"]);
    }
    for (const auto& disk : doc["disks"]) {
        // The third disk is only in B, and the keys are checked on disks that both images have.
        if (!disk["in_a"] || !disk["in_b"]) continue;
        note("disk", disk);
        for (const auto& field : disk["header"]) {
            note("header field", field);
            if (field["field"] == "name") note("bytes", field["a"]);
        }
        for (const auto& track : disk["tracks"]) {
            note("track", track);
            for (const auto& s : track["sectors"]) {
                note("sector", s);
                for (const char* side : {"a", "b"}) {
                    // A sector in one image only has null for the other side, and data may be null
                    // too, so neither can be noted without asking first.
                    if (!s[side].is_null()) note("sector header", s[side]);
                }
                for (const auto& field : s["fields"]) note("sector field", field);
                if (!s["data"].is_null()) note("data", s["data"]);
            }
        }
    }
    for (const auto& cut : doc["cuts"]) {
        note("cut", cut);
        for (const char* side : {"a", "b"}) note("cut side", cut[side]);
    }
    for (const auto& file : doc["files"]) note("file", file);
    for (const auto& [kind, keys] : expected) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(met[kind], std::set<Keys>{keys});
    }
    // Writing the parsed document again without indentation must give the same bytes, which fails
    // if the program put in spaces or line breaks or did not end with a single newline.
    EXPECT_EQ(doc.dump() + "\n", result.out) << "compact, one line";

    // Compares the same images in memory. The paths are passed as the program got them, because
    // they are part of the document. Images, sources and readers have to outlive the report, which
    // goes back to them when it is rendered.
    const d88test::Bytes imageA = d88test::buildImage(first), imageB = d88test::buildImage(second);
    d88::MemorySource sourceA(imageA.data(), imageA.size()), sourceB(imageB.data(), imageB.size());
    d88::DiskImageReader readerA(sourceA), readerB(sourceB);
    const d88::DiffReport report = d88::compareImages(readerA, readerB, a(), b());
    EXPECT_EQ(d88::renderDiffJson(report), result.out);
}

#ifndef _WIN32
// 64 disks whose 164 track entries all point at the first track's 65
// sectors of 256 bytes filled with fill: 1.2 MB that compare as 682,240
// sectors.
std::vector<DiskSpec> amplifyingDisks(unsigned char fill) {
    DiskSpec disk;
    disk.name = {'A', 'M', 'P', 'L'};
    // N of 1 means 128 << 1 = 256 bytes. R runs from 1 to 65, so no ID repeats on the track and
    // the sectors of A and B pair up one to one.
    for (int r = 1; r <= 65; ++r) disk.tracks[0].sectors.push_back({0, 0, static_cast<unsigned char>(r), 1, {}, {}, d88test::Bytes(256, fill)});
    // 688 is the offset at which track 0 starts, right after the disk header. One disk thus takes
    // 688 + 65 * 272 = 18368 bytes but reads as 164 * 65 = 10660 sectors.
    for (int t = 1; t < 164; ++t) disk.trackEntryOverride[t] = 688;
    return std::vector<DiskSpec>(64, disk);
}
#endif

// Every sector of the pair differs: the JSON is about 200 MB and the text
// 53 MB, which the program writes as it compares, a track's sectors at a
// time, in a few MB. Peak memory is the largest child's; sanitizers and
// Windows measure otherwise.
TEST_F(DiffTest, AnAmplifyingPairIsComparedInBoundedMemory) {
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "peak memory is measured natively only";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    GTEST_SKIP() << "peak memory is measured natively only";
#endif
#endif
#ifndef _WIN32
    write(amplifyingDisks(0x00), amplifyingDisks(0xFF));
    // 48 MB is less than the text output alone, so a program that collected its text or JSON
    // before writing it could not stay below the bound.
    constexpr long kBoundKb = 48 * 1024;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--json", a(), b()}, {a(), b()}, {"--map", "diff.svg", a(), b()}}) {
        SCOPED_TRACE(args.front());
        // Called directly because diff() has no parameter for redirection; sending standard output
        // to /dev/null keeps the huge reports out of the test.
        const d88test::Result result = d88test::runProgram(d88test::programPath(D88DIFF_PATH), args, dir.path(), dir, ">/dev/null");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "");
        rusage usage{};
        // RUSAGE_CHILDREN covers the children waited for so far and gives the largest peak among
        // them, not that of the last one. The value cannot fall from run to run, so once one run
        // is over the bound the later ones fail as well.
        ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
        EXPECT_LT(usage.ru_maxrss, kBoundKb) << "peak KB of the largest child so far";
    }
    // A cell on the last track shows that the map was written to its end. Its ID is 0/0/1/1
    // because track 163 leads to track 0's sectors, and the whole sector differs, 00 against FF.
    EXPECT_NE(d88test::fileText(dir.file("diff.svg")).find("<title>track 163: sector 0/0/1/1: data differs: 256 bytes, first at offset 0</title>"),
              std::string::npos);
#endif
}

TEST_F(DiffTest, IdenticalImagesSayNothingAndTroubleGivesTwo) {
    // Both images exist from here on, so a case fails only through the argument that is meant to.
    write({standardDisk()}, {standardDisk()});
    const d88test::Result same = diff({a(), b()});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(same.err, "");

    const std::string missing = dir.file("missing.d88");
    const std::string usage = "Usage: " + d88test::programPath(D88DIFF_PATH) + " [--json] [--map FILE [--disk N]] A B\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // Status 2 covers a wrong command line, answered with the usage line, as well as an image that
    // cannot be opened, answered with its path. For --jsp both options are 2 edits away: p to o
    // and an added n give --json, j to m and s to a give --map, so the order of the table decides.
    // After -- an option is taken as a path, and the message changes from an unknown option to a
    // file that cannot be opened.
    std::vector<Case> cases = {
        {"a missing image", {a(), missing}, 2, "", "d88diff: " + missing + ": cannot open: No such file or directory\n"},
        {"both missing", {missing, missing}, 2, "",
         "d88diff: " + missing + ": cannot open: No such file or directory\nd88diff: " + missing +
             ": cannot open: No such file or directory\n"},
        {"one image", {a()}, 2, "", usage},
        {"three images", {a(), b(), a()}, 2, "", usage},
        {"--disk without --map", {"--disk", "1", a(), b()}, 2, "", usage},
        {"a disk that is no number", {"--map", "m.svg", "--disk", "x", a(), b()}, 2, "", usage},
        {"--map twice", {"--map", "m.svg", "--map", "n.svg", a(), b()}, 2, "", usage},
        {"--disk twice", {"--map", "m.svg", "--disk", "0", "--disk", "0", a(), b()}, 2, "", usage},
        {"- is an image", {a(), "-"}, 2, "", "d88diff: -: cannot open: No such file or directory\n"},
        {"JSON and the map on standard output", {"--json", "--map", "-", a(), b()}, 2, "", usage},
        // Named after the usage line, with the nearest option: the one it is
        // a prefix of, else the first in the table within 2 edits.
        {"an unknown option", {"--jsn", a(), b()}, 2, "", usage + "d88diff: unknown option --jsn; did you mean --json?\n"},
        {"a prefix of one option", {a(), b(), "--ma"}, 2, "", usage + "d88diff: unknown option --ma; did you mean --map?\n"},
        {"as near --json as --map", {"--jsp", a(), b()}, 2, "", usage + "d88diff: unknown option --jsp; did you mean --json?\n"},
        {"two edits from --version", {"--verison", a(), b()}, 2, "",
         usage + "d88diff: unknown option --verison; did you mean --version?\n"},
        {"far from every option", {"--frobnicate", a(), b()}, 2, "", usage + "d88diff: unknown option --frobnicate\n"},
        {"an unknown option after --", {a(), "--", "--jsn"}, 2, "", "d88diff: --jsn: cannot open: No such file or directory\n"},
        {"an option after --", {"--", "--json", a()}, 2, "", "d88diff: --json: cannot open: No such file or directory\n"},
        {"version", {"--version"}, 0, "d88diff " D88_VERSION "\n", ""},
        {"version after the images", {a(), b(), "--version"}, 0, "d88diff " D88_VERSION "\n", ""},
    };
#ifndef _WIN32
    // Windows refuses to open a directory with its own words.
    cases.push_back({"a directory", {a(), dir.path().string()}, 2, "", "d88diff: " + dir.path().string() + ": cannot open: Is a directory\n"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const d88test::Result result = diff(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    const d88test::Result help = diff({"--help"});
    EXPECT_EQ(help.status, 0);
    // Help begins with the usage line that a wrong command line gets, but on standard output and
    // with status 0.
    EXPECT_EQ(help.out.rfind(usage, 0), 0u);
    // The JSON still says which image could not be opened.
    const json parsed = json::parse(diff({"--json", a(), missing}).out);
    EXPECT_EQ(parsed["b"]["status"], "cannot_open");
    // The key is absent rather than an empty list, which would read like a comparison that found
    // no disks.
    EXPECT_FALSE(parsed.contains("disks"));
}

// Counts without overlap by stepping past each hit. The searched text must not be empty: the
// position would then never advance and the loop would not end.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

TEST_F(DiffTest, TheMapShowsOneDisksDifferencesAndIsNeverWrittenOverAnImage) {
    std::vector<DiskSpec> edited = {standardDisk(), standardDisk("TWO")};
    sector(edited[0], 10, 3).data[17] ^= 0xFF;
    edited[0].tracks.erase(20);
    write({standardDisk()}, edited);
    const d88test::Result result = diff({"--map", "diff.svg", a(), b()});
    EXPECT_EQ(result.status, 1) << result.err;
    // With the map going to a file, standard output carries the same text as a run without --map.
    EXPECT_EQ(result.out, diff({a(), b()}).out);
    const std::string svg = d88test::fileText(dir.file("diff.svg"));
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    // The 79 tracks in both images give 1264 cells, and track 20 is a single titled row instead of
    // 16 cells, which makes 1265.
    EXPECT_EQ(count(svg, "<title>track "), 79 * 16 + 1) << "a cell per sector, one row for the track only in A";
    EXPECT_EQ(count(svg, "<title>track 10: sector 5/0/3/1: data differs: 1 byte, first at offset 17</title>"), 1);
    EXPECT_EQ(count(svg, "<title>track 20: only in A (16 sectors)</title>"), 1);
    EXPECT_NE(svg.find("size 348848 in A, 344496 in B"), std::string::npos);
    EXPECT_EQ(svg.find("ID or flags differ"), std::string::npos) << "the legend names only the states present";
    EXPECT_EQ(svg.find("<script"), std::string::npos);

    // With - as FILE the map has standard output to itself and the text report is left out. Disk 1
    // has no partner in A and still gets a map that says so.
    const d88test::Result second = diff({"--map", "-", "--disk", "1", a(), b()});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.out.find("this disk is only in B"), std::string::npos);
    EXPECT_EQ(second.out.rfind("<?xml", 0), 0u) << "the map alone on standard output";

    // Taken before the run, because the error message alone would not prove that B was left as it
    // was.
    const d88test::Bytes before = d88test::readFile(b());
    const d88test::Result over = diff({"--map", b(), a(), b()});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(over.err, "d88diff: " + b() + ": is the image being read\n");
    EXPECT_EQ(d88test::readFile(b()), before);
}

TEST(DiffMapJson, HoldsEverySectorOfTheTracksBothHaveWithItsState) {
    std::vector<DiskSpec> edited = {standardDisk(), standardDisk("TWO")};
    sector(edited[0], 10, 3).data[17] ^= 0xFF;
    sector(edited[0], 11, 5).status = 0x10;
    edited[0].tracks.erase(20);
    const d88test::Bytes imageA = d88test::buildImage({standardDisk()}), imageB = d88test::buildImage(edited);
    d88::MemorySource sourceA(imageA.data(), imageA.size()), sourceB(imageB.data(), imageB.size());
    d88::DiskImageReader a(sourceA), b(sourceB);
    const d88::DiffReport report = d88::compareImages(a, b, "a.d88", "b.d88");
    // value() throws if the sectors could not be read again for the map, so the test ends there
    // and parses nothing.
    const json map = json::parse(d88::renderDiffMapJson(report, 0).value());

    std::vector<std::string> codes;
    for (const json& state : map["states"]) codes.push_back(state["code"]);
    // A state's position in this list is its bit number in the masks below.
    EXPECT_EQ(codes, (std::vector<std::string>{"same", "data_differs", "id_or_flags_differ", "only_in_a", "only_in_b"}));
    // Turns a mask into its state: bit i stands for codes[i], so 2 is data_differs and 4 is
    // id_or_flags_differ. mask & (mask - 1) clears the lowest set bit and is 0 when at most one
    // was set. A mask of 0 passes that check and comes back as none.
    auto stateOf = [&](unsigned mask) {
        EXPECT_EQ(mask & (mask - 1), 0u) << "one state";
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (mask == 1u << i) return codes[i];
        }
        return std::string("none");
    };
    // Every sector once, at its own ID's column, in the state its cell has.
    std::map<std::string, std::string> changed;  // "track:r": state, of those not the same
    int cells = 0;
    ASSERT_EQ(map["rows"].size(), 80u);
    for (const json& row : map["rows"]) {
        const int track = row["track"];
        // A track in one image only gives a number of sectors and no cells to walk through, so it
        // is dealt with before the cells are read.
        if (track == 20) {
            EXPECT_EQ(row["kind"], "only_in_a");
            EXPECT_EQ(row["sectors"], 16);
            continue;
        }
        EXPECT_EQ(row["kind"], "both") << track;
        for (const json& cell : row["cells"]) {
            ++cells;
            // A cell holds a column index, a state mask and its sectors. A sector in turn holds
            // its mask, A's header, B's header, the names of the differing fields, and the pair of
            // differing bytes and first offset. In a header R is at index 2 and the status at
            // index 6. No ID repeats on a standard disk's track, so one sector to a cell is
            // expected.
            ASSERT_EQ(cell[2].size(), 1u);
            const json& s = cell[2][0];
            EXPECT_EQ(s[0], cell[1]);
            // Follows the cell's column index to that column's first key, whose first number must
            // be the sector's R.
            EXPECT_EQ(map["columns"][cell[0].get<std::size_t>()]["keys"][0][0], s[1][2]) << "the column of its number";
            const std::string state = stateOf(s[0]);
            if (state != "same") changed[std::to_string(track) + ":" + s[1][2].dump()] = state;
            if (state == "id_or_flags_differ") {
                EXPECT_EQ(s[3], json::array({"status"}));
                EXPECT_EQ(s[1][6], 0);
                EXPECT_EQ(s[2][6], 0x10);
            }
            if (state == "data_differs") {
                EXPECT_EQ(s[4], json::array({1, 17}));
            }
        }
    }
    // Together with the one-sector check above, 1264 shows that no sector was left out or placed
    // in two cells.
    EXPECT_EQ(cells, 79 * 16);
    EXPECT_EQ(changed, (std::map<std::string, std::string>{{"10:3", "data_differs"}, {"11:5", "id_or_flags_differ"}}));
    // The counts follow the order of the states: 1262 the same, one with other data, one with
    // another status. The 16 sectors of track 20 are not counted under only_in_a, yet the legend
    // names that state because the track's row is shown.
    EXPECT_EQ(map["counts"], json::array({79 * 16 - 2, 1, 1, 0, 0}));
    EXPECT_EQ(map["legend"]["states"], json::array({"same", "data_differs", "id_or_flags_differ", "only_in_a"}));

    const json second = json::parse(d88::renderDiffMapJson(report, 1).value());
    // For a disk that A lacks, these flags carry the result and there are no rows.
    EXPECT_EQ(second["in_a"], false);
    EXPECT_EQ(second["in_b"], true);
    EXPECT_TRUE(second["rows"].empty());
}

TEST(DiffReport, AnImageThatCannotBeReadStopsTheComparison) {
    const d88test::Bytes image = d88test::buildImage({standardDisk()});
    d88::MemorySource good(image.data(), image.size());
    // 200000 lies inside the 348848 bytes of the image, so the source fails partway through and
    // not at the first read.
    d88test::FailingSource bad(image, 200000);
    d88::DiskImageReader a(good), b(bad);
    const d88::DiffReport report = d88::compareImages(a, b, "a.d88", "b.d88");
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(report.a.status, d88::ImageStatus::Ok);
    EXPECT_EQ(report.b.status, d88::ImageStatus::CannotRead);
    EXPECT_EQ(report.b.error, std::errc::io_error);
    // What could be read before the failure is not kept, so it cannot be taken for a finished
    // comparison.
    EXPECT_TRUE(report.disks.empty());
}

// The sectors are compared again when a view comes to them: an image that
// cannot be read then stops each view, which never shows the sectors as
// missing or the same.
TEST(DiffReport, AnImageThatCannotBeReadAgainStopsEveryView) {
    std::vector<DiskSpec> edited = {standardDisk()};
    sector(edited[0], 10, 3).data[17] ^= 0xFF;
    const d88test::Bytes imageA = d88test::buildImage({standardDisk()}), imageB = d88test::buildImage(edited);
    d88::MemorySource good(imageA.data(), imageA.size());
    // The limit is one past the end, so the first comparison reads the whole image without an
    // error, as the check of ok() confirms.
    d88test::FailingSource bad(imageB, static_cast<std::int64_t>(imageB.size()) + 1);
    d88::DiskImageReader a(good), b(bad);
    const d88::DiffReport report = d88::compareImages(a, b, "a.d88", "b.d88");
    ASSERT_TRUE(report.ok());
    ASSERT_TRUE(report.differs());
    // Makes B's source fail from its first byte on. This has to come after compareImages(), or
    // there would be no good report to render.
    bad.failFrom(0);

    const d88test::TempDir dir;
    // Gives the two writers that need a FILE the form of the other views: call it and get a bool.
    // A file that cannot be opened throws, so it is not mistaken for the failure being tested, and
    // the file is closed before the result is returned.
    auto streamed = [&](bool (*write)(std::FILE*, const d88::DiffReport&)) {
        std::FILE* out = std::fopen(dir.file("out").c_str(), "wb");
        if (out == nullptr) throw std::runtime_error("cannot write " + dir.file("out"));
        const bool whole = write(out, report);
        std::fclose(out);
        return whole;
    };
    // Each view is stored as a function, so nothing is rendered until the loop calls it.
    const std::vector<std::pair<const char*, std::function<bool()>>> views = {
        {"text", [&] { return streamed(d88::writeDiffText); }},
        {"JSON", [&] { return streamed(d88::writeDiffJson); }},
        {"JSON in memory", [&] { return d88::renderDiffJson(report).has_value(); }},
        {"SVG map", [&] { return d88::renderDiffMap(report, 0).has_value(); }},
        {"map JSON", [&] { return d88::renderDiffMapJson(report, 0).has_value(); }},
    };
    for (const auto& [what, view] : views) {
        SCOPED_TRACE(what);
        // The view only says that it gave up; the reason is found in the reader, which must report
        // io_error after each of them.
        EXPECT_FALSE(view());
        EXPECT_EQ(b.error(), std::errc::io_error);
    }
}

}  // namespace
