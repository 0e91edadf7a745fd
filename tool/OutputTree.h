// The directories below the current one that d88cut's files go to, walked
// down by directory handles: each name is looked up in its parent's handle
// alone, never as a path from the current directory, so that reaching a
// directory costs one step for each name not reached already, however deep
// it lies. No step follows a link: a symbolic link, a junction or anything
// but a directory where a directory should be is refused.
//
// The handles of the current path are kept, a bounded number of them: the
// deepest kNearest, and below those every stride-th level from the top, the
// stride doubling whenever more than kSpaced of those would be kept. A level
// whose handle went is reopened from the nearest one kept, less than a
// stride above it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "OutputFile.h"

namespace d88 {

class OutputTree {
public:
    static constexpr std::size_t kNearest = 16;
    static constexpr std::size_t kSpaced = 16;

    OutputTree();
    ~OutputTree();
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;

    // Reaches the directory of name: its every name but the last, made as
    // needed, and the last too when whole. dir is then the directory the
    // last name is to be looked up in (whole: that directory itself), held
    // until the next call. Names of nothing, "." and ".." and absolute names
    // are refused, and so is a directory whose path from the current one is
    // longer than the system takes; reason says which directory failed and
    // why.
    bool reach(const std::string& name, bool whole, Directory& dir, std::string& reason);

    // Whether the first length bytes of name make a path longer than the
    // system's calls take: one the files written could not be reached by.
    static bool tooLong(const std::string& name, std::size_t length);

private:
    struct Level {
        std::string name;
        Directory handle;  // kNone once let go
    };

    bool kept(std::size_t level) const;
    void letGo(std::size_t level);
    void truncate(std::size_t depth);
    bool open(std::size_t depth, std::string& reason);
    bool step(const std::string& name, std::string& reason);
    void trim();
    Directory handleAt(std::size_t depth) const;
    std::string pathTo(std::size_t depth, const std::string& next) const;

    Directory root_;
    int rootError_ = 0;  // why the current directory could not be held, or 0
    std::vector<Level> path_;
    std::size_t stride_ = 1;
};

}  // namespace d88
