// d88cut and d88put stopped by a signal in the middle of writing: held by a
// seccomp gate at the calls that name or rename a new file, then let go or
// signalled there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ByteCompare.h"
#include "FsImageBuilder.h"
#include "ImageBuilder.h"
#include "RunProgram.h"
#include "SyscallGate.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;

std::map<std::string, Bytes> filesIn(const fs::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        files[entry.path().filename().string()] = d88test::readFile(entry.path().string());
    }
    return files;
}

const std::vector<int> kRenames = {
#ifdef SYS_rename
    SYS_rename,
#endif
    SYS_renameat, SYS_renameat2};
const std::vector<int> kLinks = {
#ifdef SYS_link
    SYS_link,
#endif
    SYS_linkat};

bool isRename(long nr) { return std::find(kRenames.begin(), kRenames.end(), nr) != kRenames.end(); }

std::vector<int> linksAndRenames() {
    std::vector<int> gated = kLinks;
    gated.insert(gated.end(), kRenames.begin(), kRenames.end());
    return gated;
}

TEST(Interrupt, NoTemporaryRemainsAndOldFilesStayWhole) {
    struct Case {
        int signal;
        const std::vector<int>& gated;
        bool temporaryNamed;  // whether the new PROG has a name when held
    };
    // PROG and FMDRV stand there already: their new contents are named
    // as temporaries before they are renamed over them.
    const Case cases[] = {
        {SIGTERM, kRenames, true},
        {SIGINT, kRenames, true},
        {SIGHUP, kRenames, true},
        // Held while the complete file is still unnamed: nothing can stay.
        {SIGKILL, kLinks, false},
    };
    d88test::TempDir dir;
    const std::string image = dir.file("image.d88");
    const d88test::DiskSpec disk = d88test::standardDisk();
    d88test::writeFile(image, d88test::buildImage({disk}));
    const fs::path work = dir.path() / "work";
    const std::map<std::string, Bytes> old = {{"PROG", Bytes(100, 0xAA)}, {"FMDRV", Bytes(5000, 0xBB)}};

    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        fs::remove_all(work);
        fs::create_directory(work);
        for (const auto& [name, bytes] : old) d88test::writeFile((work / name).string(), bytes);

        d88test::SyscallGate gate;
        std::string why;
        if (!gate.start(d88test::programPath(D88CUT_PATH), {image}, work.string(), c.gated, dir.file("out.txt"),
                        dir.file("err.txt"), why)) {
            GTEST_SKIP() << why;
        }
        ASSERT_NE(gate.waitHeld(10000), -1) << d88test::fileText(dir.file("err.txt"));

        // Held on PROG, the first file: its new contents are complete.
        std::map<std::string, Bytes> held = filesIn(work);
        for (const auto& [name, bytes] : old) held.erase(name);
        if (c.temporaryNamed) {
            ASSERT_EQ(held.size(), 1u);
            EXPECT_EQ(held.begin()->first.rfind("PROG.d88cut-", 0), 0u) << held.begin()->first;
            EXPECT_TRUE(d88test::sameBytes(held.begin()->second, disk.expectedRun(0, 2, 0x5F00)));
        } else {
            EXPECT_TRUE(held.empty());
        }

        const int status = gate.signalAndWait(c.signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(filesIn(work), old);
    }
}

// Every link and rename of a run is held and let go in turn, the directory
// looked at each time. New files are linked straight to their names: none
// is ever seen under a temporary name, only the existing PROG is renamed
// over, and a signal once FMDRV is in place leaves it there.
TEST(Interrupt, NewFilesNeverGoThroughATemporaryName) {
    d88test::TempDir dir;
    const std::string image = dir.file("image.d88");
    const d88test::DiskSpec disk = d88test::standardDisk();
    d88test::writeFile(image, d88test::buildImage({disk}));
    const fs::path work = dir.path() / "work";
    fs::create_directory(work);
    d88test::writeFile((work / "PROG").string(), Bytes(100, 0xAA));

    d88test::SyscallGate gate;
    std::string why;
    if (!gate.start(d88test::programPath(D88CUT_PATH), {image}, work.string(), linksAndRenames(),
                    dir.file("out.txt"), dir.file("err.txt"), why)) {
        GTEST_SKIP() << why;
    }
    int renames = 0;
    for (;;) {
        const long nr = gate.waitHeld(10000);
        ASSERT_NE(nr, -1) << "not held with FMDRV in place: " << d88test::fileText(dir.file("err.txt"));
        const std::map<std::string, Bytes> files = filesIn(work);
        for (const auto& [name, bytes] : files) {
            EXPECT_TRUE(name == "PROG" || name == "FMDRV" || name.rfind("PROG.d88cut-", 0) == 0) << name;
        }
        if (isRename(nr)) ++renames;
        if (files.count("FMDRV") != 0) {
            EXPECT_FALSE(isRename(nr)) << "held at the next file's link";
            break;
        }
        if (!gate.proceed()) GTEST_SKIP() << "a held call cannot be let go on this system";
    }
    EXPECT_EQ(renames, 1);

    const int status = gate.signalAndWait(SIGINT);
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    const std::map<std::string, Bytes> expected = {{"PROG", disk.expectedRun(0, 2, 0x5F00)},
                                                   {"FMDRV", disk.expectedRun(39, 5, 0x1000)}};
    EXPECT_EQ(filesIn(work), expected);
}

// Standard output a pipe, which the program buffers: the run signalled at
// the link of a later file. Every file named by then, and the one held, has
// had its line read from the pipe.
TEST(Interrupt, EveryFileWrittenBeforeTheSignalHasBeenAnnounced) {
    struct Case {
        int signal;
        int written;  // files in place when the signal comes
    };
    const Case cases[] = {{SIGTERM, 0}, {SIGTERM, 7}, {SIGINT, 3}, {SIGHUP, 18}};
    d88test::TempDir dir;
    const std::string image = dir.file("image.d88");
    d88test::writeFile(image, d88test::buildImage({d88test::standardDisk()}));
    const fs::path work = dir.path() / "work";
    const std::string pipe = dir.file("out.pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " with " + std::to_string(c.written) + " files written");
        fs::remove_all(work);
        fs::create_directory(work);
        // Opened before the program, whose own opening then does not wait.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        d88test::SyscallGate gate;
        std::string why;
        if (!gate.start(d88test::programPath(D88CUT_PATH), {image}, work.string(), kLinks, pipe, dir.file("err.txt"),
                        why)) {
            ::close(reader);
            GTEST_SKIP() << why;
        }
        for (int held = 0;; ++held) {
            ASSERT_NE(gate.waitHeld(10000), -1) << d88test::fileText(dir.file("err.txt"));
            if (held == c.written) break;
            if (!gate.proceed()) {
                ::close(reader);
                GTEST_SKIP() << "a held call cannot be let go on this system";
            }
        }
        const int status = gate.signalAndWait(c.signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        std::string out;
        char buffer[4096];
        for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(got));
        ::close(reader);
        const std::map<std::string, Bytes> files = filesIn(work);
        EXPECT_EQ(files.size(), static_cast<std::size_t>(c.written));
        for (const auto& [name, bytes] : files) {
            EXPECT_NE(out.find("cutting ... " + name + "\n"), std::string::npos) << name << " not in:\n" << out;
        }
        // The held file's line too: each line comes out before its file is written.
        const std::ptrdiff_t lines = std::count(out.begin(), out.end(), '\n');
        EXPECT_EQ(lines, c.written + 1) << out;
    }
}

// A file that takes the new name while d88cut links to it: the link fails,
// and the new contents go to a temporary renamed over that file. A signal
// at the rename removes the temporary alone, the other file kept.
TEST(Interrupt, ANameTakenMeanwhileIsReplacedThroughATemporary) {
    struct Case {
        const char* what;
        int signal;  // sent when held at the rename; 0: let go to the end
    };
    const Case cases[] = {{"SIGINT at the rename", SIGINT}, {"run to the end", 0}};
    d88test::TempDir dir;
    const std::string image = dir.file("image.d88");
    const d88test::DiskSpec disk = d88test::standardDisk();
    d88test::writeFile(image, d88test::buildImage({disk}));
    const fs::path work = dir.path() / "work";
    const Bytes planted(7, 0xCC);
    const Bytes prog = disk.expectedRun(0, 2, 0x5F00);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        d88test::SyscallGate gate;
        std::string why;
        if (!gate.start(d88test::programPath(D88CUT_PATH), {image}, work.string(), linksAndRenames(),
                        dir.file("out.txt"), dir.file("err.txt"), why)) {
            GTEST_SKIP() << why;
        }
        const long first = gate.waitHeld(10000);
        ASSERT_NE(first, -1) << d88test::fileText(dir.file("err.txt"));
        ASSERT_FALSE(isRename(first));
        EXPECT_TRUE(filesIn(work).empty());
        d88test::writeFile((work / "PROG").string(), planted);
        long nr = first;
        while (!isRename(nr)) {
            if (!gate.proceed()) GTEST_SKIP() << "a held call cannot be let go on this system";
            nr = gate.waitHeld(10000);
            ASSERT_NE(nr, -1) << d88test::fileText(dir.file("err.txt"));
        }
        std::map<std::string, Bytes> held = filesIn(work);
        ASSERT_EQ(held.size(), 2u);
        EXPECT_EQ(held["PROG"], planted);
        held.erase("PROG");
        EXPECT_EQ(held.begin()->first.rfind("PROG.d88cut-", 0), 0u) << held.begin()->first;
        EXPECT_EQ(held.begin()->second, prog);

        if (c.signal != 0) {
            const int status = gate.signalAndWait(c.signal);
            ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
            EXPECT_EQ(filesIn(work), (std::map<std::string, Bytes>{{"PROG", planted}}));
            continue;
        }
        do {
            if (!gate.proceed()) GTEST_SKIP() << "a held call cannot be let go on this system";
        } while (gate.waitHeld(10000) != -1);
        const int status = gate.signalAndWait(0);  // it has ended: only waited for
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << d88test::fileText(dir.file("err.txt"));
        const std::map<std::string, Bytes> files = filesIn(work);
        EXPECT_EQ(files.size(), 19u);
        EXPECT_EQ(files.at("PROG"), prog);
        for (const auto& [name, bytes] : files) EXPECT_EQ(name.find(".d88cut-"), std::string::npos) << name;
    }
}

// d88put killed with SIGKILL while its new image is written: held at the
// link that names the complete new bytes, or at the rename over the image,
// the image is the old one, whole; let go, it is the new one.
TEST(Interrupt, KilledPutLeavesTheOldImageWhole) {
    d88test::TempDir dir;
    const std::string image = dir.file("disk.d88");
    const Bytes old = d88test::buildImage({d88test::FatDisk(d88test::FatForm::Pc98TwoHD).build()});
    const std::string file = dir.file("F.BIN");
    d88test::writeFile(file, Bytes(5000, 0x5A));
    for (const std::vector<int>* gated : {&kLinks, &kRenames}) {
        SCOPED_TRACE(gated == &kLinks ? "link" : "rename");
        d88test::writeFile(image, old);
        d88test::SyscallGate gate;
        std::string why;
        if (!gate.start(d88test::programPath(D88PUT_PATH), {image, file}, dir.path().string(), *gated,
                        dir.file("out.txt"), dir.file("err.txt"), why)) {
            GTEST_SKIP() << why;
        }
        ASSERT_NE(gate.waitHeld(10000), -1) << d88test::fileText(dir.file("err.txt"));
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile(image), old));
        const int status = gate.signalAndWait(SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile(image), old));
    }
    // Let go at every call, the run ends with the new image in place.
    d88test::writeFile(image, old);
    d88test::SyscallGate gate;
    std::string why;
    if (!gate.start(d88test::programPath(D88PUT_PATH), {image, file}, dir.path().string(), linksAndRenames(),
                    dir.file("out.txt"), dir.file("err.txt"), why)) {
        GTEST_SKIP() << why;
    }
    while (gate.waitHeld(10000) != -1) {
        if (!gate.proceed()) GTEST_SKIP() << "a held call cannot be let go on this system";
    }
    const int status = gate.signalAndWait(SIGKILL);
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << d88test::fileText(dir.file("err.txt"));
    const Bytes now = d88test::readFile(image);
    EXPECT_EQ(now.size(), old.size());
    EXPECT_FALSE(d88test::sameBytes(now, old));
}

// A file deep in a tree, standing there already: its new contents wait
// under a temporary name beside it for the rename, where a signal comes.
// The temporary goes, named within its own directory, and the old file stays.
TEST(Interrupt, ATemporaryDeepInATreeIsRemoved) {
    constexpr int kDepth = 30;
    d88test::FatDisk disk(d88test::FatForm::TwoHD18);
    std::string deep;
    for (int level = 0, dir = -1; level < kDepth; ++level) {
        dir = disk.addDirectory(dir, d88test::field("SUB", 8));
        deep += (deep.empty() ? "" : "/") + std::string("SUB");
        if (level == kDepth - 1) disk.addFile(dir, d88test::field("PROG", 8), d88test::field("", 3), Bytes(700, 0x5A));
    }
    d88test::TempDir dir;
    const std::string image = dir.file("image.d88");
    d88test::writeFile(image, d88test::buildImage({disk.build()}));
    const fs::path work = dir.path() / "work";
    const std::map<std::string, Bytes> old = {{"PROG", Bytes(100, 0xAA)}};

    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(work);
        fs::create_directories(work / deep);
        d88test::writeFile((work / deep / "PROG").string(), old.at("PROG"));
        d88test::SyscallGate gate;
        std::string why;
        if (!gate.start(d88test::programPath(D88CUT_PATH), {"--files", image}, work.string(), kRenames,
                        dir.file("out.txt"), dir.file("err.txt"), why)) {
            GTEST_SKIP() << why;
        }
        ASSERT_NE(gate.waitHeld(10000), -1) << d88test::fileText(dir.file("err.txt"));
        std::map<std::string, Bytes> held = filesIn(work / deep);
        ASSERT_EQ(held.size(), 2u);
        held.erase("PROG");
        EXPECT_EQ(held.begin()->first.rfind("PROG.d88cut-", 0), 0u) << held.begin()->first;
        EXPECT_TRUE(d88test::sameBytes(held.begin()->second, Bytes(700, 0x5A)));

        const int status = gate.signalAndWait(signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(filesIn(work / deep), old);
    }
}

}  // namespace
