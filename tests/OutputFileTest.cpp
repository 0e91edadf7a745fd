#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ByteCompare.h"
#include "ImageBuilder.h"
#include "OutputFile.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::sameBytes;

const Bytes kData = {'\r', '\n', 0x1A, 0, 0xFF, '\n'};

TEST(OutputFile, PassesOverTemporaryNamesThatAreTaken) {
    d88test::TempDir dir;
    const std::string target = dir.file("PROG");
    const Bytes stale(10, 0x77);
    d88test::writeFile(target + ".d88cut-0.tmp", stale);
    fs::create_directory(target + ".d88cut-1.tmp");
#ifndef _WIN32
    // A link planted under a temporary name is never written through.
    const std::string victim = dir.file("victim");
    d88test::writeFile(victim, stale);
    fs::create_symlink(victim, target + ".d88cut-2.tmp");
#endif
    std::string reason;
    ASSERT_TRUE(d88::writeFileReplacing(target, kData.data(), kData.size(), reason)) << reason;
    EXPECT_TRUE(sameBytes(d88test::readFile(target), kData));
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
    EXPECT_FALSE(fs::exists(dir.path() / "FMDRV.d88cut-0.tmp"));
}

}  // namespace
