// d88new run as a program: each format's image read back by the test's own
// walk of the layout, by d88info and d88cut, and FAT12's by mtools and
// fsck.fat from its sectors as a raw image; the system areas against the
// formats' documented bytes; names, refusals, --force and determinism.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "ByteCompare.h"
#include "ImageBuilder.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using d88test::Bytes;

std::string d88new() { return d88test::programPath(D88NEW_PATH); }

// The low byte comes first. at() throws past the end, so an image cut short fails the test with an
// exception and is not read beyond its bytes.
unsigned le16(const Bytes& b, std::size_t at) { return b.at(at) | (static_cast<unsigned>(b.at(at + 1)) << 8); }
// The low half comes first as well: the bytes B0 02 00 00 give 0x2B0.
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | (static_cast<std::uint32_t>(le16(b, at + 2)) << 16); }

// One disk as its bytes say, walked by the track table.
struct Walked {
    Bytes name;  // the 17-byte field
    unsigned writeProtect = 0, media = 0;
    // The size the header states, kept so that the test can hold it against the file's real
    // length.
    std::uint32_t size = 0;
    // The number of table entries that are not zero.
    int tracks = 0;
    bool uniform = true;    // every sector as a plain new disk stores it
    std::vector<Bytes> sectors;  // in storage order, which is logical order when uniform
};

// Follows the offsets of the track table and steps from sector to sector by their headers. The
// caller's shape sets how many sectors a track is read for and what their headers must say. A
// header that differs clears uniform but does not end the walk, so a caller must check uniform
// before relying on the order of sectors.
Walked walk(const Bytes& image, int cylinders, int sectorsPerTrack, int n) {
    Walked w;
    w.name.assign(image.begin(), image.begin() + 17);
    w.writeProtect = image.at(0x1A);
    w.media = image.at(0x1B);
    w.size = le32(image, 0x1C);
    // The table holds 164 offsets of 4 bytes from 0x20 and so ends at 0x20 + 656 = 0x2B0, the
    // length of the whole header. A zero entry is a track that is not there.
    for (int t = 0; t < 164; ++t) {
        std::size_t at = le32(image, 0x20 + static_cast<std::size_t>(t) * 4);
        if (at == 0) continue;
        ++w.tracks;
        for (int r = 1; r <= sectorsPerTrack; ++r) {
            // Tracks alternate between two heads, so track 37 must say cylinder 18, head 1. Sector
            // numbers rise from 1 without interleave, the count at +4 is the track's, the bytes at
            // +6 to +8 are zero, and the data size at +14 is the one that n stands for.
            const bool plain = image.at(at) == t / 2 && image.at(at + 1) == t % 2 && image.at(at + 2) == r &&
                               image.at(at + 3) == n && le16(image, at + 4) == static_cast<unsigned>(sectorsPerTrack) &&
                               image.at(at + 6) == 0 && image.at(at + 7) == 0 && image.at(at + 8) == 0 &&
                               le16(image, at + 14) == (128u << n);
            // A track past the last cylinder is wrong even when its headers agree with its place
            // in the table.
            if (!plain || t >= cylinders * 2) w.uniform = false;
            // The step uses the stored size and not n, so that the walk keeps in line with the
            // image when the two disagree.
            const std::size_t size = le16(image, at + 14);
            w.sectors.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at + 16),
                                   image.begin() + static_cast<std::ptrdiff_t>(at + 16 + size));
            at += 16 + size;
        }
    }
    return w;
}

// What one format must come out as: the layout handed to walk(), the media byte of the header, and
// the figures d88info has to report.
struct Shape {
    const char* format;
    // A sector holds 128 << n bytes, so n of 1, 2 and 3 means 256, 512 and 1024.
    int cylinders, sectorsPerTrack, n;
    unsigned media;
    const char* fileSystem;  // nullptr for none
    // Zero in the rows without a file system, where they are not compared. clusterSize is in
    // bytes.
    int clusters, free, clusterSize;
};

// FAT12's clusters from the parameters: the sectors after the reserved, FAT
// and root directory sectors, in clusters.
int fatClusters(int total, int sectorSize, int perCluster, int fatSectors, int rootEntries) {
    // Off the total come one reserved sector, two copies of the FAT, and 32 bytes for each root
    // directory entry. For fat12-2hd, 1232 - 1 - 4 - 6 leaves 1221 clusters. For fat12-2dd, 1440 -
    // 1 - 6 - 7 leaves 1426 sectors, or 713 clusters of two. The division drops sectors at the end
    // that fill no cluster.
    return (total - 1 - 2 * fatSectors - rootEntries * 32 / sectorSize) / perCluster;
}

// The formats that have tracks; unformatted has none and gets its own test. A blank FAT12 volume
// has its full count free because the root directory lies outside the clusters, while the
// N88-BASIC and Hu-BASIC disks lose clusters to their own system areas.
const Shape kShapes[] = {
    {"fat12-2hd", 77, 8, 3, 0x20, "fat12", fatClusters(1232, 1024, 1, 2, 192), fatClusters(1232, 1024, 1, 2, 192), 1024},
    {"fat12-2dd", 80, 9, 2, 0x10, "fat12", fatClusters(1440, 512, 2, 3, 112), fatClusters(1440, 512, 2, 3, 112), 1024},
    {"fat12-640", 80, 8, 2, 0x10, "fat12", fatClusters(1280, 512, 2, 2, 112), fatClusters(1280, 512, 2, 2, 112), 1024},
    {"fat12-1440", 80, 18, 2, 0x20, "fat12", fatClusters(2880, 512, 1, 9, 224), fatClusters(2880, 512, 1, 9, 224), 512},
    // N88-BASIC 2D: 160 clusters of 8 sectors, the system track's two reserved.
    {"n88-2d", 40, 16, 1, 0x00, "n88_basic", 160, 158, 2048},
    // Hu-BASIC: the IPL, FAT and directory clusters (2HD: three) in use.
    {"hu-2d", 40, 16, 1, 0x00, "hu_basic", 80, 78, 4096},
    {"hu-2dd", 80, 16, 1, 0x10, "hu_basic", 160, 158, 4096},
    {"hu-2hd", 77, 26, 1, 0x20, "hu_basic", 250, 247, 4096},
    {"empty-2d", 40, 16, 1, 0x00, nullptr, 0, 0, 0},
    {"empty-2dd", 80, 16, 1, 0x10, nullptr, 0, 0, 0},
    {"empty-2hd", 77, 8, 3, 0x20, nullptr, 0, 0, 0},
};

Bytes filled(std::size_t size, unsigned char fill) { return Bytes(size, fill); }

// The sectors a blank disk of the format must hold where its format writes
// them, from the formats' documented layouts; the rest must be fill.
struct Expected {
    // A sector without an entry here must be fill from end to end.
    std::map<int, Bytes> sectors;  // by logical number
    unsigned char fill;
};

// The FAT spends one byte on a cluster, 128 of them to a sector. Entries past the disk's last
// cluster are closed with 0x8F, so the bytes left zero are the free clusters: on hu-2d entries 2
// to 79, the 78 that kShapes expects.
Expected huExpected(const std::string& format) {
    Expected e{{}, 0xE5};
    Bytes first = filled(256, 0x00), second = filled(256, 0x00);
    first[0] = 0x01;
    first[1] = 0x8F;
    int fat = 14, directory = 16;
    if (format == "hu-2d") {
        // 0x50 is 80, the first entry past the 80 clusters. The second FAT sector is not put in
        // the map here, so sector 15 must still be fill.
        for (int b = 0x50; b <= 0x7F; ++b) first[static_cast<std::size_t>(b)] = 0x8F;
        e.sectors[14] = first;
    } else if (format == "hu-2dd") {
        // Entry 128 is byte 0 of the second sector, so byte 0x20 is entry 160, the first one past
        // the disk's end.
        for (int b = 0x20; b <= 0x7F; ++b) second[static_cast<std::size_t>(b)] = 0x8F;
        e.sectors[14] = first;
        e.sectors[15] = second;
    } else {
        // A third cluster is in use on this disk. With 16 sectors to a cluster, the FAT at sector
        // 28 lies in cluster 1 and the directory at sector 32 begins cluster 2.
        first[2] = 0x8F;
        // 128 + 0x7A is 250, again the first entry past the clusters.
        for (int b = 0x7A; b <= 0x7F; ++b) second[static_cast<std::size_t>(b)] = 0x8F;
        fat = 28;
        directory = 32;
        e.sectors[fat] = first;
        e.sectors[fat + 1] = second;
    }
    // Sixteen sectors of 256 bytes make one 4096-byte cluster: logical sectors 16 to 31, or 32 to
    // 47 on hu-2hd.
    for (int d = 0; d < 16; ++d) e.sectors[directory + d] = filled(256, 0xFF);
    return e;
}

// Besides the first sector of the disk, four sectors of one system track differ from the 0xFF
// fill.
Expected n88Expected() {
    Expected e{{}, 0xFF};
    Bytes boot = filled(256, 0xFF);
    boot[0] = 0xC9;
    e.sectors[0] = boot;
    // The track begins at logical sector 592. Sector numbers start at 1, so system + 12 is sector
    // 13.
    const int system = 37 * 16;  // cylinder 18, head 1
    Bytes id = filled(256, 0x00);
    id[1] = 0xFF;
    e.sectors[system + 12] = id;
    Bytes fat = filled(256, 0xFF);
    // With 8 sectors to a cluster, logical sector 592 starts cluster 74. Clusters 74 and 75 are
    // therefore this very track, and marking them leaves 158 of 160 free.
    fat[74] = fat[75] = 0xFE;
    // Three equal copies of the FAT, at logical sectors 605 to 607.
    for (int r = 14; r <= 16; ++r) e.sectors[system + r - 1] = fat;
    return e;
}

// The first sector that differs from what is expected, -1 when none does.
int firstWrong(const std::vector<Bytes>& sectors, const Expected& e) {
    // The loop goes by the sectors found on the disk, so an expected sector past the end of a
    // short disk is not reported here. The caller's check of the track count catches that.
    for (std::size_t l = 0; l < sectors.size(); ++l) {
        const auto found = e.sectors.find(static_cast<int>(l));
        const Bytes want = found != e.sectors.end() ? found->second : filled(sectors[l].size(), e.fill);
        if (sectors[l] != want) return static_cast<int>(l);
    }
    return -1;
}

// Each test gets a fresh fixture and so an empty dir. The program runs there, which is why a
// relative OUT is found again through path(). logs is a directory of its own, so a test can count
// the entries of dir and see just what d88new left.
class NewCommand : public ::testing::Test {
protected:
    d88test::Result run(const std::vector<std::string>& args) { return d88test::runProgram(d88new(), args, dir.path(), logs); }
    std::string path(const std::string& name) const { return dir.file(name); }
    d88test::TempDir dir, logs;
};

TEST_F(NewCommand, EveryFormatIsAWholeNewDiskOfItsShape) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.format);
        const std::string out = std::string(s.format) + ".d88";
        const d88test::Result made = run({"--format", s.format, out});
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.out, "");
        EXPECT_EQ(made.err, "");
        const Bytes image = d88test::readFile(path(out));
        const Walked w = walk(image, s.cylinders, s.sectorsPerTrack, s.n);
        EXPECT_EQ(w.size, image.size());
        EXPECT_EQ(w.media, s.media);
        EXPECT_EQ(w.writeProtect, 0u);
        EXPECT_EQ(w.name, filled(17, 0x00));
        // Needed beside uniform, which would also hold for a disk with tracks missing.
        EXPECT_EQ(w.tracks, s.cylinders * 2);
        EXPECT_TRUE(w.uniform);
        const std::size_t sectorSize = 128u << s.n;
        // The header, then each sector's data with 16 bytes before it: hu-2d comes to 688 + 1280 *
        // 272 = 348848. A gap between tracks or bytes after the last one would make the file
        // longer.
        EXPECT_EQ(image.size(), 0x2B0 + static_cast<std::size_t>(s.cylinders * 2 * s.sectorsPerTrack) * (16 + sectorSize));

        const std::string format = s.format;
        // rfind from position 0 can match at the start alone, so this asks for a prefix.
        if (format.rfind("empty-", 0) == 0) {
            EXPECT_EQ(firstWrong(w.sectors, Expected{{}, 0xE5}), -1);
        } else if (format.rfind("hu-", 0) == 0) {
            EXPECT_EQ(firstWrong(w.sectors, huExpected(format)), -1);
        } else if (format == "n88-2d") {
            EXPECT_EQ(firstWrong(w.sectors, n88Expected()), -1);
        }
        // Spot checks of the boot sector. The volume as a whole is read by other programs in
        // Fat12DisksPassMtoolsAndFsck.
        if (format.rfind("fat12-", 0) == 0) {
            const Bytes& boot = w.sectors.at(0);
            EXPECT_EQ(Bytes(boot.begin(), boot.begin() + 3), (Bytes{0xEB, 0x3C, 0x90}));
            EXPECT_EQ(le16(boot, 0x0B), sectorSize);
            EXPECT_EQ(boot.at(0x15), w.sectors.at(1).at(0));  // the media byte, also FAT entry 0's low byte
            // The signature stays at bytes 510 and 511 even where a sector is 1024 bytes long, as
            // on fat12-2hd.
            EXPECT_EQ(boot.at(0x1FE), 0x55);
            EXPECT_EQ(boot.at(0x1FF), 0xAA);
        }

        // The same command again: the same bytes.
        ASSERT_EQ(run({"--format", s.format, "again.d88"}).status, 0);
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile(path("again.d88")), image));
        // These runs go without --force, so the name must be free again for the next format.
        std::filesystem::remove(path("again.d88"));

#ifdef D88INFO_PATH
        const d88test::Result info =
            d88test::runProgram(d88test::programPath(D88INFO_PATH), {"--json", out}, dir.path(), logs);
        ASSERT_EQ(info.status, 0) << info.err;
        const nlohmann::json disk = nlohmann::json::parse(info.out)["images"][0]["disks"][0];
        EXPECT_EQ(disk["media_type"], s.media);
        // An absent key and a null both count as no file system.
        if (s.fileSystem == nullptr) {
            EXPECT_TRUE(!disk.contains("file_system") || disk["file_system"].is_null());
        } else {
            const nlohmann::json& fs = disk["file_system"];
            EXPECT_EQ(fs["type"], s.fileSystem);
            EXPECT_EQ(fs["geometry"]["cylinders"], s.cylinders);
            EXPECT_EQ(fs["geometry"]["heads"], 2);
            EXPECT_EQ(fs["geometry"]["sectors_per_track"], s.sectorsPerTrack);
            EXPECT_EQ(fs["geometry"]["sector_size"], sectorSize);
            EXPECT_EQ(fs["clusters"], s.clusters);
            EXPECT_EQ(fs["clusters_free"], s.free);
            EXPECT_EQ(fs["cluster_size"], s.clusterSize);
            EXPECT_EQ(fs["listing"], "whole");
            EXPECT_TRUE(fs["files"].empty());
        }
#endif
        if (s.fileSystem != nullptr) {
            // d88cut --files finds the file system and writes no file.
            d88test::TempDir cutDir;
            // The program runs in an empty directory of its own, where a file it wrote would show,
            // and so gets the image by path() and not by its bare name.
            const d88test::Result cut =
                d88test::runProgram(d88test::programPath(D88CUT_PATH), {"--files", path(out)}, cutDir.path(), logs);
            EXPECT_EQ(cut.status, 0) << cut.err;
            EXPECT_EQ(cut.err, "");
            EXPECT_TRUE(std::filesystem::is_empty(cutDir.path()));
        }
    }
}

TEST_F(NewCommand, UnformattedIsTheHeaderAlone) {
    ASSERT_EQ(run({"--format", "unformatted", "--name", "BLANK", "u.d88"}).status, 0);
    const Bytes image = d88test::readFile(path("u.d88"));
    ASSERT_EQ(image.size(), 0x2B0u);
    EXPECT_EQ(le32(image, 0x1C), 0x2B0u);
    // With no sectors to a track the inner loop does nothing, and the walk merely counts the table
    // entries that are not zero.
    const Walked w = walk(image, 0, 0, 0);
    EXPECT_EQ(w.tracks, 0);
    // The sixth byte shows that a zero follows the name.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 6), (Bytes{'B', 'L', 'A', 'N', 'K', 0}));
}

#ifndef _WIN32
// The FAT12 disk's sectors, in logical order, as the raw image mtools and
// fsck.fat read.
TEST_F(NewCommand, Fat12DisksPassMtoolsAndFsck) {
    // /usr/sbin is often missing from an ordinary user's PATH, so the full path is tried before
    // the bare name.
    const std::string fsck = std::filesystem::exists("/usr/sbin/fsck.fat") ? "/usr/sbin/fsck.fat" : "fsck.fat";
    for (const Shape& s : kShapes) {
        if (s.fileSystem == nullptr || std::string(s.fileSystem) != "fat12") continue;
        SCOPED_TRACE(s.format);
        // The rounds share one file name, and --force lets a format replace the one before it.
        ASSERT_EQ(run({"--force", "--format", s.format, "--name", "VOLUME", "fat.d88"}).status, 0);
        const Walked w = walk(d88test::readFile(path("fat.d88")), s.cylinders, s.sectorsPerTrack, s.n);
        // Storage order is logical order only on a uniform disk. Going on without it could put the
        // raw image together wrongly, and the tools would then complain about a sound volume.
        ASSERT_TRUE(w.uniform);
        Bytes raw;
        for (const Bytes& sector : w.sectors) raw.insert(raw.end(), sector.begin(), sector.end());
        d88test::writeFile(path("fat.raw"), raw);

        const d88test::Result listing = d88test::runProgram("mdir", {"-i", path("fat.raw"), "::"}, dir.path(), logs);
        ASSERT_EQ(listing.status, 0) << listing.err;
        EXPECT_NE(listing.out.find("No files"), std::string::npos) << listing.out;
        // "1 250 304 bytes free": the digits, whatever separates them.
        const std::size_t freeAt = listing.out.find("bytes free");
        ASSERT_NE(freeAt, std::string::npos) << listing.out;
        // rfind looks back from the phrase for the line break before it. When there is none it
        // returns npos, and npos + 1 wraps to 0, the start of the text.
        const std::size_t lineStart = listing.out.rfind('\n', freeAt) + 1;
        std::string digits;
        for (std::size_t i = lineStart; i < freeAt; ++i) {
            if (listing.out[i] >= '0' && listing.out[i] <= '9') digits += listing.out[i];
        }
        // For fat12-2hd this is 1221 * 1024 = 1250304.
        EXPECT_EQ(digits, std::to_string(static_cast<long long>(s.clusters) * s.clusterSize));

        // With -n fsck.fat checks without asking questions or changing the file.
        const d88test::Result check = d88test::runProgram(fsck, {"-n", path("fat.raw")}, dir.path(), logs);
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_EQ(check.err, "");
        // The version line, then the summary and nothing else.
        const std::string summary = path("fat.raw") + ": 0 files, 0/" + std::to_string(s.clusters) + " clusters\n";
        const std::size_t firstLineEnd = check.out.find('\n');
        ASSERT_NE(firstLineEnd, std::string::npos);
        // The match is exact, so a warning fails the test even if the exit status is 0. For
        // fat12-2hd the summary ends in "0/1221 clusters".
        EXPECT_EQ(check.out.substr(firstLineEnd + 1), summary);
    }
}
#endif

// --name: ASCII as it is, half-width katakana as JIS X 0201 bytes, 16 at most.
TEST_F(NewCommand, TheNameIsStoredAsJisX0201) {
    struct Case {
        const char* label;
        std::string name;
        // The name's bytes without the zeros that pad the field.
        Bytes stored;
    };
    std::vector<Case> cases = {
        {"ASCII", "Disk 1 (A)", {'D', 'i', 's', 'k', ' ', '1', ' ', '(', 'A', ')'}},
        {"sixteen bytes", "0123456789ABCDEF", Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'}},
    };
#ifndef _WIN32
    // U+FF76 U+FF9E U+FF72 U+FF84 U+FF9E, and U+FF61 and U+FF9F at the ends of the range.
    cases.push_back({"half-width katakana", "\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xB2\xEF\xBE\x84\xEF\xBE\x9E",
                     {0xB6, 0xDE, 0xB2, 0xC4, 0xDE}});
    // The literal is split because a hex escape takes in as many hex digits as follow it: unsplit,
    // the letter A would be read as part of the number.
    cases.push_back({"the ends of the range", "\xEF\xBD\xA1" "A" "\xEF\xBE\x9F", {0xA1, 'A', 0xDF}});
    std::string sixteen;
    // These are 48 bytes of UTF-8 as an argument but 16 in the image, so the limit must count
    // stored bytes. U+FF71 lies 16 past U+FF61, and 0xA1 + 16 is 0xB1.
    for (int i = 0; i < 16; ++i) sixteen += "\xEF\xBD\xB1";  // U+FF71
    cases.push_back({"sixteen katakana", sixteen, Bytes(16, 0xB1)});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An image left by the case before would make this run refuse OUT.
        std::filesystem::remove(path("n.d88"));
        const d88test::Result made = run({"--format", "hu-2d", "--name", c.name, "n.d88"});
        ASSERT_EQ(made.status, 0) << made.err;
        const Bytes image = d88test::readFile(path("n.d88"));
        Bytes field = c.stored;
        // The field is one byte longer than the longest name, so a zero follows even a name of 16
        // bytes.
        field.resize(17, 0x00);
        EXPECT_EQ(Bytes(image.begin(), image.begin() + 17), field);
    }
}

// Each refusal says what and why in one line, with exit status 1 (2 for a
// usage error), and leaves OUT as it was: absent, or its old bytes.
TEST_F(NewCommand, RefusalsSayWhyAndWriteNothing) {
    // Compared byte for byte within the error message, so the order counts too. A new format needs
    // its place here as well as a row in kShapes.
    const std::string formats =
        "fat12-2hd, fat12-2dd, fat12-640, fat12-1440, n88-2d, hu-2d, hu-2dd, hu-2hd, empty-2d, empty-2dd, "
        "empty-2hd, unformatted";
    struct Case {
        const char* label;
        std::vector<std::string> args;
        bool existing;  // OUT holds old bytes before the run
        int status;
        std::string err;  // the whole of standard error, or with usage its last line
    };
    std::vector<Case> cases = {
        {"OUT exists", {"--format", "hu-2d", "out.d88"}, true, 1, "d88new: out.d88: already exists; --force replaces it\n"},
        {"an unknown format", {"--format", "fat16", "out.d88"}, false, 1,
         "d88new: unknown format \"fat16\"; the formats are " + formats + "\n"},
        {"a name of 17 bytes", {"--format", "hu-2d", "--name", "0123456789ABCDEFG", "out.d88"}, false, 1,
         "d88new: out.d88: the disk name \"0123456789ABCDEFG\" is 17 bytes; a disk name holds at most 16\n"},
        {"a control character in the name", {"--format", "hu-2d", "--name", "A\tB", "out.d88"}, false, 1,
         "d88new: out.d88: the disk name \"A\\x09B\" holds a character a disk name cannot store; it takes printable "
         "ASCII and half-width katakana\n"},
        {"no --format", {"out.d88"}, false, 2, ""},
        {"no OUT", {"--format", "hu-2d"}, false, 2, ""},
        {"two OUTs", {"--format", "hu-2d", "out.d88", "other.d88"}, false, 2, ""},
        {"an unknown option", {"--fromat", "hu-2d", "out.d88"}, false, 2,
         "d88new: unknown option --fromat; did you mean --format?\n"},
    };
#ifndef _WIN32
    // The refused bytes differ in the cases below, the rest of the message does not. The name is
    // printed with each byte outside ASCII as an escape, so U+30A2 shows as three of them.
    const std::string refusedName = " holds a character a disk name cannot store; it takes printable ASCII and half-width katakana\n";
    cases.push_back({"a full-width katakana", {"--format", "hu-2d", "--name", "\xE3\x82\xA2", "out.d88"}, false, 1,
                     "d88new: out.d88: the disk name \"\\xE3\\x82\\xA2\"" + refusedName});
    cases.push_back({"a Latin letter", {"--format", "hu-2d", "--name", "\xC3\xA9", "out.d88"}, false, 1,
                     "d88new: out.d88: the disk name \"\\xC3\\xA9\"" + refusedName});
    // EF BD opens a three-byte character whose last byte is missing.
    cases.push_back({"a cut-off character", {"--format", "hu-2d", "--name", "A\xEF\xBD", "out.d88"}, false, 1,
                     "d88new: out.d88: the disk name \"A\\xEF\\xBD\"" + refusedName});
#endif
    const Bytes old = {'O', 'L', 'D'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the case before left, so that OUT exists only where the case asks for it.
        std::filesystem::remove(path("out.d88"));
        if (c.existing) d88test::writeFile(path("out.d88"), old);
        const d88test::Result r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        if (c.status == 2) {
            EXPECT_EQ(r.err.rfind("Usage: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(" --format FORMAT [--name NAME] [--force] OUT\n"), std::string::npos) << r.err;
            // An empty err in a usage case means that the usage line alone is checked.
            if (!c.err.empty()) {
                // Cutting at the first line break also proves that the usage takes one line and
                // that nothing but the error follows it.
                EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), c.err);
            }
        } else {
            EXPECT_EQ(r.err, c.err);
        }
        if (c.existing) {
            EXPECT_EQ(d88test::readFile(path("out.d88")), old);
        } else {
            EXPECT_FALSE(std::filesystem::exists(path("out.d88")));
        }
        // With two OUTs given, neither may be written.
        EXPECT_FALSE(std::filesystem::exists(path("other.d88")));
        // Nothing left beside it either: no temporary remains.
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            (void)entry;
            ++entries;
        }
        // The old OUT may be the sole entry; this relies on logs lying outside dir.
        EXPECT_EQ(entries, c.existing ? 1u : 0u);
    }
}

// --force replaces an existing OUT by a whole new image, its permissions kept.
TEST_F(NewCommand, ForceReplacesKeepingTheMode) {
    ASSERT_EQ(run({"--format", "fat12-2dd", "fresh.d88"}).status, 0);
    // Longer than the new image, which is 688 + 1440 * 528 = 761008 bytes, so a tail of old bytes
    // would show in the comparison.
    d88test::writeFile(path("out.d88"), Bytes(1000000, 0x77));
#ifndef _WIN32
    ASSERT_EQ(chmod(path("out.d88").c_str(), 0640), 0);
#endif
    const d88test::Result r = run({"--force", "--format", "fat12-2dd", "out.d88"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(d88test::sameBytes(d88test::readFile(path("out.d88")), d88test::readFile(path("fresh.d88"))));
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(stat(path("out.d88").c_str(), &st), 0);
    // The mask drops the file type and keeps the permission, set-ID and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

TEST_F(NewCommand, HelpAndVersion) {
    const d88test::Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("d88new ") + D88_VERSION + "\n");
    const d88test::Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: ", 0), 0u);
    // Ties the help text to the table: a format that has a row but is not named in the help fails
    // here.
    for (const Shape& s : kShapes) EXPECT_NE(help.out.find(s.format), std::string::npos) << s.format;
    EXPECT_NE(help.out.find("unformatted"), std::string::npos);
}

}  // namespace
