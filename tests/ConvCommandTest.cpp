// Runs the built d88conv in a scratch directory: the images it makes, checked
// against what the image builder put where, and the targets it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "ByteCompare.h"
#include "ImageBuilder.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::DiskSpec;
using d88test::Result;
using d88test::regularDisk;
using d88test::sameBytes;

class ConvTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return dir.file(name); }
    void writeImage(const std::string& name, const std::vector<DiskSpec>& disks) {
        d88test::writeFile(file(name), d88test::buildImage(disks));
    }
    Result run(const std::vector<std::string>& args) {
        return d88test::runProgram(d88test::programPath(D88CONV_PATH), args, dir.path(), logs);
    }
    // Runs d88conv and expects it to write OUT without a word.
    void convert(const std::vector<std::string>& args) {
        const Result result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "");
    }

    d88test::TempDir dir, logs;
};

TEST_F(ConvTest, D88ToRawHoldsEverySectorInCylinderHeadAndSectorOrder) {
    struct Case {
        const char* what;
        DiskSpec disk;
        std::size_t size;
    };
    DiskSpec twoD = regularDisk(40, 16, 1, 0x00);
    d88test::scrambleSectors(twoD);
    for (const Case& c : {Case{"2D stored out of order", twoD, 327680},
                          Case{"2HD 8 x 1024", regularDisk(77, 8, 3, 0x20), 1261568},
                          Case{"1.44 MB", regularDisk(80, 18, 2, 0x20), 1474560}}) {
        SCOPED_TRACE(c.what);
        writeImage("in.d88", {c.disk});
        fs::remove(file("out.img"));
        convert({"in.d88", "out.img"});
        const Bytes raw = d88test::readFile(file("out.img"));
        EXPECT_EQ(raw.size(), c.size);
        EXPECT_TRUE(sameBytes(raw, d88test::rawImage(c.disk)));
    }
}

TEST_F(ConvTest, OneDiskComesOutOfManyAndManyGoIntoOneAsTheyAre) {
    const std::vector<DiskSpec> disks = {regularDisk(40, 16, 1, 0x00, "FIRST"), regularDisk(77, 8, 3, 0x20, "SECOND"),
                                         regularDisk(40, 16, 1, 0x00, "THIRD")};
    writeImage("all.d88", disks);
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        const std::string part = "part" + std::to_string(d) + ".D77";
        convert({"--disk", std::to_string(d), "all.d88", part});
        EXPECT_TRUE(sameBytes(d88test::readFile(file(part)), d88test::buildDisk(disks[static_cast<std::size_t>(d)])));
    }
    convert({"part0.D77", "part1.D77", "part2.D77", "joined.d88"});
    EXPECT_TRUE(sameBytes(d88test::readFile(file("joined.d88")), d88test::buildImage(disks)));
    // --disk takes that disk of each input; without it every disk of each.
    convert({"--disk", "1", "all.d88", "all.d88", "seconds.d88"});
    EXPECT_TRUE(sameBytes(d88test::readFile(file("seconds.d88")), d88test::buildImage({disks[1], disks[1]})));
    convert({"all.d88", "part1.D77", "four.d88"});
    EXPECT_TRUE(sameBytes(d88test::readFile(file("four.d88")),
                          d88test::buildImage({disks[0], disks[1], disks[2], disks[1]})));
}

TEST_F(ConvTest, RefusalsSayWhyEndWithOneAndWriteNothing) {
    DiskSpec pc98 = regularDisk(77, 26, 1, 0x20);
    for (d88test::SectorSpec& s : pc98.tracks[0].sectors) {
        s.n = 0;
        s.density = 0x40;
        s.data.resize(128);
    }
    DiskSpec deleted = regularDisk(40, 16, 1, 0x00);
    deleted.tracks[2].sectors[0].deleted = 0x10;
    DiskSpec failed = regularDisk(40, 16, 1, 0x00);
    failed.tracks[3].sectors[4].status = 0x10;
    DiskSpec cutShort = regularDisk(40, 16, 1, 0x00);
    cutShort.sizeOverride = 400000;
    writeImage("pc98.d88", {pc98});
    writeImage("deleted.d88", {deleted});
    writeImage("failed.d88", {failed});
    writeImage("short.d88", {cutShort});
    writeImage("two.d88", {regularDisk(40, 16, 1, 0x00), DiskSpec{}});
    writeImage("33.d88", std::vector<DiskSpec>(33, DiskSpec{}));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"pc98.d88", "out.img"},
         "d88conv: pc98.d88: disk 0 track 0 holds 26 sectors of 128 bytes and track 1 26 of 256: a raw image cannot "
         "hold it; HFE can\n"},
        {{"deleted.d88", "out.img"},
         "d88conv: deleted.d88: disk 0 track 2 sector 1/0/1/1 is marked deleted: a raw image cannot hold it; HFE can\n"},
        {{"failed.d88", "out.2d"},
         "d88conv: failed.d88: disk 0 track 3 sector 1/1/5/1 has controller error status 0x10: a raw image cannot hold "
         "it\n"},
        {{"--disk", "1", "two.d88", "out.img"},
         "d88conv: two.d88: disk 1 holds no track: a raw image cannot hold it; HFE can\n"},
        {{"--disk", "2", "two.d88", "out.d88"}, "d88conv: two.d88: there is no disk 2: the image holds 2\n"},
        {{"two.d88", "two.d88", "out.img"}, "d88conv: out.img: a raw image holds one disk: give one input\n"},
        {{"short.d88", "out.d88"},
         "d88conv: short.d88: disk 0 is cut short: its size field gives 400000 bytes and the file holds 348848\n"},
        {{"33.d88", "33.d88", "out.d88"}, "d88conv: 33.d88: the inputs hold 66 disks, and a D88 file holds at most 64\n"},
        {{"two.d88", "out.bin"},
         "d88conv: out.bin: unknown extension; the known ones are .d88 .d77 (D88), .img .ima .dsk .2d .2dd .2hd .hdm "
         "(raw sector image), .hfe (HFE, written only)\n"},
        {{"in.hfe", "out.d88"}, "d88conv: in.hfe: HFE files are written, never read\n"},
        {{"missing.d88", "out.d88"}, "d88conv: missing.d88: cannot open: No such file or directory\n"},
        {{"two.d88", "two.d88"}, "d88conv: two.d88: is the image being read\n"},
        {{"two.d88", "./TWO.d88"}, "d88conv: ./TWO.d88: is the image being read\n"},
    };
#ifdef _WIN32
    fs::copy_file(file("two.d88"), file("TWO.d88"));
#else
    fs::create_hard_link(file("two.d88"), file("TWO.d88"));
#endif
    const auto before = fs::directory_iterator(dir.path());
    std::vector<std::string> names;
    for (const auto& entry : before) names.push_back(entry.path().filename().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(fs::exists(file("out.img")) || fs::exists(file("out.d88")) || fs::exists(file("out.2d")));
    }
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(dir.path())) after.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, names) << "no file is written or left behind";
}

TEST_F(ConvTest, AnExistingOutIsReplacedOnlyWithForceAndKeepsItsMode) {
    writeImage("in.d88", {regularDisk(40, 16, 1, 0x00)});
    d88test::writeFile(file("out.img"), Bytes{1, 2, 3});
#ifndef _WIN32
    ::chmod(file("out.img").c_str(), 0640);
#endif
    const Result refused = run({"in.d88", "out.img"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "d88conv: out.img: exists; --force replaces it\n");
    EXPECT_EQ(d88test::readFile(file("out.img")), (Bytes{1, 2, 3}));
    convert({"--force", "in.d88", "out.img"});
    EXPECT_EQ(d88test::readFile(file("out.img")).size(), 327680u);
#ifndef _WIN32
    struct stat status {};
    ASSERT_EQ(::stat(file("out.img").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
#endif
}

TEST_F(ConvTest, UsageErrorsEndWithTwo) {
    const std::string usage =
        "Usage: " + d88test::programPath(D88CONV_PATH) +
        " [--disk N] [--geometry CxHxSxB] [--media 2d|2dd|2hd] [--name NAME] [--force] IN... OUT\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             {{"only.d88"}, usage},
             {{"--disk", "64", "a.d88", "b.d88"}, usage},
             {{"--disk"}, usage},
             {{"--forse", "a.d88", "b.d88"}, usage + "d88conv: unknown option --forse; did you mean --force?\n"},
         }) {
        SCOPED_TRACE(c.args.front());
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.err);
    }
    const Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("d88conv ") + D88_VERSION + "\n");
}

}  // namespace
