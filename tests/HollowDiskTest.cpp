// A disk whose 2,500 entries each record 1.35 MB and hold no cluster: what
// the tools hold, compute and write must be bounded by the image, not by
// the sizes its entries record. The files' zero fill is never held or
// hashed, is still written (as a hole where the file system keeps one) and
// counted, and the comparison of two such disks reads only their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ByteCompare.h"
#include "ChildMemory.h"
#include "CutCommand.h"
#include "DiffReport.h"
#include "FileCuts.h"
#include "FsImageBuilder.h"
#include "Hashes.h"
#include "ImageReport.h"
#include "MemorySource.h"
#include "OutputSink.h"
#include "ReportHashes.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using json = nlohmann::json;

// F0.BIN to F2499.BIN, the files that record a length but own no cluster.
constexpr int kHollow = 2500;
constexpr std::uint32_t kRecorded = 1350000;
constexpr std::size_t kFiles = kHollow + 2;  // WHOLE.TXT and HEAD.BIN first
// Far above what a tool needs for a 1.5 MB disk, far below the 3.3 GB of
// the files' recorded sizes.
constexpr std::int64_t kPeakLimit = std::int64_t{128} * 1024 * 1024;

// Indices in FatDisk::files(): the directory, then its two files.
constexpr std::size_t kWholeFile = 1, kHeadFile = 2;

// Built afresh on each call, so a test can alter one disk and keep another as the reference.
d88test::FatDisk hollowDisk() { return d88test::hollowFatDisk(kHollow, kRecorded); }

Bytes imageOf(const d88test::FatDisk& disk) { return d88test::buildImage({disk.build("HOLLOW")}); }

const Bytes& wholeBytes(const d88test::FatDisk& disk) { return disk.files()[kWholeFile].expected; }
const Bytes& headBytes(const d88test::FatDisk& disk) { return disk.files()[kHeadFile].expected; }

// F0.BIN's entry: the one after HEAD.BIN's, in the same sector.
d88test::EntryPlace firstHollowEntry(const d88test::FatDisk& disk) {
    const d88test::EntryPlace head = disk.files()[kHeadFile].entry;
    // A FAT directory entry takes 32 bytes.
    return {head.logical, head.offset + 32};
}

// The members depend on each other in this order: source points into image's bytes and reader
// works on source. Members are initialised in the order they are declared, so image must stay
// first and reader last.
struct Opened {
    explicit Opened(const Bytes& bytes) : image(bytes), source(image.data(), image.size()), reader(source) {}
    Bytes image;
    d88::MemorySource source;
    d88::DiskImageReader reader;
};

TEST(HollowDisk, FilesKeepTheirCountsAndGiveBackOnlyTheBytesRead) {
    const d88test::FatDisk disk = hollowDisk();
    Opened opened(imageOf(disk));
    const std::optional<d88::FileSystemCuts> cuts = d88::cutFileSystem(opened.reader, 0);
    ASSERT_TRUE(cuts);
    // Fatal, because the files are then taken by index: WHOLE.TXT, HEAD.BIN, and F2499.BIN at the
    // back.
    ASSERT_EQ(cuts->files.size(), kFiles);
    const d88::FileCut& whole = cuts->files[0];
    const d88::FileCut& head = cuts->files[1];
    const d88::FileCut& last = cuts->files.back();
    EXPECT_EQ(whole.path, "HOLLOW/WHOLE.TXT");
    EXPECT_TRUE(whole.whole());
    EXPECT_EQ(whole.writtenLength(), 300);
    EXPECT_EQ(last.path, "HOLLOW/F" + std::to_string(kHollow - 1) + ".BIN");
    // HEAD.BIN has some bytes to read and F2499.BIN none, yet both are cut the same way: short,
    // zero filled, and written at the full 1,350,000 bytes they record.
    for (const d88::FileCut* file : {&head, &last}) {
        SCOPED_TRACE(file->path);
        EXPECT_EQ(file->status, d88::CutStatus::Short);
        EXPECT_EQ(file->end, d88::ShortEnd::ZeroFilled);
        EXPECT_EQ(file->writtenLength(), kRecorded);
    }
    EXPECT_EQ(head.bytesRead, 1024);
    EXPECT_EQ(last.bytesRead, 0);

    // What comes back is the bytes read without the fill: 300, 1024 and 0 bytes, not the recorded
    // 1,350,000.
    EXPECT_TRUE(d88test::sameBytes(d88::readFileBytes(opened.reader, *cuts, whole), wholeBytes(disk)));
    EXPECT_TRUE(d88test::sameBytes(d88::readFileBytes(opened.reader, *cuts, head), headBytes(disk)));
    EXPECT_TRUE(d88::readFileBytes(opened.reader, *cuts, last).empty());
}

TEST(HollowDisk, CutFilesHandsTheSinkTheBytesReadAndTheZerosAsACount) {
    const d88test::FatDisk disk = hollowDisk();
    Opened opened(imageOf(disk));
    d88::MemorySink sink;
    // cutFiles prints its progress and its messages itself, so both streams are captured around
    // the call and checked afterwards.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = d88::cutFiles(opened.reader, "hollow.d88", 0, sink);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Each file does reach the sink, but a short one among them is enough to make the status 1.
    EXPECT_EQ(status, 1) << "its files are short";
    // One line of output for each file, 2502 in all.
    EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), kFiles);
    EXPECT_NE(err.find("d88cut: HOLLOW/HEAD.BIN: only 1024 of 1350000 bytes could be read; the rest is zero\n"),
              std::string::npos);
    EXPECT_NE(err.find("d88cut: HOLLOW/F0.BIN: only 0 of 1350000 bytes could be read; the rest is zero\n"),
              std::string::npos);

    const std::vector<d88::MemorySink::File>& files = sink.files();
    ASSERT_EQ(files.size(), kFiles);
    EXPECT_TRUE(d88test::sameBytes(files[0].bytes, wholeBytes(disk)));
    EXPECT_EQ(files[0].zeros, 0u);
    EXPECT_TRUE(d88test::sameBytes(files[1].bytes, headBytes(disk)));
    // The sink gets the fill as a number, 1350000 - 1024 = 1348976, so no buffer of that length is
    // made.
    EXPECT_EQ(files[1].zeros, kRecorded - 1024);
    // From index 2 on the files hold no cluster: no bytes, and the whole length as zeros. The loop
    // stops at the first wrong one, as a common fault would otherwise be reported 2500 times.
    for (std::size_t i = 2; i < files.size(); ++i) {
        if (files[i].bytes.empty() && files[i].zeros == kRecorded) continue;
        ADD_FAILURE() << files[i].name << ": " << files[i].bytes.size() << " bytes, then " << files[i].zeros << " zeros";
        break;
    }
}

TEST(HollowDisk, OnlyWholeFilesAreHashed) {
    const d88test::FatDisk disk = hollowDisk();
    Opened opened(imageOf(disk));
    d88::ImageReport report = d88::reportImage(opened.reader, "hollow.d88");
    d88::addHashes(report, opened.reader, opened.source, false);
    ASSERT_EQ(report.status, d88::ImageStatus::Ok);
    ASSERT_TRUE(report.hashes);
    const std::vector<std::optional<d88::HashSet>>& files = report.hashes->disks[0].files;
    ASSERT_EQ(files.size(), kFiles);
    // Fatal, since the optional is dereferenced below.
    ASSERT_TRUE(files[0]);
    const d88::HashSet expected = d88::hashBytes(wholeBytes(disk));
    EXPECT_EQ(files[0]->size, 300);
    EXPECT_EQ(files[0]->sha1, expected.sha1);
    EXPECT_EQ(files[0]->crc32, expected.crc32);
    // WHOLE.TXT, checked above, must be the one file with a hash set. The other 2500 and HEAD.BIN
    // are short and have none.
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const auto& h) { return h.has_value(); }), 1);
}

// The number of bytes of bytes that are not zero, and the first of them.
std::pair<std::int64_t, std::int64_t> nonZero(const Bytes& bytes) {
    // first stays -1 when all the bytes are zero. It can't start at 0, which is a valid offset.
    std::int64_t count = 0, first = -1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0) continue;
        if (first < 0) first = static_cast<std::int64_t>(i);
        ++count;
    }
    return {count, first};
}

TEST(HollowDisk, ComparisonCountsTheBytesReadAgainstTheOtherSidesFill) {
    const d88test::FatDisk plain = hollowDisk();
    // Taken from the unaltered disk: where B has only fill, the count of HEAD.BIN's nonzero bytes
    // is the number of differences, and the first of them is the first offset.
    const auto [headNonZero, headFirst] = nonZero(headBytes(plain));
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below must capture nothing.
        void (*bend)(d88test::FatDisk&);
        std::vector<d88::FileDiff> expected;
    };
    // Each expected FileDiff reads: disk, path, presence, size in A, size in B, differing bytes,
    // first offset. Flipping byte 5 with 0xFF is sure to change it, whatever it holds, which gives
    // 1 difference at offset 5.
    const Case cases[] = {
        {"the same disk", [](d88test::FatDisk&) {}, {}},
        {"a byte HEAD.BIN read differs",
         [](d88test::FatDisk& d) { d.disk.sector(d.clusterSector(d.files()[kHeadFile].clusters[0]))[5] ^= 0xFF; },
         {{0, "HOLLOW/HEAD.BIN", d88::FilePresence::Both, kRecorded, kRecorded, 1, 5}}},
        {"F0.BIN records less",
         [](d88test::FatDisk& d) {
             const d88test::EntryPlace at = firstHollowEntry(d);
             // 0x1C is the file size in a FAT directory entry. Both sides are zero over the common
             // 1,000,000 bytes, so no byte differs and the first offset is where the shorter file
             // ends.
             d88test::putLe32(d.sectorOf(at), at.offset + 0x1C, 1000000);
         },
         {{0, "HOLLOW/F0.BIN", d88::FilePresence::Both, kRecorded, 1000000, 0, 1000000}}},
        // B's HEAD.BIN is all zero fill: every byte A read that is not zero differs.
        {"HEAD.BIN holds no cluster in B",
         [](d88test::FatDisk& d) {
             const d88test::EntryPlace at = d.files()[kHeadFile].entry;
             // 0x1A is the first cluster in a FAT directory entry, and 0 means the file has none.
             // The recorded size is left alone, so both sides still report 1,350,000 bytes.
             d88test::putLe16(d.sectorOf(at), at.offset + 0x1A, 0);
         },
         {{0, "HOLLOW/HEAD.BIN", d88::FilePresence::Both, kRecorded, kRecorded, headNonZero, headFirst}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new disk for each case, so that the alterations do not add up.
        d88test::FatDisk bent = hollowDisk();
        c.bend(bent);
        Opened a(imageOf(plain)), b(imageOf(bent));
        const d88::DiffReport report = d88::compareImages(a.reader, b.reader, "a.d88", "b.d88");
        ASSERT_TRUE(report.ok());
        // Fatal before the files are indexed. For the unaltered disk it is the whole check: no
        // file may be listed.
        ASSERT_EQ(report.files.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const d88::FileDiff& got = report.files[i];
            const d88::FileDiff& want = c.expected[i];
            EXPECT_EQ(got.path, want.path);
            EXPECT_EQ(got.presence, want.presence);
            EXPECT_EQ(got.sizeA, want.sizeA);
            EXPECT_EQ(got.sizeB, want.sizeB);
            EXPECT_EQ(got.differingBytes, want.differingBytes);
            EXPECT_EQ(got.firstOffset, want.firstOffset);
        }
    }
}

// The programs on the disk, each in its own run: exit status, messages,
// what d88cut writes, and, where the system counts it honestly, the peak
// memory of the run.
class HollowCommands : public ::testing::Test {
protected:
    // disk and dir are declared at the end of the class, but members are initialised before this
    // body runs, so both are ready here.
    HollowCommands() {
        fs::create_directory(work());
        d88test::writeFile(image(), imageOf(disk));
    }
    // The programs run here, apart from the image, so the files d88cut writes have a directory to
    // themselves.
    fs::path work() const { return dir.path() / "work"; }
    std::string image() const { return dir.file("hollow.d88"); }
    d88test::Result run(const char* program, const std::vector<std::string>& args) {
        return d88test::runProgram(d88test::programPath(program), args, work(), dir);
    }
    // The run's peak memory, checked where it can be measured.
    static void expectBoundedMemory() {
        const std::optional<std::int64_t> peak = d88test::childrenPeakBytes();
        // Where the system gives no figure the limit goes unchecked and the test's other checks
        // still count.
        if (!peak) return;
        EXPECT_LT(*peak, kPeakLimit) << "peak resident memory of the run, in bytes";
    }
    // The file written at path: its length, and its bytes equal to expected
    // followed by zeros.
    void expectFile(const std::string& path, const Bytes& expected, std::uintmax_t length) {
        SCOPED_TRACE(path);
        const fs::path file = work() / path;
        // Fatal: with a wrong length the byte comparison would add nothing.
        ASSERT_EQ(fs::file_size(file), length);
        std::ifstream in(file, std::ios::binary);
        // Read in pieces of 64 KB, so the test does not hold a file of 1.35 MB whole either.
        std::vector<char> chunk(64 * 1024);
        std::uintmax_t at = 0;
        // The last read comes up short and counts as failed, so gcount decides whether it still
        // brought bytes: 1,350,000 bytes are 20 full chunks and one of 39,280. The next read
        // brings 0 and ends the loop.
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
            for (std::streamsize i = 0; i < in.gcount(); ++i, ++at) {
                // Past the end of expected the file must be zero; an empty expected therefore asks
                // for a file of zeros throughout.
                const auto want = at < expected.size() ? expected[at] : 0;
                if (static_cast<unsigned char>(chunk[static_cast<std::size_t>(i)]) == want) continue;
                ADD_FAILURE() << "byte " << at << " differs";
                // The first wrong byte ends the check, since a misplaced file could differ in a
                // million places.
                return;
            }
        }
        // Guards against a read that stops early: the bytes compared must add up to the whole
        // length.
        EXPECT_EQ(at, length);
    }

    const d88test::FatDisk disk = hollowDisk();
    d88test::TempDir dir;
};

TEST_F(HollowCommands, CutFilesWritesEachFileAtItsLengthFromTheBytesRead) {
    const d88test::Result cut = run(D88CUT_PATH, {"--files", image()});
    expectBoundedMemory();
    EXPECT_EQ(cut.status, 1) << cut.err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(cut.out.begin(), cut.out.end(), '\n')), kFiles);
    // rfind from position 0 can match only at the start, so this fixes the first three lines and
    // their order.
    EXPECT_EQ(cut.out.rfind("cutting ... HOLLOW/WHOLE.TXT\ncutting ... HOLLOW/HEAD.BIN\ncutting ... HOLLOW/F0.BIN\n", 0), 0u);
    EXPECT_NE(cut.err.find("d88cut: HOLLOW/HEAD.BIN: only 1024 of 1350000 bytes could be read; the rest is zero\n"),
              std::string::npos);
    const std::string lastName = "F" + std::to_string(kHollow - 1) + ".BIN";
    EXPECT_NE(cut.err.find("d88cut: HOLLOW/" + lastName + ": only 0 of 1350000 bytes could be read; the rest is zero\n"),
              std::string::npos);
    // Four files are compared byte by byte: the whole one, the partly read one, and the first and
    // last without a cluster. For the others the length is checked below.
    expectFile("HOLLOW/WHOLE.TXT", wholeBytes(disk), 300);
    expectFile("HOLLOW/HEAD.BIN", headBytes(disk), kRecorded);
    expectFile("HOLLOW/F0.BIN", {}, kRecorded);
    expectFile("HOLLOW/" + lastName, {}, kRecorded);
    std::size_t files = 0;
    // The iteration order of a directory is unspecified, so files are recognised by name. The
    // final count shows that none is missing and no extra one was written.
    for (const auto& entry : fs::directory_iterator(work() / "HOLLOW")) {
        ++files;
        if (entry.path().filename() != "WHOLE.TXT") {
            EXPECT_EQ(entry.file_size(), kRecorded) << entry.path();
        }
    }
    EXPECT_EQ(files, kFiles);
}

TEST_F(HollowCommands, InfoGivesAShortFileNoHashes) {
    const d88test::Result info = run(D88INFO_PATH, {"--json", image()});
    expectBoundedMemory();
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "");
    const json files = json::parse(info.out)["images"][0]["disks"][0]["file_system"]["files"];
    ASSERT_EQ(files.size(), kFiles);
    // The program's hash is held against one computed here from the bytes the disk was built with.
    EXPECT_EQ(files[0]["hashes"]["sha1"], d88::hexOf(d88::hashBytes(wholeBytes(disk)).sha1));
    for (std::size_t i = 1; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]["output_name"].get<std::string>());
        EXPECT_EQ(files[i]["outcome"], "short");
        EXPECT_EQ(files[i]["length"], kRecorded);
        // Index 1 is HEAD.BIN, with one readable stretch of 1024 bytes; the files after it have
        // nothing to read.
        EXPECT_EQ(files[i]["bytes_read"], i == 1 ? 1024 : 0);
        EXPECT_TRUE(files[i]["hashes"].is_null());
        // Stops after the first bad entry instead of repeating the failure for thousands.
        // HasFailure covers the whole test, so an earlier failed check also ends the loop after
        // one entry.
        if (::testing::Test::HasFailure()) break;
    }

    const d88test::Result text = run(D88INFO_PATH, {image()});
    ASSERT_EQ(text.status, 0) << text.err;
    std::size_t hashLines = 0;
    // The newline in front ties the match to the start of a line, and ++at steps past each match
    // so that it isn't found again.
    for (std::size_t at = 0; (at = text.out.find("\nhash disk 0 file ", at)) != std::string::npos; ++at) ++hashLines;
    EXPECT_EQ(hashLines, 1u);
    EXPECT_NE(text.out.find("\nhash disk 0 file HOLLOW/WHOLE.TXT: size 300, "), std::string::npos);
}

TEST_F(HollowCommands, DiffComparesTheDiskWithItselfAndWithAnotherLength) {
    const d88test::Result same = run(D88DIFF_PATH, {image(), image()});
    expectBoundedMemory();
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err, "");

    d88test::FatDisk bent = hollowDisk();
    const d88test::EntryPlace at = firstHollowEntry(bent);
    // F0.BIN records 1,000,000 bytes instead of 1,350,000. It has no cluster in either image, so
    // the length is all that can differ.
    d88test::putLe32(bent.sectorOf(at), at.offset + 0x1C, 1000000);
    const std::string other = dir.file("other.d88");
    d88test::writeFile(other, imageOf(bent));
    const d88test::Result differs = run(D88DIFF_PATH, {image(), other});
    expectBoundedMemory();
    // Status 1 reports a difference, where the disk compared with itself gave 0.
    EXPECT_EQ(differs.status, 1) << differs.err;
    EXPECT_NE(differs.out.find("disk 0 file HOLLOW/F0.BIN: 1350000 bytes in A, 1000000 in B\n"), std::string::npos)
        << differs.out;
}

}  // namespace
