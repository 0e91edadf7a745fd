#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "ByteCompare.h"
#include "ImageBuilder.h"
#include "OutputFile.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::sameBytes;

const Bytes kData = {'\r', '\n', 0x1A, 0, 0xFF, '\n'};

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(OutputFile, StaleTemporariesNeverStopAWrite) {
    // A hundred names as killed runs leave them, a directory and a planted link.
    d88test::TempDir dir;
    const std::string target = dir.file("PROG");
    const Bytes stale(10, 0x77);
    for (int i = 0; i < 100; ++i) d88test::writeFile(target + ".d88cut-" + std::to_string(i) + ".tmp", stale);
    fs::create_directory(target + ".d88cut-100.tmp");
#ifndef _WIN32
    // A link planted under a temporary name is never written through.
    const std::string victim = dir.file("victim");
    d88test::writeFile(victim, stale);
    fs::create_symlink(victim, target + ".d88cut-101.tmp");
#endif
    const std::set<std::string> before = namesIn(dir.path());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string reason;
        ASSERT_TRUE(d88::writeFileReplacing(target, kData.data(), kData.size(), reason)) << reason;
        EXPECT_TRUE(sameBytes(d88test::readFile(target), kData));
        std::set<std::string> expected = before;
        expected.insert("PROG");
        EXPECT_EQ(namesIn(dir.path()), expected);
    }
    EXPECT_TRUE(sameBytes(d88test::readFile(target + ".d88cut-0.tmp"), stale));
#ifndef _WIN32
    EXPECT_TRUE(sameBytes(d88test::readFile(victim), stale));
#endif
}

TEST(OutputFile, FailureLeavesTheOldFileAndNoTemporary) {
    d88test::TempDir dir;
    std::string reason;
    EXPECT_FALSE(d88::writeFileReplacing(dir.file("no such dir/PROG"), kData.data(), kData.size(), reason));
    EXPECT_EQ(reason.rfind("cannot create a temporary file beside it: ", 0), 0u) << reason;

    // A directory in the way: the rename fails and the temporary goes.
    fs::create_directory(dir.path() / "FMDRV");
    reason.clear();
    EXPECT_FALSE(d88::writeFileReplacing(dir.file("FMDRV"), kData.data(), kData.size(), reason));
    EXPECT_EQ(reason.rfind("cannot replace the file: ", 0), 0u) << reason;
    EXPECT_TRUE(fs::is_directory(dir.path() / "FMDRV"));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"FMDRV"});
}

#ifndef _WIN32
TEST(OutputFile, ReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
    struct Case {
        const char* what;
        int oldMode;  // -1: no file there before
        mode_t umask;
        int expected;
    };
    const Case cases[] = {
        {"600 kept", 0600, 022, 0600},
        {"664 kept though the umask takes bits from it", 0664, 077, 0664},
        {"444 kept, though not writable", 0444, 022, 0444},
        {"set-ID bits dropped", 06755, 022, 0755},
        {"new, umask 022", -1, 022, 0644},
        {"new, umask 077", -1, 077, 0600},
    };
    d88test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir.file("PROG");
        fs::remove(target);
        if (c.oldMode >= 0) {
            d88test::writeFile(target, Bytes(3, 1));
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        const mode_t previous = ::umask(c.umask);
        std::string reason;
        const bool written = d88::writeFileReplacing(target, kData.data(), kData.size(), reason);
        ::umask(previous);
        ASSERT_TRUE(written) << reason;
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(c.expected));
        EXPECT_TRUE(sameBytes(d88test::readFile(target), kData));
    }
}
#endif

}  // namespace
