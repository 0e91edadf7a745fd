// The directory sink over deep trees (Linux, whose /proc/self/fd counts the
// descriptors open): every file lands where its name says, in whatever order
// the names come, while the directories it holds open stay few however deep
// the tree goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "ByteCompare.h"
#include "DirectorySink.h"
#include "ImageBuilder.h"
#include "OutputTree.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;

std::size_t openDescriptors() {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// The test's directory as the current one while it lives.
class InDirectory {
public:
    explicit InDirectory(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
    ~InDirectory() { fs::current_path(previous_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    fs::path previous_;
};

// The directory of depth levels on the chain below top: top/L1/L2/...
std::string chain(const std::string& top, int depth) {
    std::string path = top;
    for (int level = 1; level <= depth; ++level) path += "/L" + std::to_string(level);
    return path;
}

TEST(DirectorySink, DeepTreesLandWholeWithFewDirectoriesOpen) {
    // Two chains of 300 levels under A, the second branching off the first
    // at level 150, and a third chain under B. The files then come down the
    // first chain, jump back up to its top, go down the branch and end at
    // the very top: each jump up lands on a level whose handle has gone.
    constexpr int kDepth = 300;
    const std::string branch = chain("A", 150) + "/BRANCH";
    std::vector<std::string> directories;
    for (int level = 1; level <= kDepth; ++level) directories.push_back(chain("A", level));
    for (int level = 1; level <= kDepth; ++level) directories.push_back(chain(branch, level));
    for (int level = 1; level <= kDepth; ++level) directories.push_back(chain("B", level));
    std::vector<std::string> files;
    for (int level = kDepth; level >= 0; level -= 7) files.push_back(chain("A", level) + "/DOWN");
    files.push_back("A/L1/UP");
    for (int level = kDepth; level > 0; level -= 50) files.push_back(chain(branch, level) + "/BRANCHED");
    files.push_back(chain("A", 151) + "/SIDE");
    files.push_back(chain("B", kDepth) + "/LAST");
    files.push_back("TOP");

    d88test::TempDir dir;
    const InDirectory inside(dir.path());
    const std::size_t before = openDescriptors();
    std::size_t most = before;
    {
        d88::DirectorySink sink;
        std::string reason;
        for (const std::string& name : directories) {
            ASSERT_TRUE(sink.makeDirectory(name, reason)) << name << ": " << reason;
            most = std::max(most, openDescriptors());
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            const Bytes bytes(i + 1, static_cast<unsigned char>(i));
            ASSERT_TRUE(sink.write(files[i].c_str(), bytes.data(), bytes.size(), 0, reason)) << files[i] << ": " << reason;
            most = std::max(most, openDescriptors());
        }
        // Writing a file again goes through a temporary beside it.
        const Bytes again(3, 0xEE);
        ASSERT_TRUE(sink.write(files.front().c_str(), again.data(), again.size(), 0, reason)) << reason;
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile(files.front()), again));
    }
    // The nearest levels, the spaced ones, the one being opened.
    EXPECT_LE(most - before, d88::OutputTree::kNearest + d88::OutputTree::kSpaced + 1);
    EXPECT_EQ(openDescriptors(), before);

    std::size_t found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (!entry.is_directory()) ++found;
        EXPECT_FALSE(entry.is_symlink()) << entry.path();
        EXPECT_EQ(entry.path().filename().string().find(".d88cut-"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(found, files.size());
    for (std::size_t i = 1; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_TRUE(d88test::sameBytes(d88test::readFile(files[i]), Bytes(i + 1, static_cast<unsigned char>(i))));
    }
    for (const std::string& name : directories) EXPECT_TRUE(fs::is_directory(name)) << name;
}

TEST(DirectorySink, NamesOutsideTheCurrentDirectoryAreRefused) {
    d88test::TempDir dir;
    const InDirectory inside(dir.path());
    d88::DirectorySink sink;
    const Bytes bytes(4, 1);
    for (const char* name : {"", "/abs", "A//B", "A/./B", "A/../B", "..", "A/"}) {
        SCOPED_TRACE(name);
        std::string reason;
        EXPECT_FALSE(sink.write(name, bytes.data(), bytes.size(), 0, reason));
        EXPECT_EQ(reason, "not a name below the current directory");
        reason.clear();
        EXPECT_FALSE(sink.makeDirectory(name, reason));
        EXPECT_EQ(reason, "not a name below the current directory");
    }
    // Only A, made on the way before the name that failed.
    std::vector<std::string> made;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        made.push_back(fs::relative(entry.path(), dir.path()).string());
    }
    EXPECT_EQ(made, std::vector<std::string>{"A"});
}

}  // namespace
