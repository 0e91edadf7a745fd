// Runs the built d88info and checks its report against what the image
// builder put in the image and against what d88cut writes from it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CutRun.h"
#include "FsImageBuilder.h"
#include "ImageBuilder.h"
#include "InfoCommand.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::DiskSpec;
using d88test::field;
using d88test::Result;
using d88test::SectorSpec;
using d88test::standardDisk;

// Newlines are dropped, a last line without one still counts, and empty text gives no lines. Line
// counts taken from this therefore don't show whether the output ended in a newline.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Matches keep the order of the output, so callers may use the first, the last or an index. A
// space at the end of the prefix matters: "disk 0 track " takes lines for single tracks and leaves
// out the joined form "disk 0 tracks 0-79: ...".
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines(text)) {
        // A search backwards from position 0 can match at position 0 alone, so this asks whether
        // the line starts with the prefix.
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
}

// Besides starting the program, the tests need this path for the expected usage line, which begins
// with the program's name as it was called.
std::string d88info() { return d88test::programPath(D88INFO_PATH); }

// Gives each test a temporary directory of its own with a directory "work" inside, where the
// programs run. Images are put beside work, not in it, so whatever turns up in work came from a
// program or was put there by the test itself.
class InfoTest : public ::testing::Test {
protected:
    // The member dir is already built when this body runs, though it is declared further down, so
    // work() has a parent to be created in.
    InfoTest() { fs::create_directory(work()); }

    fs::path work() const { return dir.path() / "work"; }
    std::string image() const { return dir.file("image.d88"); }

    // Runs d88info to its end and hands back its exit status, standard output and standard error.
    // Relative names in args are resolved in work(), so "--map disk.svg" ends up as
    // work()/disk.svg.
    Result info(const std::vector<std::string>& args) { return d88test::runProgram(d88info(), args, work(), dir); }

    d88test::TempDir dir;
};

// The plain case that later tests depart from: one regular disk, no file system, and enough data
// for every cut. It pins down the number of lines as well as their text, so a line added to the
// report shows up here.
TEST_F(InfoTest, StandardImageShowsOneDiskShortTracksAndWholeCuts) {
    d88test::writeFile(image(), d88test::buildImage({standardDisk()}));
    const Result result = info({image()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const auto all = lines(result.out);
    // The checks below index into the lines, so the test has to stop here if the report is too
    // short.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], "image " + image() + ": 1 disk");
    // The size is the 688-byte header plus 80 tracks of 16 sectors, each with a 16-byte sector
    // header and 256 bytes of data: 688 + 80 * 16 * 272 = 348848. If no line matches, at(0) throws
    // and the test fails instead of reading past the end.
    EXPECT_EQ(linesStartingWith(result.out, "disk 0: ").at(0), "disk 0: offset 0, size 348848, media type 0x00, name \"SAMPLE\"");
    // 80 standard tracks in a row: one line.
    EXPECT_EQ(linesStartingWith(result.out, "disk 0 track"), std::vector<std::string>{"disk 0 tracks 0-79: sectors 1-16, size code 1"});
    const auto cuts = linesStartingWith(result.out, "cut ");
    // The number of cuts doesn't depend on the image: the damaged image in the next test gives 19
    // as well.
    ASSERT_EQ(cuts.size(), 19u);
    EXPECT_EQ(cuts.front(), "cut PROG: 24320 bytes: whole");
    EXPECT_EQ(cuts.back(), "cut MB007: 1024 bytes: whole");
    for (const std::string& cut : cuts) EXPECT_NE(cut.find(": whole"), std::string::npos) << cut;
    // The hashes of the image, the disk and each cut written follow their lines.
    EXPECT_EQ(linesStartingWith(result.out, "hash ").size(), 1u + 1u + 19u);
    // The image line and the disk line, the joined track line, one further line whose text isn't
    // checked here, 19 cuts and 21 hashes: 44 lines.
    EXPECT_EQ(all.size(), 2u + 1u + 1u + 19u + 21u);
    EXPECT_TRUE(fs::is_empty(work())) << "d88info writes no file";
}

// Each kind of damage is put where it reaches one part of the report. Track 3 cuts PROG short,
// track 57 takes away the start of MA001, and track 10 shows numbering faults. The cut lines are
// then held against the files d88cut really writes, so the two programs can't drift apart
// unnoticed.
TEST_F(InfoTest, OddImageShowsEachOddityAndAgreesWithWhatD88cutWrites) {
    DiskSpec disk = standardDisk();
    // After this a sector's place in its track no longer tells its number, so the edits below look
    // for the sector by r.
    d88test::scrambleSectors(disk);
    // Track 10: sector 7 is numbered 3 as well.
    for (SectorSpec& s : disk.tracks[10].sectors) {
        // Track 10 still has 16 sectors, but two are numbered 3 and none is numbered 7, which is
        // why the report must name both a repeat and a gap.
        if (s.r == 7) s.r = 3;
    }
    disk.tracks.erase(57);
    // A short sector in PROG's run: track 3 sector 5 holds 100 bytes.
    for (SectorSpec& s : disk.tracks[3].sectors) {
        if (s.r == 5) s.data.resize(100);
    }
    // A second disk with another name and media type shows that the offset and the fields are
    // taken from each disk's own header.
    DiskSpec second = standardDisk("SECOND");
    second.mediaType = 0x10;
    d88test::writeFile(image(), d88test::buildImage({disk, second}));

    const Result result = info({image()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(lines(result.out)[0], "image " + image() + ": 2 disks");
    // The lost track and the cut sector make this disk smaller than 348848 bytes, so its size is
    // asked of the builder. The same number is the offset of the second disk, as the disks lie end
    // to end.
    const std::string firstSize = std::to_string(d88test::buildDisk(disk).size());
    EXPECT_EQ(linesStartingWith(result.out, "disk 0: ").at(0),
              "disk 0: offset 0, size " + firstSize + ", media type 0x00, name \"SAMPLE\"");
    EXPECT_EQ(linesStartingWith(result.out, "disk 1: ").at(0),
              "disk 1: offset " + firstSize + ", size 348848, media type 0x10, name \"SECOND\"");
    // 80 tracks less track 57. The prefix ends in a space, so 79 also says that no two tracks were
    // joined in one line.
    EXPECT_EQ(linesStartingWith(result.out, "disk 0 track ").size(), 79u);
    EXPECT_TRUE(linesStartingWith(result.out, "disk 0 track 57:").empty());
    EXPECT_EQ(linesStartingWith(result.out, "disk 0 track 9: ").at(0),
              "disk 0 track 9: sectors 1-16, size code 1, stored out of order");
    const std::string track10 = linesStartingWith(result.out, "disk 0 track 10: ").at(0);
    EXPECT_NE(track10.find("16 sectors (C/H/R/N): "), std::string::npos) << track10;
    EXPECT_NE(track10.find("; missing sector 7; repeated sector 3"), std::string::npos) << track10;
    // Track 10 is cylinder 10 / 2 = 5, head 10 % 2 = 0. The entry is C/H/R/N, here sector 3 with
    // size code 1.
    EXPECT_NE(track10.find(" 5/0/3/1 "), std::string::npos) << track10;

    const auto cuts = linesStartingWith(result.out, "cut ");
    ASSERT_EQ(cuts.size(), 19u);
    // PROG starts at track 0 sector 2. Read whole are 15 sectors of track 0, 16 each of tracks 1
    // and 2, and sectors 1 to 4 of track 3: 51 * 256 = 13056 bytes. The 100 bytes of sector 5
    // aren't counted, since a sector too short for its chunk ends the run before it.
    EXPECT_EQ(cuts[0], "cut PROG: 24320 bytes: short, 13056 bytes read, first unread sector track 3 C 1 H 1 R 5 N 1 "
                       "(sector holds 100 of 256 bytes)");
    // Track 57 is cylinder 57 / 2 = 28, head 57 % 2 = 1. The very first sector of this cut is
    // missing, so nothing can be read and the outcome is "not written" and not "short".
    EXPECT_EQ(cuts[4], "cut MA001: 2048 bytes: not written, first unread sector track 57 C 28 H 1 R 7 N 1 "
                       "(track absent)");

    // d88cut on the same image, cut for cut.
    const Result cut = d88test::runProgram(d88test::programPath(D88CUT_PATH), {image()}, work(), dir);
    // Group 1 is the name, 2 the full length, 3 the outcome with its details, and 4 the bytes
    // read. Group 4 takes part in the match for a short cut alone, which is how the loop tells the
    // three outcomes apart.
    const std::regex form("cut (\\w+): (\\d+) bytes: (whole|short, (\\d+) bytes read, .*|not written, .*)");
    for (const std::string& line : cuts) {
        SCOPED_TRACE(line);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, form));
        const fs::path file = work() / m[1].str();
        // The start of the warning d88cut prints for an incomplete cut. It carries the cut's name,
        // so a warning about another cut can't be mistaken for this one's.
        const std::string warning = "d88cut: " + m[1].str() + ": only ";
        if (m[3].str() == "whole") {
            EXPECT_EQ(fs::file_size(file), std::stoul(m[2].str()));
            EXPECT_EQ(cut.err.find(warning), std::string::npos);
        } else if (m[4].matched) {
            // A short cut still has its full length on disk; the warning is what tells how much of
            // it was read. For PROG the file has 24320 bytes and the warning says 13056 of 24320.
            EXPECT_EQ(fs::file_size(file), std::stoul(m[2].str()));
            EXPECT_NE(cut.err.find(warning + m[4].str() + " of " + m[2].str() + " bytes"), std::string::npos);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

// A disk name comes from the image and may hold terminal control bytes. The report must print them
// as \x and two hex digits and never raw.
TEST_F(InfoTest, ImageBytesAreShownEscaped) {
    DiskSpec disk = standardDisk();
    // An escape sequence, a quote, a backslash and DEL: 11 bytes, which fit the name field. The
    // quote and the backslash are printable but must be escaped too, or a name could seem to end
    // early or to hold an escape of its own.
    const std::string name = "\x1b[31mRED\"\\\x7f";
    disk.name.assign(name.begin(), name.end());
    d88test::writeFile(image(), d88test::buildImage({disk}));
    const Result result = info({image()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(linesStartingWith(result.out, "disk 0: ").at(0),
              "disk 0: offset 0, size 348848, media type 0x00, name \"\\x1B[31mRED\\x22\\x5C\\x7F\"");
    // Goes over the whole report, not just the name: apart from newlines, each byte must lie in
    // 0x20 to 0x7E.
    for (char ch : result.out) {
        const auto byte = static_cast<unsigned char>(ch);
        EXPECT_TRUE(ch == '\n' || (byte >= 0x20 && byte < 0x7F)) << static_cast<int>(byte);
    }
}

// Each row gives the exact standard output, standard error and exit status, so a change to the
// usage text or to a message has to be made here as well.
TEST_F(InfoTest, ArgumentsAndFailures) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // 100 zero bytes are a file that opens but is too short for a 688-byte header. Rows that name
    // it and expect the usage line thus fail because of their arguments, not because of the image.
    d88test::writeFile(image(), d88test::Bytes(100, 0));
    const std::string missing = dir.file("missing.d88");
    const std::string usage = "Usage: " + d88info() + " [--json] [--map FILE] [--files-map FILE] [--disk N] [--dat FILE]... IMAGE...\n";
    // Some rows fix which rule wins. "--d" begins both --disk and --dat, so the edit distance
    // decides: --dat is 2 edits away, --disk is 3. --version counts even where --map would take it
    // as a value, and before a wrong option. --json after --dat is a value, so it is opened as a
    // file. After "--" everything is an image.
    const std::vector<Case> cases = {
        {"no argument", {}, 1, "", usage},
        // An unknown option is named after the usage line, with the nearest
        // option: the one it is a prefix of, else the first within 2 edits.
        {"unknown option", {"--jsn", image()}, 1, "", usage + "d88info: unknown option --jsn; did you mean --json?\n"},
        {"a prefix of one option", {image(), "--files"}, 1, "",
         usage + "d88info: unknown option --files; did you mean --files-map?\n"},
        {"a prefix of two options", {"--d", image()}, 1, "", usage + "d88info: unknown option --d; did you mean --dat?\n"},
        {"two edits from --help", {"--hlep", image()}, 1, "", usage + "d88info: unknown option --hlep; did you mean --help?\n"},
        {"far from every option", {"--frobnicate", image()}, 1, "", usage + "d88info: unknown option --frobnicate\n"},
        {"the first of two unknown options, past another usage error",
         {"--map", "a.svg", "--map", "b.svg", "--jsno", "--x", image()}, 1, "", usage + "d88info: unknown option --jsno; did you mean --json?\n"},
        {"one dash", {"-json", image()}, 1, "", usage},
        {"an unknown option after --", {"--", "--jsn"}, 1, "", "d88info: --jsn: cannot open: No such file or directory\n"},
        {"a map of two images", {"--map", "m.svg", image(), image()}, 1, "", usage},
        {"--map without a file", {image(), "--map"}, 1, "", usage},
        {"a file-system map of two images", {"--files-map", "m.svg", image(), image()}, 1, "", usage},
        {"--files-map without a file", {image(), "--files-map"}, 1, "", usage},
        {"--map twice", {"--map", "a.svg", "--map", "b.svg", image()}, 1, "", usage},
        {"--files-map twice", {"--files-map", "a.svg", "--files-map", "b.svg", image()}, 1, "", usage},
        {"--disk without --files-map", {"--disk", "0", "--map", "m.svg", image()}, 1, "", usage},
        {"--disk not a number", {"--disk", "x", "--files-map", "m.svg", image()}, 1, "", usage},
        {"--disk past 63", {"--disk", "64", "--files-map", "m.svg", image()}, 1, "", usage},
        {"--disk twice", {"--disk", "0", "--disk", "0", "--files-map", "m.svg", image()}, 1, "", usage},
        {"JSON and the file-system map on standard output", {"--json", "--files-map", "-", image()}, 1, "", usage},
        {"both maps on standard output", {"--map", "-", "--files-map", "-", image()}, 1, "", usage},
        {"version", {"--version"}, 0, "d88info " D88_VERSION "\n", ""},
        {"version wherever it stands before --", {"--map", "--version", "--jsn"}, 0, "d88info " D88_VERSION "\n", ""},
        {"missing image", {missing}, 1, "", "d88info: " + missing + ": cannot open: No such file or directory\n"},
        {"- is an image", {"-"}, 1, "", "d88info: -: cannot open: No such file or directory\n"},
        {"a value that looks like an option", {"--dat", "--json", missing}, 1, "",
         "d88info: --json: cannot open: No such file or directory\nd88info: " + missing +
             ": cannot open: No such file or directory\n"},
        {"only --", {"--"}, 1, "", usage},
        {"an option after --", {"--", "--help"}, 1, "", "d88info: --help: cannot open: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result result = info(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    const Result help = info({"--help"});
    EXPECT_EQ(help.status, 0);
    // The help has to begin with the usage line; the text after it is left open.
    EXPECT_EQ(help.out.rfind(usage, 0), 0u);
    // "--" ends the options but isn't an image itself, and a --json given before it still holds.
    // The file has no disk in it, yet the JSON document is written and the status is 0.
    const Result afterDashes = info({"--json", "--", image()});
    EXPECT_EQ(afterDashes.status, 0);
    EXPECT_EQ(afterDashes.out.rfind("{\"format_version\":1,", 0), 0u);

    // No complete header: every cut says why it would not be written.
    const Result empty = info({image()});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(lines(empty.out).at(0), "image " + image() + ": no disk (no complete 688-byte image header)");
    EXPECT_EQ(linesStartingWith(empty.out, "cut PROG: ").at(0),
              "cut PROG: 24320 bytes: not written, first unread sector track 0 C 0 H 0 R 2 N 1 (track absent)");
}

// The image that can't be opened stands in the middle, so the test shows that the one after it is
// still read and that the failure isn't forgotten when a later image succeeds.
TEST_F(InfoTest, SeveralImagesAreReportedInTurnAndFailuresDoNotStopTheRest) {
    d88test::writeFile(image(), d88test::buildImage({standardDisk()}));
    const std::string second = dir.file("second.d88");
    d88test::writeFile(second, d88test::buildImage({standardDisk("TWO"), standardDisk("THREE")}));
    const std::string missing = dir.file("missing.d88");
    const Result result = info({image(), missing, second});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "d88info: " + missing + ": cannot open: No such file or directory\n");
    const Result one = info({image()});
    const Result two = info({second});
    // Reports are simply joined: nothing is put between them, and the missing image leaves no
    // trace on standard output.
    EXPECT_EQ(result.out, one.out + two.out);
    EXPECT_EQ(linesStartingWith(result.out, "image ").size(), 2u);
}

// The JSON counterpart of the comparison with d88cut above, with one damaged image and one whole
// image in a single document, so that the damage of the first must not show in the second.
TEST_F(InfoTest, JsonAgreesWithWhatD88cutWrites) {
    DiskSpec disk = standardDisk();
    disk.tracks.erase(57);
    // This disk isn't scrambled, so index 4 is sector 5. Cut to 100 bytes, it makes PROG short,
    // while the lost track 57 leaves MA001 unwritten.
    disk.tracks[3].sectors[4].data.resize(100);
    d88test::writeFile(image(), d88test::buildImage({disk}));
    const std::string second = dir.file("second.d88");
    d88test::writeFile(second, d88test::buildImage({standardDisk()}));
    const Result result = info({"--json", image(), second});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json parsed = nlohmann::json::parse(result.out);
    EXPECT_EQ(parsed["version"], D88_VERSION);
    ASSERT_EQ(parsed["images"].size(), 2u);

    // d88cut gets the damaged image alone. With the second image given too, the files in work()
    // could no longer be matched to images[0].
    const Result cut = d88test::runProgram(d88test::programPath(D88CUT_PATH), {image()}, work(), dir);
    for (const nlohmann::json& c : parsed["images"][0]["cuts"]) {
        const std::string name = c["name"];
        SCOPED_TRACE(name);
        const fs::path file = work() / name;
        if (c["outcome"] == "not_written") {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        EXPECT_EQ(fs::file_size(file), c["length"].get<std::uintmax_t>());
        const std::string warning = "d88cut: " + name + ": only " + std::to_string(c["bytes_read"].get<int>()) + " of ";
        // Compares two yes-or-no answers, so it fails for a short cut without a warning and also
        // for a whole cut with one.
        EXPECT_EQ(cut.err.find(warning) != std::string::npos, c["outcome"] == "short");
    }
    for (const nlohmann::json& c : parsed["images"][1]["cuts"]) EXPECT_EQ(c["outcome"], "whole");
}

// Each file's JSON length is what d88cut --files writes for it: a whole
// file, one cut short and zero-filled to its size, one whose size is past
// the disk (the bytes read).
TEST_F(InfoTest, FileLengthsAreTheBytesD88cutWrites) {
    // The three files differ in how their directory size relates to the data that can be read:
    // equal, larger because the chain breaks, and larger than the disk could hold.
    d88test::FatDisk fat(d88test::FatForm::Pc98TwoHD);
    fat.addFile(-1, field("WHOLE", 8), field("", 3), Bytes(100, 'w'));
    const int broken = fat.addFile(-1, field("BROKEN", 8), field("", 3), Bytes(3 * 1024, 'b'));
    const int past = fat.addFile(-1, field("PAST", 8), field("", 3), Bytes(1024, 'p'));
    // Leads the first cluster of BROKEN to cluster 900 and away from its own second one. Its size
    // still says 3072 bytes, and that remains the expected length, the unread part being zeros.
    fat.setFat(fat.files()[static_cast<std::size_t>(broken)].clusters[0], 900);
    const d88test::EntryPlace at = fat.files()[static_cast<std::size_t>(past)].entry;
    // In a FAT directory entry the four bytes from 0x1C are the file size, lowest byte first.
    d88test::putLe32(fat.sectorOf(at), at.offset + 0x1C, 0xFFFFFFFFu);
    d88test::writeFile(image(), d88test::buildImage({fat.build()}));
    const Result result = info({"--json", image()});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json files = nlohmann::json::parse(result.out)["images"][0]["disks"][0]["file_system"]["files"];
    ASSERT_EQ(files.size(), 3u);
    d88test::runProgram(d88test::programPath(D88CUT_PATH), {"--files", image()}, work(), dir);
    // In the order the files were added. The last is the 1024 bytes PAST really has, as filling up
    // to 4 GiB is not wanted for a size no disk could hold.
    const std::uintmax_t lengths[] = {100, 3 * 1024, 1024};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = files[i]["output_name"];
        SCOPED_TRACE(name);
        EXPECT_EQ(files[i]["length"].get<std::uintmax_t>(), lengths[i]);
        EXPECT_EQ(fs::file_size(work() / name), lengths[i]);
    }
    // The size the directory claims is still reported as it stands, next to the length. It doesn't
    // fit a signed 32-bit number, hence the wide type.
    EXPECT_EQ(files[2]["size"].get<std::uintmax_t>(), 0xFFFFFFFFu);
}

// Each file's clusters are its chain in chain order, as far as it is the
// file's: out of order on disk, cut short where it runs into a free cluster,
// ended where it loops back, and none for an empty file.
TEST_F(InfoTest, FileClustersAreTheChainInOrder) {
    // The clusters of the N88-BASIC and Hu-BASIC files are given out of order, so a reader that
    // sorts them or takes them as one run is found out.
    d88test::N88Disk n88;
    const std::size_t n88Cluster = static_cast<std::size_t>(n88.sectorsPerCluster()) * 256;
    // Two full clusters and 10 bytes need a third cluster, which matches the three numbers given.
    // The Hu-BASIC file below does the same with clusters of 4096 bytes.
    n88.add(field("SCATR", 6), field("BIN", 3), 0x01, Bytes(2 * n88Cluster + 10, 'n'), {20, 3, 11});
    d88test::HuDisk hu;
    hu.add(field("SCATTER", 13), field("BIN", 3), 0x01, Bytes(2 * 4096 + 10, 'h'), 0, 0, {40, 7, 25});
    d88test::FatDisk fat(d88test::FatForm::Pc98TwoHD);
    for (const std::string name : {"WHOLE", "FREED", "LOOP"}) fat.addFile(-1, field(name, 8), field("", 3), Bytes(3 * 1024, 'f'));
    fat.addFile(-1, field("EMPTY", 8), field("", 3), Bytes());
    // Looks the chain up as the builder laid it out. The FAT edits below don't change this record,
    // so it can still serve for the expected values.
    const auto chain = [&](int file) { return fat.files()[static_cast<std::size_t>(file)].clusters; };
    // An entry of 0 marks a cluster as free. The second cluster of FREED now counts as free
    // although the first leads to it, so just the first is still the file's.
    fat.setFat(chain(1)[1], 0);
    // The second cluster of LOOP leads back to the first. Both belong to the file once, and the
    // chain ends where the first would come again.
    fat.setFat(chain(2)[1], static_cast<unsigned>(chain(2)[0]));
    d88test::writeFile(image(), d88test::buildImage({n88.build(), hu.build(), fat.build()}));
    const Result result = info({"--json", image()});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json disks = nlohmann::json::parse(result.out)["images"][0]["disks"];
    const auto clusters = [&](std::size_t disk, std::size_t file) { return disks[disk]["file_system"]["files"][file]["clusters"].get<std::vector<int>>(); };
    const struct {
        std::size_t disk, file;
        std::vector<int> expected;
    } cases[] = {
        {0, 0, {20, 3, 11}},
        {1, 0, {40, 7, 25}},
        {2, 0, chain(0)},
        {2, 1, {chain(1)[0]}},
        {2, 2, {chain(2)[0], chain(2)[1]}},
        {2, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "disk " << c.disk << " file " << c.file);
        EXPECT_EQ(clusters(c.disk, c.file), c.expected);
    }
    // Makes sure the FAT files had three clusters to begin with; the expected lists of one and two
    // clusters are then real cuts.
    EXPECT_EQ(chain(0).size(), 3u);
    EXPECT_EQ(disks[2]["file_system"]["files"][1]["reason"], "free");
    EXPECT_EQ(disks[2]["file_system"]["files"][2]["reason"], "loop");
}

// A Hu-BASIC date records no seconds and is shown without them, whatever
// byte 0x1D after it holds; a FAT12 date keeps its seconds.
TEST_F(InfoTest, DatesShowSecondsOnlyWhereTheFormatRecordsThem) {
    // The three entries get the builder's own date and time, so they must all show the same. Only
    // the byte at 0x1D of the second one is changed afterwards.
    d88test::HuDisk hu;
    for (const std::string name : {"A", "B", "C"}) hu.add(field(name, 13), field("BIN", 3), 0x01, Bytes(10, 'h'));
    hu.entryBytes(1)[hu.files()[1].entry.offset + 0x1D] = 0x30;  // a start cluster past the disk
    d88test::FatDisk fat(d88test::FatForm::Pc98TwoHD);
    // The date word 0x3A9C is (2009 - 1980) * 512 + 4 * 32 + 28, so 2009-04-28. The time word
    // 0x7BE5 is 15 * 2048 + 31 * 32 + 5, and as FAT counts seconds in twos, that is 15:31:10.
    fat.addFile(-1, field("README", 8), field("TXT", 3), Bytes(100, 'r'), 0x20, 0x3A9C, 0x7BE5);
    d88test::writeFile(image(), d88test::buildImage({hu.build(), fat.build()}));

    const Result text = info({image()});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char name : {'A', 'B', 'C'}) {
        // The stored name is padded with spaces to its 13 characters, while the output name before
        // it has them removed.
        const std::string stored = std::string(1, name) + std::string(12, ' ') + ".BIN";
        // The text looked for stops at the colon after the date. The outcome that follows is left
        // open, because file B has a start cluster past the disk and can't end like the others.
        EXPECT_NE(text.out.find(std::string("disk 0 file ") + name + ".BIN: stored \"" + stored +
                                "\", 10 bytes, binary, load 0x0000 exec 0x0000, 1986-05-21 13:45: "),
                  std::string::npos)
            << name << "\n" << text.out;
    }
    EXPECT_NE(text.out.find("disk 1 file README.TXT: stored \"README  .TXT\", 100 bytes, data, 2009-04-28 15:31:10: whole"),
              std::string::npos)
        << text.out;

    const Result json = info({"--json", image()});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json disks = nlohmann::json::parse(json.out)["images"][0]["disks"];
    for (const nlohmann::json& file : disks[0]["file_system"]["files"]) EXPECT_EQ(file["date"], "1986-05-21T13:45");
    EXPECT_EQ(disks[1]["file_system"]["files"][0]["date"], "2009-04-28T15:31:10");
}

TEST_F(InfoTest, MapIsWrittenToTheFileGiven) {
    d88test::writeFile(image(), d88test::buildImage({standardDisk()}));
    const Result result = info({"--map", "disk.svg", image()});
    EXPECT_EQ(result.status, 0) << result.err;
    // Writing a map to a file must leave the report just as it is without one.
    EXPECT_EQ(result.out, info({image()}).out);
    const d88test::Bytes svg = d88test::readFile((work() / "disk.svg").string());
    const std::string text(svg.begin(), svg.end());
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("</svg>"), std::string::npos);

    // "-": the map alone on standard output; no room there for the JSON too.
    const Result alone = info({"--map", "-", image()});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, text);
    // Two documents on one stream could not be told apart, so this is a usage error and nothing is
    // printed on standard output.
    const Result withJson = info({"--json", "--map", "-", image()});
    EXPECT_EQ(withJson.status, 1);
    EXPECT_EQ(withJson.out, "");
    EXPECT_EQ(withJson.err, "Usage: " + d88info() + " [--json] [--map FILE] [--files-map FILE] [--disk N] [--dat FILE]... IMAGE...\n");

    const Result blocked = info({"--map", (work() / "no such dir" / "m.svg").string(), image()});
    EXPECT_EQ(blocked.status, 1);
    // Compares just the start, since the reason after "cannot create" comes from the system.
    EXPECT_EQ(blocked.err.rfind("d88info: " + (work() / "no such dir" / "m.svg").string() + ": cannot create", 0), 0u)
        << blocked.err;
}

TEST_F(InfoTest, MapIsNeverWrittenOverTheImageAndGoesToDevicesAsTheyAre) {
    d88test::writeFile(image(), d88test::buildImage({standardDisk()}));
    const d88test::Bytes imageBytes = d88test::readFile(image());
    // The report without a map, for comparison: when the map fails, the report must still come out
    // whole, with status 1.
    const std::string report = info({image()}).out;
    struct Case {
        const char* what;
        std::string map;
        std::string err;
    };
    std::vector<Case> cases = {{"the image itself", image(), "d88info: " + image() + ": is the image being read\n"}};
#ifndef _WIN32
    // The link has another name than the image, so comparing names wouldn't reveal that both are
    // one file.
    fs::create_symlink(image(), work() / "link.svg");
    cases.push_back({"a link to the image", "link.svg", "d88info: link.svg: is the image being read\n"});
    if (fs::exists("/dev/full")) {
        cases.push_back({"a full device", "/dev/full", "d88info: /dev/full: cannot write: No space left on device\n"});
    }
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result result = info({"--map", c.map, image()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, report);
        // Checked after every case, since a map written through the link would destroy the image
        // as surely as one written to it by name.
        EXPECT_EQ(d88test::readFile(image()), imageBytes);
    }
#ifndef _WIN32
    // The link and the device must still be what they were. A program that replaced the target
    // with a new file would leave a regular file in their place.
    EXPECT_TRUE(fs::is_symlink(work() / "link.svg"));
    EXPECT_TRUE(!fs::exists("/dev/full") || fs::is_character_file("/dev/full"));

    // Standard output on a pipe, through its name: the map goes down the pipe.
    ASSERT_EQ(info({"--map", "disk.svg", image()}).status, 0);
    const d88test::Bytes svgBytes = d88test::readFile((work() / "disk.svg").string());
    const std::string svg(svgBytes.begin(), svgBytes.end());
    // The status of a pipeline is that of its last command, here cat, so the status of d88info is
    // written to a file inside the brackets. The cd applies to the whole pipeline.
    const std::string command = "cd \"" + work().string() + "\" && (\"" + d88info() + "\" --map /dev/stdout \"" +
                                image() + "\" 2>\"" + dir.file("err") + "\"; echo $? >\"" + dir.file("status") +
                                "\") | cat >\"" + dir.file("piped") + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(d88test::fileText(dir.file("status")), "0\n");
    EXPECT_EQ(d88test::fileText(dir.file("err")), "");
    const std::string piped = d88test::fileText(dir.file("piped"));
    // Report and map share the pipe. The sizes must add up and the map must be in one piece, but
    // which of the two comes first isn't fixed.
    EXPECT_EQ(piped.size(), report.size() + svg.size());
    EXPECT_NE(piped.find(svg), std::string::npos);
#endif
}

// Output is often buffered, so a failed write may show no earlier than the last flush. Every form
// of output has to notice it and end with status 1, the help and the version included.
TEST_F(InfoTest, OutputThatCannotBeWrittenIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full or POSIX shell on this system";
    d88test::writeFile(image(), d88test::buildImage({standardDisk()}));
    for (const std::vector<std::string>& args : {std::vector<std::string>{image()}, {"--json", image()}, {"--help"}, {"--version"}}) {
        SCOPED_TRACE(args.front());
        // The last argument sends standard output to /dev/full, where each write fails for lack of
        // space, while standard error is still caught.
        const Result result = d88test::runProgram(d88info(), args, work(), dir, ">/dev/full");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "d88info: standard output: cannot write\n");
    }
    // A pipe closed early, before the document is out.
    const std::string command = "(\"" + d88info() + "\" --json \"" + image() + "\" 2>\"" + dir.file("err") +
                                "\"; echo $? >\"" + dir.file("status") + "\") | head -c 1 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // A program killed by the broken pipe would give 128 plus the signal number, 141 for SIGPIPE.
    // Status 1 with a message means that it outlived the signal and reported the failed write.
    EXPECT_EQ(d88test::fileText(dir.file("status")), "1\n");
    EXPECT_EQ(d88test::fileText(dir.file("err")), "d88info: standard output: cannot write\n");
}

TEST_F(InfoTest, ImagesThatAreNotFilesAreRefusedAtOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs or sockets on Windows";
#else
    // Opening a FIFO for reading waits until somebody opens it for writing, and here nobody does.
    // A d88info that just opened it would hang.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(std::system(("mkfifo \"" + fifo + "\"").c_str()), 0);
    // A socket bound to a name, which no open can read.
    const std::string socketPath = dir.file("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array. The path must be shorter than it, so that the closing zero
    // copied below fits as well.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding alone creates the name in the file system; there is no need to listen.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // timeout passes on the status of d88info, or gives 124 if the 20 seconds run out, so a hang
    // fails the test instead of blocking it. The three messages also show that one refused image
    // doesn't stop the next.
    const Result result =
        d88test::runProgram("/usr/bin/timeout", {"20", d88info(), dir.path().string(), fifo, socketPath}, work(), dir);
    ::close(listener);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "d88info: " + dir.path().string() + ": cannot open: Is a directory\nd88info: " + fifo +
                              ": cannot open: not a regular file or block device\nd88info: " + socketPath +
                              ": cannot open: not a regular file or block device\n");
#endif
}

// Counts matches that don't overlap, going on behind each one found. The text looked for must not
// be empty, or the position would never move on.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

// A map file's bytes as they are.
std::string svgOf(const fs::path& path) {
    const Bytes bytes = d88test::readFile(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// A disk with an N88-BASIC file system and two files.
DiskSpec n88Disk() {
    // 700 and 3000 bytes give the two files different numbers of sectors, so titles put on the
    // wrong file change the counts.
    d88test::N88Disk disk;
    disk.add(field("HELLO", 6), field("BAS", 3), 0x00, Bytes(700, 'h'));
    disk.add(field("DATA", 6), field("", 3), 0x00, Bytes(3000, 'd'));
    return disk.build();
}

// Behind the standard disk, which holds no file system, a disk of each kind:
// its map is the one drawn, the same in a file, on standard output and with
// --disk 1, and every file's sectors, as the JSON lists them, are titled
// with its number and name; the report stays as it is without the map.
TEST_F(InfoTest, FilesMapDrawsTheFirstDiskWithAFileSystem) {
    d88test::HuDisk hu;
    hu.add(field("GAME", 13), field("BIN", 3), 0x01, Bytes(5000, 'g'), 0x3000, 0x3010);
    hu.add(field("LOADER", 13), field("BAS", 3), 0x02, Bytes(300, 'l'));
    d88test::FatDisk fat(d88test::FatForm::Pc98TwoHD);
    fat.addFile(-1, field("README", 8), field("TXT", 3), Bytes(100, 'r'));
    // SLOT1.SAV lies in the directory SAVE, so the map must reach files below the root too.
    fat.addFile(fat.addDirectory(-1, field("SAVE", 8)), field("SLOT1", 8), field("SAV", 3), Bytes(3000, 's'));
    struct Case {
        const char* what;
        DiskSpec disk;
        const char* type;
    };
    const Case cases[] = {{"N88-BASIC", n88Disk(), "n88_basic"}, {"Hu-BASIC", hu.build(), "hu_basic"}, {"FAT12", fat.build(), "fat12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With the standard disk in front, the disk to be drawn is number 1, and a program that
        // always drew disk 0 would fail.
        d88test::writeFile(image(), d88test::buildImage({standardDisk(), c.disk}));
        const Result result = info({"--json", "--files-map", "fs.svg", image()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::string svg = svgOf(work() / "fs.svg");
        EXPECT_NE(svg.find("<text x=\"4\" y=\"12\" class=\"h\">disk 1 of " + image() + ": file system " + c.type + ", "),
                  std::string::npos);
        const nlohmann::json files = nlohmann::json::parse(result.out)["images"][0]["disks"][1]["file_system"]["files"];
        ASSERT_FALSE(files.empty());
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string label = "#" + std::to_string(i + 1) + " " + files[i]["output_name"].get<std::string>();
            // Files are numbered from 1 in the map but from 0 in the JSON array. The "; " before
            // the label and the closing tag after it bind the match at both ends, so a longer name
            // that starts alike isn't counted.
            EXPECT_EQ(count(svg, "; " + label + "</title>"), static_cast<int>(files[i]["sectors"].size())) << label;
        }

        const Result alone = info({"--files-map", "-", image()});
        EXPECT_EQ(alone.status, 0) << alone.err;
        EXPECT_EQ(alone.out, svg);
        EXPECT_EQ(info({"--disk", "1", "--files-map", "-", image()}).out, svg);
        const Result both = info({"--map", "disk.svg", "--files-map", "fs2.svg", image()});
        EXPECT_EQ(both.status, 0) << both.err;
        EXPECT_EQ(both.out, info({image()}).out);
        EXPECT_EQ(svgOf(work() / "fs2.svg"), svg);
        // The two maps are written in one run, and each must equal what its option gives when used
        // alone.
        EXPECT_EQ(svgOf(work() / "disk.svg"), info({"--map", "-", image()}).out);
    }
}

// No file system on the disk asked for or on any, no such disk, the image
// itself named as the map: said on standard error, exit 1, the report
// printed all the same and no map written.
TEST_F(InfoTest, FilesMapFailuresAreSaidAndTheReportStillPrinted) {
    const std::string plain = dir.file("plain.d88"), pair = dir.file("pair.d88");
    d88test::writeFile(image(), d88test::buildImage({standardDisk(), n88Disk()}));
    d88test::writeFile(plain, d88test::buildImage({standardDisk()}));
    d88test::writeFile(pair, d88test::buildImage({standardDisk(), standardDisk("TWO")}));
    const Bytes imageBytes = d88test::readFile(image());
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
        bool report;  // the text report is printed
    };
    // Disks are numbered from 0, so an image that holds 2 has no disk 2. The messages differ
    // between one disk asked for, an image with a single disk, and an image where none of several
    // fits.
    const Case cases[] = {
        {"the disk asked for holds none", {"--disk", "0", "--files-map", "fs.svg", image()},
         "d88info: " + image() + ": disk 0 holds no file system d88info knows\n", true},
        {"the same, the map for standard output", {"--disk", "0", "--files-map", "-", image()},
         "d88info: " + image() + ": disk 0 holds no file system d88info knows\n", false},
        {"no disk N", {"--disk", "2", "--files-map", "fs.svg", image()},
         "d88info: " + image() + ": there is no disk 2: the image holds 2\n", true},
        {"the one disk holds none", {"--files-map", "fs.svg", plain}, "d88info: " + plain + ": disk 0 holds no file system d88info knows\n",
         true},
        {"no disk holds one", {"--files-map", "fs.svg", pair}, "d88info: " + pair + ": none of the 2 disks holds a file system d88info knows\n",
         true},
        {"the image itself", {"--files-map", image(), image()}, "d88info: " + image() + ": is the image being read\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result result = info(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        // The image is the last argument in every row, so a plain run on it gives the report
        // expected. Where the map was meant for standard output, nothing may appear there, not
        // even the report.
        EXPECT_EQ(result.out, c.report ? info({c.args.back()}).out : "");
        EXPECT_FALSE(fs::exists(work() / "fs.svg"));
    }
    // The last row named the image as the map file, so its bytes are compared once more.
    EXPECT_EQ(d88test::readFile(image()), imageBytes);
}

// --map and --files-map naming one file, by any names: refused before
// anything is read or written, the file left as it was.
TEST_F(InfoTest, OneFileForBothMapsIsRefused) {
    // If both maps went to one file, the second would overwrite the first. The rows below reach
    // one file by equal names, other paths, a hard link and symbolic links.
    d88test::writeFile(image(), d88test::buildImage({standardDisk(), n88Disk()}));
    const std::string old = "the file both name";
    d88test::writeFile((work() / "old.svg").string(), Bytes(old.begin(), old.end()));
    // The directory must exist for paths such as "sub/../old.svg" to lead anywhere.
    fs::create_directory(work() / "sub");
    fs::create_hard_link(work() / "old.svg", work() / "hard.svg");
    struct Case {
        const char* what;
        std::string map, filesMap;
    };
    // new.svg doesn't exist yet, so there is no file whose identity could be compared, and the
    // paths themselves must be resolved. old.svg exists, and its hard link can be recognised just
    // by the file behind both names.
    std::vector<Case> cases = {
        {"one new name twice", "new.svg", "new.svg"},
        {"a new file, by two paths", "new.svg", "./sub/../new.svg"},
        {"a new file, by an absolute path", (work() / "new.svg").string(), "new.svg"},
        {"a file, by two paths", "old.svg", "sub/../old.svg"},
        {"a file and a hard link to it", "hard.svg", "old.svg"},
    };
#ifndef _WIN32
    fs::create_directory_symlink(work() / "sub", work() / "dirlink");
    fs::create_symlink(work() / "old.svg", work() / "link.svg");
    cases.push_back({"a new file, through a link to its directory", "sub/new.svg", "dirlink/new.svg"});
    cases.push_back({"a file and a symbolic link to it", "old.svg", "link.svg"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result result = info({"--map", c.map, "--files-map", c.filesMap, image()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "d88info: " + c.filesMap + ": named by both --map and --files-map\n");
        EXPECT_EQ(result.out, "");
        // Both places a new map could have gone to are checked, as the case through the directory
        // link names sub/new.svg.
        EXPECT_FALSE(fs::exists(work() / "new.svg"));
        EXPECT_FALSE(fs::exists(work() / "sub" / "new.svg"));
        EXPECT_EQ(d88test::fileText((work() / "old.svg").string()), old);
    }
    // Control bytes in the name are shown escaped.
    const Result escaped = info({"--map", "a\x1b.svg", "--files-map", "a\x1b.svg", image()});
    EXPECT_EQ(escaped.status, 1);
    EXPECT_EQ(escaped.err, "d88info: a\\x1B.svg: named by both --map and --files-map\n");
    // Two files apart: both written.
    const Result apart = info({"--map", "hard.svg", "--files-map", "new.svg", image()});
    EXPECT_EQ(apart.status, 0) << apart.err;
    EXPECT_EQ(svgOf(work() / "new.svg"), info({"--files-map", "-", image()}).out);
}

// Calls the command within the test process, where argv[0] may hold any bytes and no program of
// that name has to exist.
TEST(InfoUsage, ControlBytesInTheProgramNameAreEscaped) {
    // An array and not a string literal, because argv takes pointers to characters that may be
    // changed.
    char name[] = "d88\x1b[2Jinfo";
    char* argv[] = {name, nullptr};
    ::testing::internal::CaptureStderr();
    // With no image given the command answers with the usage line, which repeats the program name.
    // The escape byte must come out as \x1B there, as it does in the report.
    EXPECT_EQ(d88::runInfoCommand(1, argv), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Usage: d88\\x1B[2Jinfo [--json] [--map FILE] [--files-map FILE] [--disk N] [--dat FILE]... IMAGE...\n");
}

}  // namespace
