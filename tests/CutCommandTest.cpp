// Runs the built d88cut in a scratch directory and checks what it prints,
// what it writes and how it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ByteCompare.h"
#include "CutCommand.h"
#include "CutRun.h"
#include "FailingSource.h"
#include "FsImageBuilder.h"
#include "ImageBuilder.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::DiskSpec;
using d88test::Result;
using d88test::sameBytes;
using d88test::standardDisk;

// The path is used twice: to start the program and to build the expected usage text. The usage
// line is therefore expected to show the program's name just as it was started.
std::string d88cut() { return d88test::programPath(D88CUT_PATH); }

// One run of sectors and the file it becomes: the first sector is number r on the given track, and
// length counts bytes. The standard disk has 16 sectors of 256 bytes per track, so PROG's 0x5F00
// bytes are 95 sectors: 15 from track 0 (2 to 16) and 80 from tracks 1 to 5. expectCuts joins the
// announcements in table order, so moving an entry changes the standard output it expects.
struct ExpectedCut {
    const char* name;
    int track, r, length;
};

// Every file d88cut writes from a standard disk, in order.
const ExpectedCut kAllCuts[] = {
    {"PROG", 0, 2, 0x5F00},   {"FMDRV", 39, 5, 0x1000}, {"PSGDRV", 40, 5, 0x1000},
    {"MA000", 40, 12, 0xF00}, {"MA001", 57, 7, 0x800},  {"MA002", 57, 15, 0x800},
    {"MA003", 58, 7, 0x800},  {"MA004", 58, 15, 0x800}, {"MA005", 59, 7, 0x800},
    {"MA006", 59, 15, 0x800}, {"MA007", 73, 6, 0x900},  {"MB000", 41, 11, 0xF00},
    {"MB001", 55, 3, 0x600},  {"MB002", 55, 9, 0x700},  {"MB003", 55, 15, 0x700},
    {"MB004", 56, 5, 0x700},  {"MB005", 56, 11, 0x600}, {"MB006", 57, 1, 0x700},
    {"MB007", 73, 2, 0x400},
};

// Each test gets a new fixture and so its own scratch directory. The image lies beside work(), not
// in it, so a listing of work() shows what the program wrote and nothing else, unless a test puts
// something there itself.
class CommandTest : public ::testing::Test {
protected:
    // The member dir is constructed before this body runs, so work() already has a parent
    // directory to be created in.
    CommandTest() { fs::create_directory(work()); }

    fs::path work() const { return dir.path() / "work"; }
    std::string image() const { return dir.file("image.d88"); }
    void writeImage(const std::vector<DiskSpec>& disks) { d88test::writeFile(image(), d88test::buildImage(disks)); }

    // Runs d88cut with these arguments in work().
    Result run(const std::vector<std::string>& args, const std::string& stdoutRedirect = "") {
        // stdoutRedirect is shell syntax such as ">/dev/full"; only the test of unwritable output
        // passes one.
        return d88test::runProgram(d88cut(), args, work(), dir, stdoutRedirect);
    }

    // Lists one level and counts directories as well as files. A directory that stands in the way
    // of an output is therefore in the set too.
    std::set<std::string> filesInWork() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(work())) names.insert(entry.path().filename().string());
        return names;
    }

    Bytes output(const std::string& name) const { return d88test::readFile((work() / name).string()); }

    // Checks the announcements and files for every cut not in missing.
    void expectCuts(const DiskSpec& disk, const std::set<std::string>& missing, const Result& result) {
        // Needs work() to have been empty before the run, because the final comparison rejects
        // extra names as well as absent ones. The disk must be the one the image was built from,
        // since the expected bytes come from it.
        std::string lines;
        std::set<std::string> names;
        for (const ExpectedCut& cut : kAllCuts) {
            if (missing.count(cut.name) != 0) continue;
            SCOPED_TRACE(cut.name);
            lines += std::string("cutting ... ") + cut.name + "\n";
            names.insert(cut.name);
            const Bytes expected = disk.expectedRun(cut.track, cut.r, cut.length);
            // Guards the table against the test disk: if the disk could not supply the whole run,
            // comparing contents would prove little. A failure here leaves only this helper; the
            // calling test goes on.
            ASSERT_EQ(expected.size(), static_cast<std::size_t>(cut.length));
            EXPECT_TRUE(sameBytes(output(cut.name), expected));
        }
        EXPECT_EQ(result.out, lines);
        EXPECT_EQ(filesInWork(), names);
    }

    d88test::TempDir dir;
};

TEST_F(CommandTest, WrongArgumentCountGivesTheUsageLine) {
    // Options stand only before the image; --disk is given once at most. The
    // argument that ends the options is named after the usage line when it
    // looks like an option and is none.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"a.d88", "b.d88"}, ""},
        {{"a", "b", "c"}, ""},
        {{"--files"}, ""},
        {{"a.d88", "--files"}, ""},
        {{"--disk", "1", "--disk", "1", "a.d88"}, ""},
        {{"--help", "--version"}, ""},
        {{"--file", "a.d88"}, "d88cut: unknown option --file; did you mean --files?\n"},
        {{"--disk", "1", "--disk", "1", "--frobnicate"}, "d88cut: unknown option --frobnicate\n"},
        {{"a.d88", "--file"}, ""},
    };
    // The whole of standard error is compared, so the argument count has to be judged before an
    // image is opened. No a.d88 exists in work(), and an attempt to open it would add its own
    // message. In the case "--file a.d88" the unknown option ends the options and counts as a file
    // name, which makes two names and so the usage line.
    for (const auto& [args, named] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result result = run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Usage: " + d88cut() + " [d88file]\n" + named);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(filesInWork().empty());
    }
}

TEST_F(CommandTest, DoubleDashEndsTheOptions) {
    const DiskSpec disk = standardDisk();
    writeImage({disk});
    // A lone "--" leaves no image and the longer list leaves two, so both miss the one image that
    // is needed.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--"}, {"--", "a.d88", "b.d88"}}) {
        SCOPED_TRACE(args.size());
        const Result result = run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Usage: " + d88cut() + " [d88file]\n");
    }
    // After "--" or another option, "--help" is a file name like any other,
    // and after "--" an unknown option is no option to be named.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--", "--help"}, {"--files", "--help"}, {"--", "--file"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result help = run(args);
        EXPECT_EQ(help.status, 1);
        // work() holds no file of that name, so the failed open proves that the argument was taken
        // as an image. A search is used because another line comes before this message and the
        // system's reason follows it.
        EXPECT_NE(help.err.find("d88cut: " + args[1] + ": cannot open: "), std::string::npos) << help.err;
        EXPECT_EQ(help.err.find("unknown option"), std::string::npos) << help.err;
        EXPECT_EQ(help.out, "");
    }
    // The same separator before a real image must change nothing about the cut.
    const Result cut = run({"--", image()});
    EXPECT_EQ(cut.status, 0);
    expectCuts(disk, {}, cut);
}

TEST_F(CommandTest, ProgramNameInTheUsageLine) {
    // An array rather than a literal, because argv takes pointers to writable char. The hex escape
    // ends at "[", which is no hex digit.
    char escape[] = "d88\x1b[2Jcut";
    struct Case {
        const char* what;
        int argc;
        char* program;
        const char* line;
    };
    const Case cases[] = {
        {"an empty argument vector", 0, nullptr, "Usage: d88cut [d88file]\n"},
        {"control bytes in the name", 1, escape, "Usage: d88\\x1B[2Jcut [d88file]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With argc 0 the program pointer is itself the terminating null, so the command must not
        // read a name from argv[0]. Calling runCutCommand directly lets the test choose both argc
        // and the name.
        char* argv[] = {c.program, nullptr};
        d88::MemorySink sink;
        ::testing::internal::CaptureStderr();
        const int status = d88::runCutCommand(c.argc, argv, sink);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(status, 1);
    }
}

TEST_F(CommandTest, ImageThatCannotBeOpenedGivesTheShiftJisLineThenTheReason) {
    // Spelt as bytes so that the encoding of this source file cannot change the expected line. The
    // array has no terminating null, so its sizeof is exactly the length of the line and marks
    // where the reason starts.
    const unsigned char shiftJis[] = {0x83, 0x74, 0x83, 0x40, 0x83, 0x43, 0x83, 0x8B, 0x82, 0xF0, 0x83,
                                      0x49, 0x81, 0x5B, 0x83, 0x76, 0x83, 0x93, 0x82, 0xC5, 0x82, 0xAB,
                                      0x82, 0xDC, 0x82, 0xB9, 0x82, 0xF1, '.',  '\n'};
    struct Case {
        std::string path;
        std::string shown;
        std::string named;  // the line that names an unknown option, after the reason
    };
    const std::string missing = dir.file("no such image.d88");
    // "-" and an unknown option are images too; the option is named, with the
    // nearest one (a prefix of one, or within 2 edits, --help among them).
    std::vector<Case> cases = {
        {missing, missing, ""},
        {"./--version", "./--version", ""},
        {"-", "-", ""},
        {"--jsn", "--jsn", "d88cut: unknown option --jsn\n"},
        {"--fi", "--fi", "d88cut: unknown option --fi; did you mean --files?\n"},
        {"--dsik", "--dsik", "d88cut: unknown option --dsik; did you mean --disk?\n"},
        {"--hlp", "--hlp", "d88cut: unknown option --hlp; did you mean --help?\n"},
    };
#ifndef _WIN32
    // A byte that could steer the terminal is shown escaped.
    cases.push_back({dir.file("bell\x07.d88"), dir.file("bell\\x07.d88"), ""});
    cases.push_back({"--\x1b[2J", "--\\x1B[2J", "d88cut: unknown option --\\x1B[2J\n"});
#endif
    // "--dsik" is two substitutions from "--disk" and "--hlp" one insertion from "--help", so both
    // get a suggestion. "--fi" is three letters short of "--files" but is a prefix of it. "--jsn"
    // is three edits from "--disk" and gets none. "./--version" does not begin with a dash, so no
    // option is named for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Result result = run({c.path});
        EXPECT_EQ(result.status, 1);
        const std::string first = result.err.substr(0, sizeof shiftJis);
        EXPECT_TRUE(sameBytes(Bytes(first.begin(), first.end()), Bytes(std::begin(shiftJis), std::end(shiftJis))));
        // substr throws if standard error is shorter than the fixed line, which also fails the
        // test.
        EXPECT_EQ(result.err.substr(sizeof shiftJis),
                  "d88cut: " + c.shown + ": cannot open: No such file or directory\n" + c.named);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(filesInWork().empty());
    }
}

TEST_F(CommandTest, HelpAndVersionAnswerOnlyAsTheWholeArgument) {
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this means "begins
    // with". Other tests here use the same form.
    EXPECT_EQ(help.out.rfind("Usage: " + d88cut() + " [d88file]\n", 0), 0u) << help.out;
    // More than two newlines means that the help goes on after the usage line.
    EXPECT_GT(std::count(help.out.begin(), help.out.end(), '\n'), 2) << help.out;
    EXPECT_EQ(help.err, "");

    const Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "d88cut " D88_VERSION "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(filesInWork().empty());

    // Spelt as a path, the same name is an image like any other.
    const DiskSpec disk = standardDisk();
    d88test::writeFile((work() / "--help").string(), d88test::buildImage({disk}));
    const Result cut = run({"./--help"});
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.err, "");
    // The 19 cuts and the image itself, which lies in work() under the name "--help".
    EXPECT_EQ(filesInWork().size(), 20u);
    EXPECT_TRUE(sameBytes(output("MB007"), disk.expectedRun(73, 2, 0x400)));
}

TEST_F(CommandTest, StandardImageGivesEveryFileInOrder) {
    // Sectors out of order in every track; a second disk that must not be used.
    DiskSpec disk = standardDisk();
    // Only the order within a track changes, not the sector numbers. A reader that took sectors by
    // position instead of by number would give the wrong bytes.
    d88test::scrambleSectors(disk);
    DiskSpec other = standardDisk("OTHER");
    // Both disks come from standardDisk, so the second is filled with a single value to make its
    // contents tell it apart from the first.
    for (auto& [index, track] : other.tracks) {
        for (auto& s : track.sectors) std::fill(s.data.begin(), s.data.end(), 0x55);
    }
    writeImage({disk, other});
    const Result result = run({image()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    expectCuts(disk, {}, result);
}

TEST_F(CommandTest, UnreadableRunsAreSkippedAndKeepTheirNumbers) {
    struct Case {
        const char* what;
        int absentTrack;
        std::set<std::string> missing;
    };
    // MA002 starts at track 57 sector 15 and runs on into track 58, which is still there. It is
    // expected to be absent all the same: a run whose first sector cannot be read gives no file,
    // not a partial one.
    const Case cases[] = {
        {"track 39 absent", 39, {"FMDRV"}},
        {"track 57 absent", 57, {"MA001", "MA002", "MB006"}},
        {"track 0 absent", 0, {"PROG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one work(), so files from the previous case would otherwise be taken for
        // output of this one.
        for (const auto& entry : fs::directory_iterator(work())) fs::remove_all(entry.path());
        DiskSpec disk = standardDisk();
        disk.tracks.erase(c.absentTrack);
        writeImage({disk});
        const Result result = run({image()});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        expectCuts(disk, c.missing, result);
    }
}

TEST_F(CommandTest, ExistingOutputFilesAreReplaced) {
    DiskSpec disk = standardDisk();
    disk.tracks.erase(39);
    writeImage({disk});
    // Longer than any cut (PROG, the largest, has 24320 bytes), so a file overwritten without
    // being shortened would keep a tail of 0xAA and fail the comparison.
    const Bytes old(100000, 0xAA);
    for (const char* name : {"PROG", "MB007", "FMDRV"}) d88test::writeFile((work() / name).string(), old);

    const Result result = run({image()});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(sameBytes(output("PROG"), disk.expectedRun(0, 2, 0x5F00)));
    EXPECT_TRUE(sameBytes(output("MB007"), disk.expectedRun(73, 2, 0x400)));
    // A cut that reads nothing leaves its file alone.
    EXPECT_TRUE(sameBytes(output("FMDRV"), old));
}

TEST_F(CommandTest, ShortRunIsWrittenWholeWithZerosAndAWarning) {
    // Track 41 sector 2 holds 100 bytes: PSGDRV gets 13 sectors of 16 and
    // MA000 6 of 15. PROG filled the shared buffer before, so stale bytes
    // would show where zeros belong.
    DiskSpec disk = standardDisk();
    // Index 1 is sector 2 only while the sectors stand in number order, so this disk must not be
    // scrambled first. PSGDRV reads sectors 5 to 16 of track 40 and sector 1 of track 41: 13
    // sectors, or 3328 bytes. MA000 reads sectors 12 to 16 and the same sector 1: 6 sectors, or
    // 1536 bytes. MB000 starts at sector 11 of track 41 and is not touched.
    disk.tracks[41].sectors[1].data.resize(100);
    writeImage({disk});
    const Result result = run({image()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "d88cut: PSGDRV: only 3328 of 4096 bytes could be read; the rest is zero\n"
              "d88cut: MA000: only 1536 of 3840 bytes could be read; the rest is zero\n");
    for (const auto& [name, track, r, length, good] :
         {std::tuple{"PSGDRV", 40, 5, 4096, 3328}, std::tuple{"MA000", 40, 12, 3840, 1536}}) {
        SCOPED_TRACE(name);
        Bytes expected = disk.expectedRun(track, r, length);
        // expectedRun stops at the short sector, whose 100 bytes do not count as read. The padding
        // to the full length is then added here by hand.
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(good));
        expected.resize(static_cast<std::size_t>(length), 0);
        EXPECT_TRUE(sameBytes(output(name), expected));
    }
    EXPECT_EQ(filesInWork().size(), 19u);
}

TEST_F(CommandTest, BlockedOutputNameIsReportedAndTheRestIsCut) {
    writeImage({standardDisk()});
    // A directory with the output's name makes it impossible to put a file there.
    fs::create_directory(work() / "PROG");
    const Result result = run({image()});
    EXPECT_EQ(result.status, 1);
    // The reason after the name comes from the system and may vary, so only the start of the
    // message and the number of lines are checked.
    EXPECT_EQ(result.err.rfind("d88cut: PROG: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(fs::is_directory(work() / "PROG"));
    EXPECT_TRUE(fs::is_empty(work() / "PROG"));
    // The announcement stands; every other file is there and no temporary is left.
    EXPECT_EQ(result.out.rfind("cutting ... PROG\ncutting ... FMDRV\n", 0), 0u);
    std::set<std::string> names;
    for (const ExpectedCut& cut : kAllCuts) names.insert(cut.name);
    // The full set of names fits because the blocking directory is listed as PROG. A leftover
    // temporary would show up as an extra name.
    EXPECT_EQ(filesInWork(), names);
    EXPECT_TRUE(sameBytes(output("MB007"), standardDisk().expectedRun(73, 2, 0x400)));
}

// A cut that would land on the image being read, under its own name or a
// hard link to it, is refused; the other cuts are written.
TEST_F(CommandTest, NeverWritesOverTheImageBeingRead) {
    const DiskSpec disk = standardDisk();
    const Bytes bytes = d88test::buildImage({disk});
    // With the hard link, the image is opened under a different path from the output, so comparing
    // names is not enough; the two must be recognised as one file.
    for (const bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink ? "a hard link" : "the image's name");
        for (const auto& entry : fs::directory_iterator(work())) fs::remove_all(entry.path());
        if (hardLink) {
            d88test::writeFile(image(), bytes);
            fs::create_hard_link(image(), work() / "PROG");
        } else {
            d88test::writeFile((work() / "PROG").string(), bytes);
        }
        const Result result = run({hardLink ? image() : "PROG"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "d88cut: PROG: is the image being read\n");
        EXPECT_TRUE(sameBytes(output("PROG"), bytes));
        std::string lines;
        // PROG is among the expected lines although it is refused, because the announcement comes
        // before the attempt to write.
        for (const ExpectedCut& cut : kAllCuts) lines += std::string("cutting ... ") + cut.name + "\n";
        EXPECT_EQ(result.out, lines);
        // 18 cuts, and PROG, which here is the image or the link to it.
        EXPECT_EQ(filesInWork().size(), 19u);
        EXPECT_TRUE(sameBytes(output("MB007"), disk.expectedRun(73, 2, 0x400)));
    }
}

TEST_F(CommandTest, UnwritableStandardOutputIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full or POSIX shell on this system";
    writeImage({standardDisk()});
    // Writes to /dev/full fail for lack of space, while ">&-" starts the program with standard
    // output closed. In the second case an open returns the lowest free descriptor, so a file the
    // program opens could take the place of standard output.
    for (const char* redirect : {">/dev/full", ">&-"}) {
        SCOPED_TRACE(redirect);
        for (const auto& entry : fs::directory_iterator(work())) fs::remove_all(entry.path());
        const Result result = run({image()}, redirect);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "d88cut: standard output: cannot write\n");
        // Losing the announcements changes the exit status but must not stop the files from being
        // written.
        EXPECT_EQ(filesInWork().size(), 19u);
    }
}

// A plain cut of a disk that holds a file system says first, on standard
// error, which one it is and the command that writes its files; the runs
// are cut as ever. A disk without one gets no such line.
TEST_F(CommandTest, PlainCutOfAFileSystemNamesItAndTheFilesCommand) {
    d88test::FatDisk fat(d88test::FatForm::Pc98TwoHD);
    fat.addFile(-1, d88test::field("A", 8), d88test::field("TXT", 3), Bytes(3000, 0x41));
    d88test::N88Disk n88;
    n88.add(d88test::field("B", 6), d88test::field("", 3), 0x00, Bytes(700, 0x42));
    d88test::HuDisk hu;
    hu.add(d88test::field("C", 13), d88test::field("", 3), 0x01, Bytes(900, 0x43));
    struct Case {
        const char* what;
        std::vector<DiskSpec> disks;
        std::vector<std::string> options;
        std::string line;  // "" for none
    };
    const std::string at = "d88cut: " + image() + ": ";
    // Disks are numbered from 0. The suggested command repeats --disk only when the user gave it,
    // even where the number is the default 0.
    const std::vector<Case> cases = {
        {"FAT12", {fat.build()}, {}, at + "disk 0 holds a FAT12 file system; d88cut --files " + image() + " writes its files"},
        {"N88-BASIC", {n88.build()}, {}, at + "disk 0 holds a N88-BASIC file system; d88cut --files " + image() + " writes its files"},
        {"Hu-BASIC", {hu.build()}, {}, at + "disk 0 holds a Hu-BASIC file system; d88cut --files " + image() + " writes its files"},
        {"--disk 0 given", {hu.build()}, {"--disk", "0"},
         at + "disk 0 holds a Hu-BASIC file system; d88cut --files --disk 0 " + image() + " writes its files"},
        {"second disk", {standardDisk(), n88.build()}, {"--disk", "1"},
         at + "disk 1 holds a N88-BASIC file system; d88cut --files --disk 1 " + image() + " writes its files"},
        {"first disk, without one", {standardDisk(), n88.build()}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(work())) fs::remove_all(entry.path());
        writeImage(c.disks);
        std::vector<std::string> args = c.options;
        args.push_back(image());
        const Result result = run(args);
        EXPECT_EQ(result.status, 0);
        const std::string first = c.line.empty() ? "" : c.line + "\n";
        // Only the start is compared, because warnings about individual runs may follow. The next
        // check makes sure that no second file system line does. When no line is expected, first
        // is empty and that check covers the whole of standard error.
        EXPECT_EQ(result.err.substr(0, first.size()), first) << result.err;
        EXPECT_EQ(result.err.find("holds a", first.size()), std::string::npos) << result.err;
        std::string lines;
        // Which runs can be read from these disks is not fixed in the table, so the expected
        // announcements are derived from the files found. This relies on work() having been
        // emptied above.
        for (const ExpectedCut& cut : kAllCuts) {
            if (fs::exists(work() / cut.name)) lines += std::string("cutting ... ") + cut.name + "\n";
        }
        EXPECT_EQ(result.out, lines) << "standard output announces the files written, as ever";
    }
    // A name that reads as an option gets "--" before it in the command.
    d88test::writeFile((work() / "-hu.d88").string(), d88test::buildImage({hu.build()}));
    // The name is relative, so the image is written into work(), where the program runs. Without
    // "--" in the suggested command, "-hu.d88" could be read as an option when the user copies it.
    const std::string line = "d88cut: -hu.d88: disk 0 holds a Hu-BASIC file system; d88cut --files -- -hu.d88 writes its files\n";
    EXPECT_EQ(run({"--", "-hu.d88"}).err.substr(0, line.size()), line);
}

TEST_F(CommandTest, ImageHoldingNoneOfTheRunsSaysSoInOneLine) {
    // Eight sectors of 1024 bytes per track, as other machines write them.
    DiskSpec other = standardDisk();
    // Size code 3 stands for 128 << 3 = 1024 bytes, so header and data agree and the disk is well
    // formed. Track 0 still has a sector numbered 2, where PROG starts; it is the sector size that
    // rules the run out.
    for (auto& [index, track] : other.tracks) {
        track.sectors.resize(8);
        for (std::size_t i = 0; i < track.sectors.size(); ++i) {
            d88test::SectorSpec& s = track.sectors[i];
            s.r = static_cast<unsigned char>(i + 1);
            s.n = 3;
            s.data.assign(1024, 0x5A);
        }
    }
    // A D88 disk header takes 688 bytes, so 500 bytes cannot hold one.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"no complete disk header", Bytes(500, 0x11)},
        {"8 sectors of 1024 bytes", d88test::buildImage({other})},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        d88test::writeFile(image(), bytes);
        const Result result = run({image()});
        // Finding nothing to cut is not a failure: the status stays 0, and the single line on
        // standard error is the only sign. Comparing that text whole also excludes a warning for
        // each run.
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "d88cut: " + image() + ": not one run could be read, nothing was cut; d88info " +
                                  image() + " shows why\n");
        EXPECT_TRUE(filesInWork().empty());
    }
}

TEST_F(CommandTest, ImagesThatAreNotFilesAreRefusedAtOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs on Windows";
#endif
    const std::string fifo = dir.file("fifo");
    // The path is quoted for the shell that system() starts. Without the FIFO the second case
    // would test nothing, so a failure ends the test.
    ASSERT_EQ(std::system(("mkfifo \"" + fifo + "\"").c_str()), 0);
    for (const std::string& path : {dir.path().string(), fifo}) {
        SCOPED_TRACE(path);
        // A FIFO with no writer would block the open: timeout's 124 tells.
        const Result result = d88test::runProgram("/usr/bin/timeout", {"20", d88cut(), path}, work(), dir);
        EXPECT_EQ(result.status, 1);
        // The first four bytes of the line sent when an image cannot be opened; the whole line is
        // checked in the test of that failure.
        EXPECT_EQ(result.err.rfind("\x83\x74\x83\x40", 0), 0u) << result.err;
        EXPECT_TRUE(filesInWork().empty());
    }
}

TEST_F(CommandTest, ReadErrorEndsTheRunAndIsReported) {
    // The image fails to read inside FMDRV's run: PROG stays whole, nothing
    // after it is written, and the failure is not taken for missing data.
    const DiskSpec disk = standardDisk();
    const Bytes image = d88test::buildImage({disk});
    // The track table starts at 0x20 in the disk header, with a 32-bit little-endian offset for
    // each track. The entry for track 39 is at 32 + 156 = 188.
    const std::int64_t track39 = d88::le32(image.data() + 0x20 + 4 * 39);
    // A sector takes 272 bytes in the image, a 16-byte header and 256 bytes of data. Six of them
    // past the track's start is where sector 7 begins, so FMDRV, which starts at sector 5, has two
    // good sectors before the error.
    d88test::FailingSource source(image, track39 + 6 * 272);
    d88::DiskImageReader reader(source);
    d88::MemorySink sink;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // cutImage is called directly because the failing source exists only in this process. The
    // escape byte in the name checks that this message, too, shows control bytes escaped.
    const int status = d88::cutImage(reader, "bad\x1b.d88", sink);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "d88cut: bad\\x1B.d88: cannot read: " + std::string(std::strerror(EIO)) + "\n");
    // FMDRV is not announced, so an announcement comes only after its run has been read.
    EXPECT_EQ(out, "cutting ... PROG\n");
    ASSERT_EQ(sink.files().size(), 1u);
    EXPECT_EQ(sink.files()[0].name, "PROG");
    EXPECT_TRUE(sameBytes(sink.files()[0].bytes, disk.expectedRun(0, 2, 0x5F00)));
}

}  // namespace
