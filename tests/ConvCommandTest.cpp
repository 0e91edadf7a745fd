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

// Gives each test a scratch directory that d88conv runs in. The second directory, logs, is apart
// from it, so that whatever runProgram puts there does not show in a listing of dir.
class ConvTest : public ::testing::Test {
protected:
    // The full path, for the test's own reading and writing. The arguments given to d88conv are
    // mostly bare names, which it resolves in dir, its working directory.
    std::string file(const std::string& name) const { return dir.file(name); }
    void writeImage(const std::string& name, const std::vector<DiskSpec>& disks) {
        d88test::writeFile(file(name), d88test::buildImage(disks));
    }
    Result run(const std::vector<std::string>& args) {
        return d88test::runProgram(d88test::programPath(D88CONV_PATH), args, dir.path(), logs);
    }
    // Runs d88conv and expects it to write OUT without a word.
    void convert(const std::vector<std::string>& args) {
        // ASSERT_EQ returns from convert alone, which is why convert is void: after a failed run
        // the calling test goes on, and its comparisons of the output are likely to fail as well.
        const Result result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "");
    }

    // GoogleTest makes a new fixture object for each test, so no file is carried over from one
    // test to the next.
    d88test::TempDir dir, logs;
};

// The size is checked against a literal as well as through rawImage, so it does not rest on the
// builder's own arithmetic: 40 cylinders x 2 heads x 16 sectors x 256 bytes is 327680.
TEST_F(ConvTest, D88ToRawHoldsEverySectorInCylinderHeadAndSectorOrder) {
    struct Case {
        const char* what;
        DiskSpec disk;
        std::size_t size;
    };
    DiskSpec twoD = regularDisk(40, 16, 1, 0x00);
    // Changes the order in which the sectors are stored, not their IDs. The disk still counts as
    // regular, since judgeRegular sorts the sector numbers before it compares them with 1 to S,
    // and the converter has to place each sector by its ID.
    d88test::scrambleSectors(twoD);
    for (const Case& c : {Case{"2D stored out of order", twoD, 327680},
                          Case{"2HD 8 x 1024", regularDisk(77, 8, 3, 0x20), 1261568},
                          Case{"1.44 MB", regularDisk(80, 18, 2, 0x20), 1474560}}) {
        SCOPED_TRACE(c.what);
        writeImage("in.d88", {c.disk});
        // The cases share one output name, and d88conv refuses an OUT that exists unless --force
        // is given. On the first pass there is nothing to remove, which fs::remove reports as
        // false and not as an error.
        fs::remove(file("out.img"));
        convert({"in.d88", "out.img"});
        const Bytes raw = d88test::readFile(file("out.img"));
        EXPECT_EQ(raw.size(), c.size);
        EXPECT_TRUE(sameBytes(raw, d88test::rawImage(c.disk)));
    }
}

TEST_F(ConvTest, OneDiskComesOutOfManyAndManyGoIntoOneAsTheyAre) {
    // The first and third disks are built alike but for their names, so taking one for the other
    // shows in the name; the second also differs in geometry and media byte.
    const std::vector<DiskSpec> disks = {regularDisk(40, 16, 1, 0x00, "FIRST"), regularDisk(77, 8, 3, 0x20, "SECOND"),
                                         regularDisk(40, 16, 1, 0x00, "THIRD")};
    writeImage("all.d88", disks);
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        // An upper-case extension, which has to be taken as D88 like the lower-case one.
        const std::string part = "part" + std::to_string(d) + ".D77";
        convert({"--disk", std::to_string(d), "all.d88", part});
        EXPECT_TRUE(sameBytes(d88test::readFile(file(part)), d88test::buildDisk(disks[static_cast<std::size_t>(d)])));
    }
    // Putting the parts together again has to give the bytes of all.d88 itself, which buildImage
    // made of the same three disks.
    convert({"part0.D77", "part1.D77", "part2.D77", "joined.d88"});
    EXPECT_TRUE(sameBytes(d88test::readFile(file("joined.d88")), d88test::buildImage(disks)));
    // --disk takes that disk of each input; without it every disk of each.
    convert({"--disk", "1", "all.d88", "all.d88", "seconds.d88"});
    EXPECT_TRUE(sameBytes(d88test::readFile(file("seconds.d88")), d88test::buildImage({disks[1], disks[1]})));
    // Inputs with different numbers of disks: three from all.d88 and then the one of part1.D77, in
    // argument order.
    convert({"all.d88", "part1.D77", "four.d88"});
    EXPECT_TRUE(sameBytes(d88test::readFile(file("four.d88")),
                          d88test::buildImage({disks[0], disks[1], disks[2], disks[1]})));
}

// The raw image of a builder disk read back: the D88 bytes the builder
// makes of the same disk, and back to raw the same bytes.
TEST_F(ConvTest, RawToD88MakesTheDiskTheBuilderMakesAndBackToRawByteForByte) {
    struct Case {
        const char* what;
        DiskSpec disk;
        std::vector<std::string> options;
        bool back = true;  // a raw image holds the D88 disk again: only one of both heads
    };
    // The name is empty because a raw image carries none: without --name the converted disk has an
    // empty one, and the comparison is byte for byte.
    DiskSpec oneSided = regularDisk(40, 16, 1, 0x00, "");
    // Track t is cylinder t / 2, head t % 2, so the odd tracks are head 1. With them gone the last
    // track is 78, which still makes 40 cylinders, and judgeRegular stops at track 1 as absent;
    // that is why this case has back set to false.
    for (int t = 1; t < 80; t += 2) oneSided.tracks.erase(t);
    // The first five sizes each belong to one known geometry and need no option. 327,680 and
    // 655,360 bytes each fit two, so --geometry has to choose, and --media 2hd gives the 80 x 16 x
    // 256 disk the media byte 0x20.
    const std::vector<Case> cases = {
        {"737,280 bytes", regularDisk(80, 9, 2, 0x10, ""), {}},
        {"1,025,024 bytes", regularDisk(77, 26, 1, 0x20, ""), {}},
        {"1,228,800 bytes", regularDisk(80, 15, 2, 0x20, ""), {}},
        {"1,261,568 bytes", regularDisk(77, 8, 3, 0x20, ""), {}},
        {"1,474,560 bytes", regularDisk(80, 18, 2, 0x20, ""), {}},
        {"327,680 bytes of 512-byte sectors", regularDisk(40, 8, 2, 0x00, ""), {"--geometry", "40x2x8x512"}},
        {"655,360 bytes named, as 2HD", regularDisk(80, 16, 1, 0x20, "WORK DISK"),
         {"--geometry", "80x2x16x256", "--media", "2hd", "--name", "WORK DISK"}},
        {"one side", oneSided, {"--geometry", "40x1x16x256"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes raw = d88test::rawImage(c.disk);
        d88test::writeFile(file("in.IMA"), raw);
        // Both outputs are left from the case before and would be refused as existing; in.IMA is
        // simply written anew.
        fs::remove(file("out.d88"));
        fs::remove(file("back.hdm"));
        std::vector<std::string> args = c.options;
        // The options come first and the two file names last, as the usage line has them.
        args.insert(args.end(), {"in.IMA", "out.d88"});
        convert(args);
        EXPECT_TRUE(sameBytes(d88test::readFile(file("out.d88")), d88test::buildImage({c.disk})));
        if (!c.back) continue;
        convert({"out.d88", "back.hdm"});
        EXPECT_TRUE(sameBytes(d88test::readFile(file("back.hdm")), raw));
    }
}

// A disk stored out of order comes back in order, every sector's data
// kept, and its content digest with it.
TEST_F(ConvTest, D88ToRawToD88KeepsEverySectorAndTheContentDigest) {
    DiskSpec disk = regularDisk(77, 8, 3, 0x20, "ROUND");
    DiskSpec scrambled = disk;
    d88test::scrambleSectors(scrambled);
    writeImage("in.d88", {scrambled});
    convert({"in.d88", "mid.2hd"});
    // The name was lost in the raw image and has to be given again. Geometry and media class need
    // no option, as 1,261,568 bytes is the size of one known layout.
    convert({"--name", "ROUND", "mid.2hd", "out.d88"});
    EXPECT_TRUE(sameBytes(d88test::readFile(file("out.d88")), d88test::buildImage({disk})));
#ifdef D88INFO_PATH
    // Cuts the digest out of what d88info prints: the 15 characters of the label and the 40 hex
    // digits of a SHA-1 make 55. A missing label gives "none".
    auto digest = [&](const std::string& image) {
        const Result info = d88test::runProgram(d88test::programPath(D88INFO_PATH), {image}, dir.path(), logs);
        const std::size_t at = info.out.find("; content sha1 ");
        return at == std::string::npos ? std::string("none") : info.out.substr(at, 55);
    };
    // Without this check two outputs lacking the label would both give "none" and pass as equal.
    EXPECT_NE(digest("in.d88"), "none");
    EXPECT_EQ(digest("in.d88"), digest("out.d88"));
#endif
}

TEST_F(ConvTest, SeveralRawAndD88InputsGoIntoOneD88InTheirOrder) {
    const DiskSpec a = regularDisk(80, 9, 2, 0x10, ""), b = regularDisk(77, 8, 3, 0x20, "");
    const DiskSpec c = regularDisk(40, 16, 1, 0x00, "THIRD");
    d88test::writeFile(file("a.dsk"), d88test::rawImage(a));
    d88test::writeFile(file("b.2HD"), d88test::rawImage(b));
    writeImage("c.d88", {c});
    // The order of the arguments differs from both the alphabetical order and the order in which
    // the files were made, so the joined image has to follow the arguments.
    convert({"a.dsk", "c.d88", "b.2HD", "all.d88"});
    EXPECT_TRUE(sameBytes(d88test::readFile(file("all.d88")), d88test::buildImage({a, c, b})));
}

#ifndef _WIN32
// A FAT12 disk made by mtools, converted, is read by d88cut --files as
// mtools reads it.
TEST_F(ConvTest, AFat12ImageOfMtoolsConvertsToADiskD88cutReadsAsMtoolsDoes) {
    const Bytes text = {'f', 'r', 'o', 'm', ' ', 'm', 't', 'o', 'o', 'l', 's', '\n'};
    // 5000 bytes fill nine 512-byte sectors and 392 bytes of a tenth, so a file cut out in whole
    // sectors would come out too long.
    Bytes big(5000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7 + 3);
    d88test::writeFile(file("note.txt"), text);
    d88test::writeFile(file("big.bin"), big);
    const std::string in = file("fat.img");
    // The commands are joined with && so that the first failure gives a nonzero status. In mtools
    // "::" is the root of the image given with -i, and -C has mformat create the image file. The
    // quotes allow for spaces in the scratch path.
    const std::string commands = "mformat -i \"" + in + "\" -f 1440 -C :: && mcopy -i \"" + in + "\" \"" +
                                 file("note.txt") + "\" ::NOTE.TXT && mmd -i \"" + in + "\" ::DIR && mcopy -i \"" + in +
                                 "\" \"" + file("big.bin") + "\" ::DIR/BIG.BIN";
    // Where mtools is not installed this fails the test; it does not skip it.
    ASSERT_EQ(std::system(commands.c_str()), 0) << "mtools (Debian: mtools) makes the FAT12 image";
    convert({"fat.img", "fat.d88"});
    // d88cut puts the files it cuts into its working directory, so it gets a directory of its own
    // and the image by its full path.
    fs::create_directory(dir.path() / "cut");
    const Result cut = d88test::runProgram(d88test::programPath(D88CUT_PATH), {"--files", file("fat.d88")},
                                           dir.path() / "cut", logs);
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(d88test::readFile((dir.path() / "cut" / "NOTE.TXT").string()), text);
    EXPECT_TRUE(sameBytes(d88test::readFile((dir.path() / "cut" / "DIR" / "BIG.BIN").string()), big));
    // mtools reads the same bytes out of its own image.
    const std::string back = file("big-mtools.bin");
    // A control on the image itself: should this pass and the comparison of the cut file fail, the
    // bytes were lost in d88conv or d88cut and not by mtools.
    ASSERT_EQ(std::system(("mcopy -i \"" + in + "\" ::DIR/BIG.BIN \"" + back + "\"").c_str()), 0);
    EXPECT_TRUE(sameBytes(d88test::readFile(back), big));
}
#endif

TEST_F(ConvTest, RefusalsSayWhyEndWithOneAndWriteNothing) {
    // A 2HD disk whose track 0 is single density with 128-byte sectors. Size code, density and
    // data length change together: with the data left at 256 bytes the refusal would be for its
    // size, which is looked at before regularity.
    DiskSpec pc98 = regularDisk(77, 26, 1, 0x20);
    for (d88test::SectorSpec& s : pc98.tracks[0].sectors) {
        s.n = 0;
        s.density = 0x40;
        s.data.resize(128);
    }
    DiskSpec deleted = regularDisk(40, 16, 1, 0x00);
    // Track 2 is cylinder 1, head 0, so its first sector is the 1/0/1/1 of the message.
    deleted.tracks[2].sectors[0].deleted = 0x10;
    DiskSpec failed = regularDisk(40, 16, 1, 0x00);
    // Track 3, index 4 is sector 1/1/5/1. Status 0x10 is neither of the two CRC error values that
    // HFE can hold, so this message does not end with "HFE can".
    failed.tracks[3].sectors[4].status = 0x10;
    DiskSpec cutShort = regularDisk(40, 16, 1, 0x00);
    // The size field claims 400000 bytes while the file holds 348848: a header of 688 and 80 x 16
    // sectors of 16 + 256 bytes.
    cutShort.sizeOverride = 400000;
    writeImage("pc98.d88", {pc98});
    writeImage("deleted.d88", {deleted});
    writeImage("failed.d88", {failed});
    writeImage("short.d88", {cutShort});
    // The second disk holds no track, so it can be copied as D88 but has no geometry for a raw
    // image.
    writeImage("two.d88", {regularDisk(40, 16, 1, 0x00), DiskSpec{}});
    // One file of 33 disks is within the limit of 64; given twice it makes 66.
    writeImage("33.d88", std::vector<DiskSpec>(33, DiskSpec{}));
    d88test::writeFile(file("2d.img"), Bytes(327680));
    d88test::writeFile(file("odd.img"), Bytes(1000));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Each message is compared whole. Where --media or --name is at fault the case also gives a
    // valid --geometry, so that the two readings of 327,680 bytes are not what is refused. No
    // in.hfe is made, so its refusal has to come from the extension alone, whereas missing.d88 is
    // tried and cannot be opened.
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
        {{"2d.img", "out.d88"},
         "d88conv: 2d.img: 327680 bytes may be 40 x 2 x 16 x 256 or 40 x 2 x 8 x 512: --geometry says which\n"},
        {{"odd.img", "out.d88"},
         "d88conv: odd.img: 1000 bytes is the size of no raw image known here: 327,680 (40 x 2 x 16 x 256 or 40 x 2 x "
         "8 x 512), 655,360 (80 x 2 x 16 x 256 or 80 x 2 x 8 x 512), 737,280 (80 x 2 x 9 x 512), 1,025,024 (77 x 2 x "
         "26 x 256), 1,228,800 (80 x 2 x 15 x 512), 1,261,568 (77 x 2 x 8 x 1024), 1,474,560 (80 x 2 x 18 x 512); "
         "--geometry gives another\n"},
        {{"--geometry", "80x2x9x512", "2d.img", "out.d88"},
         "d88conv: 2d.img: 327680 bytes, and --geometry 80 x 2 x 9 x 512 gives 737280\n"},
        {{"--geometry", "80x2x9x500", "2d.img", "out.d88"},
         "d88conv: --geometry 80x2x9x500: not a geometry CxHxSxB: C 1 to 82 cylinders, H 1 or 2 heads, S 1 to 255 "
         "sectors, B 128 << N bytes (128 to 32768)\n"},
        {{"--geometry", "90x2x16x256", "2d.img", "out.d88"},
         "d88conv: --geometry 90x2x16x256: not a geometry CxHxSxB: C 1 to 82 cylinders, H 1 or 2 heads, S 1 to 255 "
         "sectors, B 128 << N bytes (128 to 32768)\n"},
        {{"--media", "2ed", "--geometry", "40x2x16x256", "2d.img", "out.d88"},
         "d88conv: --media 2ed: not a media class: 2d, 2dd or 2hd\n"},
        {{"--name", "SEVENTEEN BYTES!!", "--geometry", "40x2x16x256", "2d.img", "out.d88"},
         "d88conv: --name SEVENTEEN BYTES!!: a disk name holds at most 16 bytes\n"},
        {{"two.d88", "./link.d88"}, "d88conv: ./link.d88: is the image being read\n"},
    };
    // A second name for the same file: the input has to be recognized by the file and not by the
    // spelling of its path. The link is made before the listing below, so it counts among the
    // files expected afterwards.
    fs::create_hard_link(file("two.d88"), file("link.d88"));
    const auto before = fs::directory_iterator(dir.path());
    // The names are gathered before the first run, as what the directory should still hold after
    // the last one.
    std::vector<std::string> names;
    for (const auto& entry : before) names.push_back(entry.path().filename().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        // Catches an output right at the case that wrote it; anything under another name, such as
        // out.bin or a temporary file, shows in the listing after the loop.
        EXPECT_FALSE(fs::exists(file("out.img")) || fs::exists(file("out.d88")) || fs::exists(file("out.2d")));
    }
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(dir.path())) after.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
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
    // An existing OUT ends with 1, as other refusals do; 2 is kept for errors of usage.
    const Result refused = run({"in.d88", "out.img"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "d88conv: out.img: exists; --force replaces it\n");
    // The three bytes are still there, so the refusal came before OUT was touched.
    EXPECT_EQ(d88test::readFile(file("out.img")), (Bytes{1, 2, 3}));
    convert({"--force", "in.d88", "out.img"});
    EXPECT_EQ(d88test::readFile(file("out.img")).size(), 327680u);
#ifndef _WIN32
    struct stat status {};
    ASSERT_EQ(::stat(file("out.img").c_str(), &status), 0);
    // The mask leaves the permission bits without the file type. 0640 is not what a new file gets
    // under the common umask 022, which would be 0644, so the mode has to come from the file
    // replaced.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
#endif
}

TEST_F(ConvTest, UsageErrorsEndWithTwo) {
    // The usage line names the program by the path it was run with, while the messages after it
    // begin with plain d88conv.
    const std::string usage =
        "Usage: " + d88test::programPath(D88CONV_PATH) +
        " [--disk N] [--geometry CxHxSxB] [--media 2d|2dd|2hd] [--name NAME] [--force] IN... OUT\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // None of the files named here exists, so status 2 shows that the arguments are judged before
    // any file is opened. Disks count from 0 and a file holds at most 64, so --disk 64 is out of
    // range whatever the image; --disk 2 on an image of two disks is a refusal with status 1
    // instead. Whether an input is raw is told by its extension.
    for (const Case& c : std::vector<Case>{
             {{"only.d88"}, usage},
             {{"--disk", "64", "a.d88", "b.d88"}, usage},
             {{"--disk"}, usage},
             {{"--media", "2hd", "a.d88", "b.d88"}, usage + "d88conv: --geometry, --media and --name are for raw inputs alone\n"},
             {{"--forse", "a.d88", "b.d88"}, usage + "d88conv: unknown option --forse; did you mean --force?\n"},
         }) {
        SCOPED_TRACE(c.args.front());
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.err);
    }
    // --version needs no file names, and its text goes to standard output with status 0.
    const Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("d88conv ") + D88_VERSION + "\n");
}

}  // namespace
