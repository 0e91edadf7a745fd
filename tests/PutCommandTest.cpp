// Runs the built d88put and d88rm on FAT12 disks made by the builder: what
// they write is read back by mtools (mdir, mtype) and checked by fsck.fat
// from the disk's sectors written out as a raw image, its directory entries
// and FAT compared with what the format says they hold, and every refusal
// checked to leave the image as it was, byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ByteCompare.h"
#include "DiskImageReader.h"
#include "FileSystem.h"
#include "FsImageBuilder.h"
#include "MemorySource.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::Result;

std::string d88put() { return d88test::programPath(D88PUT_PATH); }
std::string d88rm() { return d88test::programPath(D88RM_PATH); }
std::string d88cut() { return d88test::programPath(D88CUT_PATH); }
std::string d88diff() { return d88test::programPath(D88DIFF_PATH); }
std::string d88new() { return d88test::programPath(D88NEW_PATH); }

// 2023-11-14 22:13:20 UTC, and its FAT date and time fields.
constexpr const char* kEpoch = "1700000000";
constexpr unsigned kFatDate = (43u << 9) | (11u << 5) | 14u;
constexpr unsigned kFatTime = (22u << 11) | (13u << 5) | 10u;

Bytes pattern(std::size_t size, unsigned seed) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>((i * 131 + seed * 17 + i / 253) & 0xFF);
    return out;
}

Bytes slice(const Bytes& b, std::size_t from, std::size_t count) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + count));
}

unsigned le16(const Bytes& b, std::size_t at) { return b[at] | (static_cast<unsigned>(b[at + 1]) << 8); }

unsigned fat12(const Bytes& fat, int cluster) {
    const auto at = static_cast<std::size_t>(cluster) * 3 / 2;
    const unsigned pair = le16(fat, at);
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

// A blank FAT12 disk as FORMAT leaves it, ready for fsck.fat.
d88test::FatDisk blank(d88test::FatForm form) {
    d88test::FatDisk disk(form);
    disk.addExtendedBootRecord();
    return disk;
}

// The disk's sectors in logical order, read from the image by their IDs.
Bytes rawDisk(const Bytes& image, int diskIndex, const d88test::FsGeometry& g) {
    d88::MemorySource source(image.data(), image.size());
    d88::DiskImageReader reader(source);
    EXPECT_TRUE(reader.selectDisk(diskIndex));
    int n = 0;
    while ((128 << n) < g.sectorSize) ++n;
    Bytes raw;
    Bytes one(static_cast<std::size_t>(g.sectorSize));
    for (int c = 0; c < g.cylinders; ++c) {
        for (int h = 0; h < g.heads; ++h) {
            for (int r = 1; r <= g.sectors; ++r) {
                const d88::SectorLookup found = reader.findSector({c * g.heads + h, c, h, r, n});
                EXPECT_EQ(found.status, d88::Lookup::Found) << c << "/" << h << "/" << r;
                if (found.status != d88::Lookup::Found || !reader.readData(found.sector, one)) return raw;
                raw.insert(raw.end(), one.begin(), one.end());
            }
        }
    }
    return raw;
}

std::string fsckFat() {
    for (const char* path : {"/usr/sbin/fsck.fat", "/sbin/fsck.fat"}) {
        if (fs::exists(path)) return path;
    }
    return "";
}

class PutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::setenv("SOURCE_DATE_EPOCH", kEpoch, 1);
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    }
    void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }

    std::string file(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.file(name);
        d88test::writeFile(path, bytes);
        return path;
    }
    Result run(const std::string& program, const std::vector<std::string>& args) {
        return d88test::runProgram(program, args, dir.path(), logs);
    }
    // fsck.fat -n on the raw disk: exit 0, and no line but its banner and
    // its count of files and clusters.
    void expectFsckClean(const Bytes& raw) {
        const std::string fsck = fsckFat();
        ASSERT_FALSE(fsck.empty()) << "fsck.fat not found: install dosfstools";
        d88test::writeFile(dir.file("raw.img"), raw);
        const Result r = run(fsck, {"-n", dir.file("raw.img")});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("\n", r.out.find("\n") + 1), r.out.size() - 1) << r.out;
    }
    Result mtools(const std::string& command, const Bytes& raw, const std::vector<std::string>& args) {
        d88test::writeFile(dir.file("raw.img"), raw);
        std::vector<std::string> all = {"-i", dir.file("raw.img")};
        all.insert(all.end(), args.begin(), args.end());
        return run("/usr/bin/" + command, all);
    }

    d88test::TempDir dir, logs;
};

// Each form of FAT12 disk takes files of every shape: empty, one byte, a
// whole cluster, several clusters, in the root and in directories d88put
// makes. mdir lists exactly them, mtype gives their bytes, fsck.fat finds
// nothing, and the entries and chains are where the format puts them.
TEST_F(PutTest, MtoolsAndFsckReadWhatPutWrote) {
    for (const d88test::FatForm form : {d88test::FatForm::Pc98TwoHD, d88test::FatForm::TwoDD9,
                                        d88test::FatForm::TwoHD18}) {
        SCOPED_TRACE(static_cast<int>(form));
        const d88test::FatDisk disk = blank(form);
        const d88test::FsGeometry g = disk.disk.geometry();
        const std::size_t cluster = static_cast<std::size_t>(disk.sectorsPerCluster() * g.sectorSize);
        const std::string image = file("disk.d88", d88test::buildImage({disk.build()}));
        const std::vector<std::pair<std::string, Bytes>> files = {
            {"hello.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
            {"EMPTY.DAT", {}},
            {"one", Bytes{0x42}},
            {"Exact.Bin", pattern(cluster, 1)},
            {"multi.bin", pattern(cluster * 3 + 17, 2)},
        };
        std::vector<std::string> args = {image};
        for (const auto& f : files) args.push_back(file(f.first, f.second));
        Result r = run(d88put(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        r = run(d88put(), {"--to", "SUB/deep", image, file("note.txt", pattern(100, 3))});
        ASSERT_EQ(r.status, 0) << r.err;

        const Bytes raw = rawDisk(d88test::readFile(image), 0, g);
        expectFsckClean(raw);
        r = mtools("mdir", raw, {"-/", "-b", "::/"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::set<std::string> listed = {"::/HELLO.TXT", "::/EMPTY.DAT", "::/ONE", "::/EXACT.BIN",
                                              "::/MULTI.BIN", "::/SUB/", "::/SUB/DEEP/", "::/SUB/DEEP/NOTE.TXT"};
        std::set<std::string> got;
        for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
            got.insert(r.out.substr(at, end - at));
        }
        EXPECT_EQ(got, listed) << r.out;
        for (const auto& f : files) {
            std::string stored = f.first;
            for (char& c : stored) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            r = mtools("mtype", raw, {"::/" + stored});
            EXPECT_EQ(r.out, std::string(f.second.begin(), f.second.end())) << stored;
        }
        r = mtools("mtype", raw, {"::/SUB/DEEP/NOTE.TXT"});
        const Bytes note = pattern(100, 3);
        EXPECT_EQ(r.out, std::string(note.begin(), note.end()));

        // The root's entries in order: the first slots, the archive bit, the
        // date of SOURCE_DATE_EPOCH, the lowest clusters in order; the empty
        // file has none.
        const auto at = [&](int logical) { return static_cast<std::size_t>(logical) * static_cast<std::size_t>(g.sectorSize); };
        const std::size_t root = at(disk.rootSector());
        const std::vector<std::pair<std::string, unsigned>> expected = {
            {"HELLO   TXT", 2}, {"EMPTY   DAT", 0}, {"ONE        ", 3}, {"EXACT   BIN", 4}, {"MULTI   BIN", 5}};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::size_t e = root + i * 32;
            EXPECT_EQ(std::string(raw.begin() + static_cast<std::ptrdiff_t>(e), raw.begin() + static_cast<std::ptrdiff_t>(e + 11)),
                      expected[i].first);
            EXPECT_EQ(raw[e + 0x0B], 0x20);
            EXPECT_EQ(le16(raw, e + 0x16), kFatTime);
            EXPECT_EQ(le16(raw, e + 0x18), kFatDate);
            EXPECT_EQ(le16(raw, e + 0x1A), expected[i].second);
        }
        // MULTI.BIN's chain: four clusters on from 5, in both FATs alike.
        const Bytes fat1(raw.begin() + static_cast<std::ptrdiff_t>(at(1)), raw.begin() + static_cast<std::ptrdiff_t>(at(1) + 64));
        for (int c = 5; c < 8; ++c) EXPECT_EQ(fat12(fat1, c), static_cast<unsigned>(c + 1));
        EXPECT_EQ(fat12(fat1, 8), 0xFFFu);
        const std::size_t fatBytes = static_cast<std::size_t>(disk.rootSector() - 1) / 2 * static_cast<std::size_t>(g.sectorSize);
        EXPECT_TRUE(d88test::sameBytes(Bytes(raw.begin() + static_cast<std::ptrdiff_t>(at(1)), raw.begin() + static_cast<std::ptrdiff_t>(at(1) + fatBytes)),
                                       Bytes(raw.begin() + static_cast<std::ptrdiff_t>(at(1) + fatBytes), raw.begin() + static_cast<std::ptrdiff_t>(at(1) + 2 * fatBytes))));
    }
}

// A name d88cut --files wrote goes back as the bytes it came from: a
// Shift_JIS pair, half-width katakana, an escape, and a first byte 0xE5;
// d88cut --files gives every file back whole under its name.
TEST_F(PutTest, NamesRoundTripThroughCut) {
    d88test::FatDisk disk = blank(d88test::FatForm::Pc98TwoHD);
    disk.addFile(-1, d88test::field(Bytes{0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E}, 8), d88test::field("DAT", 3), pattern(3000, 4));
    disk.addFile(-1, d88test::field(Bytes{0xB6, 0xC5}, 8), d88test::field("TXT", 3), pattern(6, 5));
    disk.addFile(-1, d88test::field(Bytes{0x05, 'X'}, 8), d88test::field("", 3), pattern(10, 6));
    disk.addFile(-1, d88test::field("A%B", 8), d88test::field("", 3), pattern(11, 7));
    const Bytes first = d88test::buildImage({disk.build()});
    const std::string source = file("source.d88", first);
    fs::create_directory(dir.path() / "cut");
    Result r = d88test::runProgram(d88cut(), {"--files", source}, dir.path() / "cut", logs);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string target = file("target.d88", d88test::buildImage({blank(d88test::FatForm::Pc98TwoHD).build()}));
    std::vector<std::string> args = {target};
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path() / "cut")) {
        args.push_back(entry.path().string());
        names.push_back(entry.path().filename().u8string());
    }
    ASSERT_EQ(names.size(), 4u);
    r = run(d88put(), args);
    ASSERT_EQ(r.status, 0) << r.err;

    fs::create_directory(dir.path() / "back");
    r = d88test::runProgram(d88cut(), {"--files", target}, dir.path() / "back", logs);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile((dir.path() / "back" / fs::u8path(name)).string()),
                                       d88test::readFile((dir.path() / "cut" / fs::u8path(name)).string())));
    }
    // The stored fields are the builder's, byte for byte.
    const Bytes raw = rawDisk(d88test::readFile(target), 0, disk.disk.geometry());
    std::set<std::string> fields;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t e = static_cast<std::size_t>(disk.rootSector()) * 1024 + i * 32;
        fields.insert(std::string(raw.begin() + static_cast<std::ptrdiff_t>(e), raw.begin() + static_cast<std::ptrdiff_t>(e + 11)));
    }
    EXPECT_EQ(fields, (std::set<std::string>{"\x83\x66\x81\x5B\x83\x5E  DAT", "\xB6\xC5      TXT", "\x05X         ",
                                             "A%B        "}));
}

// d88rm frees a file's chain in both FATs and marks its entry 0xE5; an
// empty directory goes too. Putting the file back takes the same slot and
// clusters: the image is byte for byte the one before the d88rm.
TEST_F(PutTest, RemoveThenPutRestoresTheImage) {
    const d88test::FatDisk disk = blank(d88test::FatForm::TwoDD9);
    const d88test::FsGeometry g = disk.disk.geometry();
    const std::string image = file("disk.d88", d88test::buildImage({disk.build()}));
    const std::string a = file("A.BIN", pattern(3000, 1)), b = file("B.BIN", pattern(1500, 2));
    ASSERT_EQ(run(d88put(), {image, a, b}).status, 0);
    ASSERT_EQ(run(d88put(), {"--to", "DIR", image, file("C.TXT", pattern(10, 3))}).status, 0);
    const Bytes before = d88test::readFile(image);

    Result r = run(d88rm(), {image, "A.BIN", "DIR/C.TXT", "DIR"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const Bytes raw = rawDisk(d88test::readFile(image), 0, g);
    expectFsckClean(raw);
    r = mtools("mdir", raw, {"-b", "::/"});
    EXPECT_EQ(r.out, "::/B.BIN\n");
    const std::size_t root = static_cast<std::size_t>(disk.rootSector() * g.sectorSize);
    EXPECT_EQ(raw[root], 0xE5);
    const Bytes fat1(raw.begin() + 512, raw.begin() + 1024);
    // A.BIN held clusters 2-4 (1,024-byte clusters), B.BIN 5-6, DIR 7, C.TXT 8.
    for (const int c : {2, 3, 4, 7, 8}) EXPECT_EQ(fat12(fat1, c), 0u) << c;
    EXPECT_EQ(fat12(fat1, 5), 6u);

    ASSERT_EQ(run(d88put(), {image, a}).status, 0);
    ASSERT_EQ(run(d88put(), {"--to", "DIR", image, file("C.TXT", pattern(10, 3))}).status, 0);
    EXPECT_TRUE(d88test::sameBytes(d88test::readFile(image), before));
}

// d88diff of the image before and after names only the sectors the change
// needs: the first sector of each FAT, the root's first sector and the
// file's data, on the disk changed; the other disk and the bytes past the
// disks stay.
TEST_F(PutTest, OnlyTheNeededSectorsChange) {
    const d88test::FatDisk disk = blank(d88test::FatForm::Pc98TwoHD);
    Bytes bytes = d88test::buildImage({d88test::standardDisk("OTHER"), disk.build()});
    const std::size_t firstDisk = d88test::buildDisk(d88test::standardDisk("OTHER")).size();
    const Bytes tail = {'T', 'A', 'I', 'L'};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const std::string before = file("before.d88", bytes);
    const std::string after = dir.file("after.d88");
    Result r = run(d88put(), {"--disk", "1", "-o", after, before, file("F.BIN", pattern(2500, 9))});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(d88test::sameBytes(d88test::readFile(before), bytes));
    const Bytes changed = d88test::readFile(after);
    ASSERT_EQ(changed.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(firstDisk), changed.begin()));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), changed.end() - 4));

    r = run(d88diff(), {before, after});
    EXPECT_EQ(r.status, 1) << r.err;
    std::set<std::string> sectors;
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = r.out.substr(at, end - at);
        if (line.find(": sector ") != std::string::npos) sectors.insert(line.substr(0, line.find(": data differs")));
    }
    // Logical 1 and 3 (the FATs' first sectors), 5 (the root's first) and
    // 11-13 (clusters 2-4), 8 sectors a track.
    EXPECT_EQ(sectors, (std::set<std::string>{"disk 1 track 0: sector 0/0/2/3", "disk 1 track 0: sector 0/0/4/3",
                                              "disk 1 track 0: sector 0/0/6/3", "disk 1 track 1: sector 0/1/4/3",
                                              "disk 1 track 1: sector 0/1/5/3", "disk 1 track 1: sector 0/1/6/3"}))
        << r.out;
}

// -o OUT leaves the image alone and refuses OUT when it is the image under
// another name; a link to the image is followed and stays a link; the
// replaced image keeps its mode.
TEST_F(PutTest, OutputsAndLinks) {
    const Bytes blankImage = d88test::buildImage({blank(d88test::FatForm::Pc98TwoHD).build()});
    const std::string image = file("disk.d88", blankImage);
    const std::string f = file("F.TXT", pattern(20, 1));
    fs::create_hard_link(image, dir.file("hard.d88"));
    Result r = run(d88put(), {"-o", dir.file("hard.d88"), image, f});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "d88put: " + dir.file("hard.d88") + ": is the image being read\n");
    EXPECT_TRUE(d88test::sameBytes(d88test::readFile(image), blankImage));

    ::chmod(image.c_str(), 0640);
    fs::create_symlink(image, dir.file("link.d88"));
    r = run(d88put(), {dir.file("link.d88"), f});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.d88")));
    EXPECT_FALSE(d88test::sameBytes(d88test::readFile(image), blankImage));
    struct stat info {};
    ASSERT_EQ(::stat(image.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

struct Refusal {
    const char* what;
    std::function<Bytes()> image;
    std::vector<std::string> args;  // @IMAGE stands for the image, @FILE for a file of 2,000 bytes named F.BIN
    std::string message;            // @IMAGE and @FILE as above
    int status;
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

d88test::DiskSpec fatWith(const std::function<void(d88test::FatDisk&)>& bend,
                          d88test::FatForm form = d88test::FatForm::Pc98TwoHD) {
    d88test::FatDisk disk = blank(form);
    bend(disk);
    return disk.build();
}

// Sector r of track t of the disk, bent by f.
Bytes bentSector(const d88test::DiskSpec& built, int track, int r, const std::function<void(d88test::SectorSpec&)>& f) {
    d88test::DiskSpec disk = built;
    for (d88test::SectorSpec& s : disk.tracks[track].sectors) {
        if (s.r == r) f(s);
    }
    return d88test::buildImage({disk});
}

// Every refusal: its one line, exit 1 (2 for usage), and the image and its
// directory as they were.
TEST_F(PutTest, RefusalsLeaveTheImageAsItWas) {
    const auto plain = [] { return d88test::buildImage({fatWith([](d88test::FatDisk&) {})}); };
    const std::vector<Refusal> cases = {
        {"no file system", [] { return d88test::buildImage({d88test::standardDisk()}); }, {"@IMAGE", "@FILE"},
         "d88put: @IMAGE: disk 0 holds no file system d88cut knows; d88info @IMAGE shows what it holds\n", 1},
        {"damaged chain",
         [] {
             return d88test::buildImage({fatWith([](d88test::FatDisk& d) {
                 d.addFile(-1, d88test::field("BROKEN", 8), d88test::field("BIN", 3), pattern(3000, 1));
                 d.setFat(3, 0);
             })});
         },
         {"@IMAGE", "@FILE"},
         "d88put: @IMAGE: disk 0's file system is damaged (BROKEN.BIN: its chain runs into a free cluster); nothing "
         "was written\n",
         1},
        {"write-protected",
         [] {
             d88test::DiskSpec d = fatWith([](d88test::FatDisk&) {});
             d.writeProtect = 0x10;
             return d88test::buildImage({d});
         },
         {"@IMAGE", "@FILE"}, "d88put: @IMAGE: disk 0 is write-protected; --force writes it all the same\n", 1},
        {"no room",
         [] {
             return d88test::buildImage({fatWith([](d88test::FatDisk& d) {
                 d.addFile(-1, d88test::field("HUGE", 8), d88test::field("BIN", 3), pattern(1220 * 1024, 1));
             })});
         },
         {"@IMAGE", "@FILE"}, "d88put: @IMAGE: no room for @FILE on disk 0: it needs 2 clusters, 1 are free\n", 1},
        {"root full",
         [] {
             return d88test::buildImage({fatWith(
                 [](d88test::FatDisk& d) {
                     for (int i = 0; i < 112; ++i) {
                         d.addFile(-1, d88test::field("E" + std::to_string(i), 8), d88test::field("", 3), {});
                     }
                 },
                 d88test::FatForm::TwoDD9)});
         },
         {"@IMAGE", "@FILE"}, "d88put: @IMAGE: no room for @FILE on disk 0: the directory is full\n", 1},
        {"name too long", plain, {"--as", "TOOLONGNAME.BIN", "@IMAGE", "@FILE"},
         "d88put: @FILE: the name \"TOOLONGNAME.BIN\" does not fit FAT12's 8.3 names; give another with --as\n", 1},
        {"a character fsck.fat flags", plain, {"--as", "A+B.BIN", "@IMAGE", "@FILE"},
         "d88put: @FILE: the name \"A+B.BIN\" does not fit FAT12's 8.3 names; give another with --as\n", 1},
        {"no pair for the character", plain, {"--as", "\xC3\xA9.BIN", "@IMAGE", "@FILE"},
         "d88put: @FILE: the name \"\\xC3\\xA9.BIN\" does not fit FAT12's 8.3 names; give another with --as\n", 1},
        {"taken",
         [] {
             return d88test::buildImage({fatWith([](d88test::FatDisk& d) {
                 d.addFile(-1, d88test::field("F", 8), d88test::field("BIN", 3), pattern(10, 1));
             })});
         },
         {"@IMAGE", "@FILE"}, "d88put: @IMAGE: \"F.BIN\" is already on disk 0; --force replaces it\n", 1},
        {"two files, one name", plain, {"@IMAGE", "@FILE", "@FILE"},
         "d88put: @FILE: the name \"F.BIN\" is taken by another file of this call too\n", 1},
        {"file unreadable", plain, {"@IMAGE", "@FILE", "missing.bin"},
         "d88put: missing.bin: cannot open: No such file or directory\n", 1},
        {"status error on the root",
         [] {
             return bentSector(fatWith([](d88test::FatDisk&) {}), 0, 6, [](d88test::SectorSpec& s) { s.status = 0xB0; });
         },
         {"@IMAGE", "@FILE"},
         "d88put: @IMAGE: sector C 0 H 0 R 6 N 3 of disk 0 cannot be written: its status records an error; nothing "
         "was written\n",
         1},
        {"deleted mark on a data sector",
         [] {
             return bentSector(fatWith([](d88test::FatDisk&) {}), 1, 4, [](d88test::SectorSpec& s) { s.deleted = 0x10; });
         },
         {"@IMAGE", "@FILE"},
         "d88put: @IMAGE: sector C 0 H 1 R 4 N 3 of disk 0 cannot be written: it carries a deleted mark; nothing was "
         "written\n",
         1},
        {"data sector missing",
         [] {
             d88test::DiskSpec d = fatWith([](d88test::FatDisk&) {});
             auto& sectors = d.tracks[1].sectors;
             sectors.erase(std::remove_if(sectors.begin(), sectors.end(), [](const d88test::SectorSpec& s) { return s.r == 5; }),
                           sectors.end());
             return d88test::buildImage({d});
         },
         {"@IMAGE", "@FILE"},
         "d88put: @IMAGE: sector C 0 H 1 R 5 N 3 of disk 0 cannot be written: it is missing from the image; nothing "
         "was written\n",
         1},
        {"data sector short",
         [] {
             return bentSector(fatWith([](d88test::FatDisk&) {}), 1, 4, [](d88test::SectorSpec& s) { s.data.resize(512); });
         },
         {"@IMAGE", "@FILE"},
         "d88put: @IMAGE: sector C 0 H 1 R 4 N 3 of disk 0 cannot be written: it does not hold 128 << N data bytes; "
         "nothing was written\n",
         1},
        {"usage", plain, {"--type", "exe", "@IMAGE", "@FILE"},
         "Usage: " + d88put() +
             " [--disk N] [--to DIR] [--as NAME] [--type TYPE] [--load ADDR] [--exec ADDR] [--force] [-o OUT] IMAGE "
             "FILE...\n",
         2},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.image();
        const std::string image = file("disk.d88", bytes);
        const std::string f = file("F.BIN", pattern(2000, 2));
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(a == "@IMAGE" ? image : a == "@FILE" ? f : a);
        const Result r = run(d88put(), args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, replaced(replaced(c.message, "@IMAGE", image), "@FILE", f));
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile(image), bytes));
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.path())) left.insert(e.path().filename().string());
        EXPECT_EQ(left, (std::set<std::string>{"disk.d88", "F.BIN"}));
    }
}

// A track table that points two tracks at the same bytes: a write there
// would change both, and is refused.
TEST_F(PutTest, SharedSectorsAreRefused) {
    d88test::DiskSpec disk = fatWith([](d88test::FatDisk&) {});
    const Bytes built = d88test::buildDisk(disk);
    const std::uint32_t track1 = static_cast<std::uint32_t>(built[0x24] | (built[0x25] << 8) | (built[0x26] << 16));
    disk.trackEntryOverride[100] = track1;
    const Bytes bytes = d88test::buildImage({disk});
    const std::string image = file("disk.d88", bytes);
    const Result r = run(d88put(), {image, file("F.BIN", pattern(10, 1))});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "d88put: " + image +
                         ": sector C 0 H 1 R 4 N 3 of disk 0 cannot be written: its bytes are shared with another track or "
                         "disk; nothing was written\n");
    EXPECT_TRUE(d88test::sameBytes(d88test::readFile(image), bytes));
}

// d88rm's refusals: a name not on the disk, a read-only file without
// --force, a directory that is not empty.
TEST_F(PutTest, RemoveRefusals) {
    d88test::FatDisk disk = blank(d88test::FatForm::Pc98TwoHD);
    disk.addFile(-1, d88test::field("RO", 8), d88test::field("TXT", 3), pattern(10, 1), 0x21);
    const int sub = disk.addDirectory(-1, d88test::field("SUB", 8));
    disk.addFile(sub, d88test::field("IN", 8), d88test::field("TXT", 3), pattern(10, 2));
    const Bytes bytes = d88test::buildImage({disk.build()});
    const std::string image = file("disk.d88", bytes);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"NONE.TXT"}, "there is no NONE.TXT on disk 0; d88info " + image + " lists its files"},
        {{"RO.TXT"}, "RO.TXT on disk 0 is read-only; --force deletes it all the same"},
        {{"SUB"}, "the directory SUB on disk 0 is not empty"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {image};
        args.insert(args.end(), c.first.begin(), c.first.end());
        const Result r = run(d88rm(), args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "d88rm: " + image + ": " + c.second + "\n");
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile(image), bytes));
    }
    const Result r = run(d88rm(), {"--force", image, "RO.TXT", "SUB/IN.TXT", "SUB"});
    EXPECT_EQ(r.status, 0) << r.err;
    expectFsckClean(rawDisk(d88test::readFile(image), 0, disk.disk.geometry()));
}

// What the file system library lists of disk 0 of an image, with each
// file's bytes: the other reader of these tests' BASIC disks.
struct Listed {
    std::string name;
    d88fs::FileType type;
    std::int64_t size;
    unsigned load, exec;
    Bytes bytes;
    bool operator==(const Listed& o) const {
        return name == o.name && type == o.type && size == o.size && load == o.load && exec == o.exec && bytes == o.bytes;
    }
};

std::vector<Listed> listed(const Bytes& image) {
    d88::MemorySource source(image.data(), image.size());
    d88::DiskImageReader reader(source);
    EXPECT_TRUE(reader.selectDisk(0));
    const d88fs::Listing listing = d88fs::listFiles(reader);
    std::vector<Listed> out;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const d88fs::Entry& e = listing.entries[i];
        std::string name(e.name.begin(), e.name.end());
        name += "." + std::string(e.extension.begin(), e.extension.end());
        const d88fs::FileData data = d88fs::readFile(reader, listing, i);
        EXPECT_EQ(data.status, d88fs::FileStatus::Whole) << name;
        out.push_back({name, e.type, e.size, e.loadAddress, e.execAddress, data.bytes});
    }
    return out;
}

// A disk of each BASIC, its files cut with d88cut --files and put one by
// one into a blank disk (types from the extensions, Hu-BASIC's addresses
// given): the new disk lists the same names, types, sizes, addresses and
// bytes.
TEST_F(PutTest, BasicDisksRoundTripThroughCut) {
    d88test::N88Disk n88;
    n88.add(d88test::field("PROG", 6), d88test::field("BAS", 3), 0x80, pattern(700, 1));
    n88.add(d88test::field("TEXT", 6), d88test::field("ASC", 3), 0x00, pattern(300, 2));
    n88.add(d88test::field("CODE", 6), d88test::field("BIN", 3), 0x01, pattern(5000, 3));
    d88test::HuDisk hu;
    hu.add(d88test::field("Loader", 13), d88test::field("BAS", 3), 0x02, pattern(300, 4));
    hu.add(d88test::field("readme", 13), d88test::field("TXT", 3), 0x04, Bytes{'h', 'i', '\r', '\n', 0x1A});
    hu.add(d88test::field("GAME", 13), d88test::field("BIN", 3), 0x01, pattern(5000, 5), 0x3000, 0x3010);
    struct Case {
        const char* what;
        Bytes source, blank;
        const char* format;  // the blank disk made by d88new, or the builder's when nullptr
    };
    const Bytes n88Image = d88test::buildImage({n88.build()});
    const Bytes huImage = d88test::buildImage({hu.build()});
    const Case cases[] = {
        {"N88-BASIC", n88Image, d88test::buildImage({d88test::N88Disk().build()}), nullptr},
        {"Hu-BASIC", huImage, d88test::buildImage({d88test::HuDisk().build()}), nullptr},
        {"N88-BASIC, d88new n88-2d", n88Image, {}, "n88-2d"},
        {"Hu-BASIC, d88new hu-2d", huImage, {}, "hu-2d"},
        {"Hu-BASIC, d88new hu-2dd", huImage, {}, "hu-2dd"},
        {"Hu-BASIC, d88new hu-2hd", huImage, {}, "hu-2hd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = file("source.d88", c.source);
        const std::string target = c.format != nullptr ? dir.file("target.d88") : file("target.d88", c.blank);
        if (c.format != nullptr) {
            fs::remove(target);
            ASSERT_EQ(run(d88new(), {"--format", c.format, target}).status, 0);
        }
        fs::remove_all(dir.path() / "cut");
        fs::create_directory(dir.path() / "cut");
        ASSERT_EQ(d88test::runProgram(d88cut(), {"--files", source}, dir.path() / "cut", logs).status, 0);
        const std::vector<Listed> before = listed(c.source);
        for (const Listed& f : before) {
            std::string name = f.name.substr(0, f.name.find(' '));
            name += f.name.substr(f.name.rfind(' ') + 1);
            std::vector<std::string> args;
            if (f.type == d88fs::FileType::Binary && f.load != 0) {
                args = {"--load", std::to_string(f.load), "--exec", "0x" + [&] {
                            char hex[8];
                            std::snprintf(hex, sizeof hex, "%X", f.exec);
                            return std::string(hex);
                        }()};
            }
            args.push_back(target);
            args.push_back((dir.path() / "cut" / name).string());
            const Result r = run(d88put(), args);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        EXPECT_EQ(listed(d88test::readFile(target)), before);
    }
}

// Each FAT12 disk d88new makes takes files, in the root and in directories
// d88put makes: fsck.fat finds nothing, mdir lists them, mtype and d88cut
// --files give back their bytes; d88rm of one then leaves fsck.fat content.
TEST_F(PutTest, NewFatDisksTakeFilesThatMtoolsReadsBack) {
    struct Form {
        const char* format;
        d88test::FsGeometry geometry;
    };
    const Form forms[] = {
        {"fat12-2hd", {77, 2, 8, 1024}},
        {"fat12-2dd", {80, 2, 9, 512}},
        {"fat12-640", {80, 2, 8, 512}},
        {"fat12-1440", {80, 2, 18, 512}},
    };
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"EMPTY.DAT", {}}, {"ONE", Bytes{0x42}}, {"BIG.BIN", pattern(20000, 6)}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.format);
        const std::string image = dir.file("new.d88");
        fs::remove(image);
        ASSERT_EQ(run(d88new(), {"--format", form.format, image}).status, 0);
        std::vector<std::string> args = {image};
        for (const auto& f : files) args.push_back(file(f.first, f.second));
        Result r = run(d88put(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        r = run(d88put(), {"--to", "SUB", image, file("NOTE.TXT", pattern(700, 7))});
        ASSERT_EQ(r.status, 0) << r.err;

        const Bytes raw = rawDisk(d88test::readFile(image), 0, form.geometry);
        expectFsckClean(raw);
        r = mtools("mdir", raw, {"-/", "-b", "::/"});
        EXPECT_EQ(r.out, "::/EMPTY.DAT\n::/ONE\n::/BIG.BIN\n::/SUB/\n::/SUB/NOTE.TXT\n");
        r = mtools("mtype", raw, {"::/BIG.BIN"});
        EXPECT_EQ(r.out, std::string(files[2].second.begin(), files[2].second.end()));

        fs::remove_all(dir.path() / "cut");
        fs::create_directory(dir.path() / "cut");
        ASSERT_EQ(d88test::runProgram(d88cut(), {"--files", image}, dir.path() / "cut", logs).status, 0);
        for (const auto& f : files) EXPECT_EQ(d88test::readFile((dir.path() / "cut" / f.first).string()), f.second) << f.first;
        EXPECT_EQ(d88test::readFile((dir.path() / "cut" / "SUB" / "NOTE.TXT").string()), pattern(700, 7));

        r = run(d88rm(), {image, "BIG.BIN", "SUB/NOTE.TXT", "SUB"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Bytes after = rawDisk(d88test::readFile(image), 0, form.geometry);
        expectFsckClean(after);
        r = mtools("mdir", after, {"-/", "-b", "::/"});
        EXPECT_EQ(r.out, "::/EMPTY.DAT\n::/ONE\n");
    }
}

// The entries and FAT bytes the BASICs' documentation gives, read from the
// written sectors: Hu-BASIC's mode, padding, password, size, BCD date with
// its weekday, start cluster and end code 0x80 + the last sector's index;
// N88-BASIC's attribute, start cluster below the system track, 0xFF bytes
// and end code 0xC0 + sectors in all three FATs; then d88rm's kill marks.
TEST_F(PutTest, BasicEntriesAreAsTheFormatsRecordThem) {
    const Bytes text = {'1', '0', ' ', 'E', 'N', 'D', '\r', '\n'};
    const std::string prog = file("prog.asc", text);
    {
        const d88test::HuDisk hu;
        const std::string image = file("hu.d88", d88test::buildImage({hu.build()}));
        ASSERT_EQ(run(d88put(), {image, prog}).status, 0);
        const Bytes raw = rawDisk(d88test::readFile(image), 0, hu.disk.geometry());
        const std::size_t e = 16 * 256;
        Bytes expected = {0x04, 'p', 'r', 'o', 'g', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'a', 's', 'c', ' ',
                          0, 0, 0, 0, 0, 0, 0x23, 0xB2, 0x14, 0x22, 0x13, 0x00, 0x02, 0x00};
        EXPECT_TRUE(d88test::sameBytes(slice(raw, e, 32), expected));
        EXPECT_EQ(raw[14 * 256 + 2], 0x80);
        Bytes data = text;
        data.push_back(0x1A);
        data.resize(256, 0x00);
        EXPECT_TRUE(d88test::sameBytes(slice(raw, 32 * 256, 256), data));
        ASSERT_EQ(run(d88rm(), {image, "prog.asc"}).status, 0);
        const Bytes after = rawDisk(d88test::readFile(image), 0, hu.disk.geometry());
        EXPECT_EQ(after[e], 0x00);
        EXPECT_EQ(after[14 * 256 + 2], 0x00);
    }
    {
        const d88test::N88Disk n88;
        const std::string image = file("n88.d88", d88test::buildImage({n88.build()}));
        ASSERT_EQ(run(d88put(), {image, prog, file("big.bin", pattern(2048 + 300, 1))}).status, 0);
        const Bytes raw = rawDisk(d88test::readFile(image), 0, n88.disk.geometry());
        const std::size_t e = static_cast<std::size_t>(n88.systemSector(1)) * 256;
        EXPECT_TRUE(d88test::sameBytes(slice(raw, e, 32),
                                       Bytes{'p', 'r', 'o', 'g', ' ', ' ', 'a', 's', 'c', 0x00, 73, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             'b', 'i', 'g', ' ', ' ', ' ', 'b', 'i', 'n', 0x01, 76, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
        for (int copy = 14; copy <= 16; ++copy) {
            const std::size_t fat = static_cast<std::size_t>(n88.systemSector(copy)) * 256;
            EXPECT_EQ(raw[fat + 73], 0xC1) << copy;
            EXPECT_EQ(raw[fat + 76], 72) << copy;  // big.bin: 76 then 72, of which 2 sectors
            EXPECT_EQ(raw[fat + 72], 0xC2) << copy;
        }
        ASSERT_EQ(run(d88rm(), {image, "big.bin"}).status, 0);
        const Bytes after = rawDisk(d88test::readFile(image), 0, n88.disk.geometry());
        EXPECT_EQ(after[e + 16], 0x00);
        for (int copy = 14; copy <= 16; ++copy) {
            const std::size_t fat = static_cast<std::size_t>(n88.systemSector(copy)) * 256;
            EXPECT_EQ(after[fat + 76], 0xFF);
            EXPECT_EQ(after[fat + 72], 0xFF);
            EXPECT_EQ(after[fat + 73], 0xC1);
        }
    }
}

// The BASICs' own refusals: names past their fields, a Hu-BASIC binary file
// larger than its size field.
TEST_F(PutTest, BasicRefusals) {
    const Bytes n88 = d88test::buildImage({d88test::N88Disk().build()});
    const Bytes hu = d88test::buildImage({d88test::HuDisk().build()});
    struct Case {
        const Bytes& image;
        std::string name;
        std::size_t size;
        std::string message;  // after "d88put: FILE: "
    };
    const Case cases[] = {
        {n88, "SEVENCH.BAS", 10, "the name \"SEVENCH.BAS\" does not fit N88-BASIC's 6.3 names; give another with --as"},
        {n88, "A B", 10, "the name \"A B\" does not fit N88-BASIC's 6.3 names; give another with --as"},
        {hu, "FOURTEENCHARSX.BIN", 10, "the name \"FOURTEENCHARSX.BIN\" does not fit Hu-BASIC's 13.3 names; give another with --as"},
        {hu, "BIG.BIN", 65536, "is larger than Hu-BASIC can record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = file("disk.d88", c.image);
        const std::string f = file("F", pattern(c.size, 1));
        const Result r = run(d88put(), {"--as", c.name, image, f});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "d88put: " + f + ": " + c.message + "\n");
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile(image), c.image));
    }
}

// Dates outside a format's range are clamped to it: 1970 on FAT12 to
// 1980-01-01 00:00:00, 2100 on Hu-BASIC to 2079-12-31 23:59, a Sunday. A
// SOURCE_DATE_EPOCH that is not digits is refused.
TEST_F(PutTest, DatesAreClampedAndTheEpochChecked) {
    const std::string f = file("F.BIN", pattern(10, 1));
    {
        ::setenv("SOURCE_DATE_EPOCH", "0", 1);
        const d88test::FatDisk disk = blank(d88test::FatForm::Pc98TwoHD);
        const std::string image = file("fat.d88", d88test::buildImage({disk.build()}));
        ASSERT_EQ(run(d88put(), {image, f}).status, 0);
        const Bytes raw = rawDisk(d88test::readFile(image), 0, disk.disk.geometry());
        const std::size_t e = static_cast<std::size_t>(disk.rootSector()) * 1024;
        EXPECT_EQ(le16(raw, e + 0x18), (0u << 9) | (1u << 5) | 1u);
        EXPECT_EQ(le16(raw, e + 0x16), 0u);
    }
    {
        ::setenv("SOURCE_DATE_EPOCH", "4102444800", 1);
        const d88test::HuDisk hu;
        const std::string image = file("hu.d88", d88test::buildImage({hu.build()}));
        ASSERT_EQ(run(d88put(), {image, f}).status, 0);
        const Bytes raw = rawDisk(d88test::readFile(image), 0, hu.disk.geometry());
        EXPECT_TRUE(d88test::sameBytes(slice(raw, 16 * 256 + 0x18, 5), Bytes{0x79, 0xC0, 0x31, 0x23, 0x59}));
    }
    for (const char* malformed : {"", "12ab", "-5", "1e9"}) {
        SCOPED_TRACE(malformed);
        ::setenv("SOURCE_DATE_EPOCH", malformed, 1);
        const Bytes bytes = d88test::buildImage({blank(d88test::FatForm::Pc98TwoHD).build()});
        const std::string image = file("fat.d88", bytes);
        const Result r = run(d88put(), {image, f});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "d88put: SOURCE_DATE_EPOCH: not a number of seconds since 1970\n");
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile(image), bytes));
    }
}

// A damaged entry may be deleted: its entry cleared and only the cluster
// its chain validly holds freed, the cluster its broken link pointed at
// left as it was; the disk then passes fsck.fat and takes files again.
TEST_F(PutTest, RemovingADamagedEntryFreesOnlyItsValidChain) {
    d88test::FatDisk disk = blank(d88test::FatForm::Pc98TwoHD);
    disk.addFile(-1, d88test::field("BROKEN", 8), d88test::field("BIN", 3), pattern(3000, 1));  // clusters 2-4
    disk.setFat(2, 5);  // into cluster 5, free
    disk.setFat(3, 0);
    disk.setFat(4, 0);
    const std::string image = file("disk.d88", d88test::buildImage({disk.build()}));
    Result r = run(d88rm(), {image, "BROKEN.BIN"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes raw = rawDisk(d88test::readFile(image), 0, disk.disk.geometry());
    expectFsckClean(raw);
    EXPECT_EQ(raw[static_cast<std::size_t>(disk.rootSector()) * 1024], 0xE5);
    EXPECT_EQ(fat12(slice(raw, 1024, 64), 2), 0u);
    r = run(d88put(), {image, file("F.BIN", pattern(10, 2))});
    EXPECT_EQ(r.status, 0) << r.err;
}

// OUT is never one of the files being put, under any name.
TEST_F(PutTest, OutIsNeverAFileBeingPut) {
    const Bytes bytes = d88test::buildImage({blank(d88test::FatForm::Pc98TwoHD).build()});
    const std::string image = file("disk.d88", bytes);
    const Bytes content = pattern(10, 1);
    const std::string f = file("F.BIN", content);
    fs::create_hard_link(f, dir.file("other.bin"));
    const Result r = run(d88put(), {"-o", dir.file("other.bin"), image, f});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "d88put: " + dir.file("other.bin") + ": is a file being put\n");
    EXPECT_TRUE(d88test::sameBytes(d88test::readFile(f), content));
}

}  // namespace
