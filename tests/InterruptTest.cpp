// d88cut stopped by a signal in the middle of replacing a file: held by a
// seccomp gate at the call that names or renames its new file, then
// signalled there.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ByteCompare.h"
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

TEST(Interrupt, NoTemporaryRemainsAndOldFilesStayWhole) {
    struct Case {
        int signal;
        const std::vector<int>& gated;
        bool temporaryNamed;  // whether the new PROG has a name when held
    };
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

}  // namespace
