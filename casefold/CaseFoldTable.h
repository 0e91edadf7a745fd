// The simple case foldings as runs, made at build time from Unicode's data
// (MakeCaseFoldTable.cmake writes CaseFoldTable.cpp in the build tree).
#pragma once

#include <cstddef>
#include <cstdint>

namespace d88 {

// The code points first, first + step, ... up to last fold to themselves
// plus delta; those between them are in no run. Runs are disjoint and in
// ascending order.
struct FoldRun {
    std::uint32_t first;
    std::uint32_t last;
    std::int32_t delta;
    std::uint32_t step;
};

extern const FoldRun kFoldRuns[];
extern const std::size_t kFoldRunCount;

}  // namespace d88
