/*
 * Reads the sector runs behind the built-in cuts and records, for each, its bytes, the sectors
 * used and how far it got.
 */
#include "CutRun.h"

#include <algorithm>

namespace d88 {

CutResult readCut(DiskImageReader& reader, const Cut& cut) {
    CutResult result{};
    result.path = cut.name;
    result.length = cut.length;
    result.cut = cut;
    result.reason = StopReason::None;
    const RunRequest request = cut.run();
    // Zero from the start: a run copies whole chunks only, so every byte past
    // those read stays zero and nothing of a short sector reaches a file.
    result.bytes.resize(static_cast<std::size_t>(request.length));
    // The extra one leaves room for a final sector used in part.
    result.sectors.reserve(static_cast<std::size_t>(request.length / nominalLength(request.start.n) + 1));
    const RunResult read = reader.readRun(request, result.bytes, [&](const SectorAddress& at, const SectorEntry& entry) {
        result.sectors.push_back({at, entry.index, entry.dataOffset});
    });
    // Skipped bytes don't count, and a run that stops inside the skip gives 0 rather than a
    // negative number.
    result.bytesRead = std::max(read.done - cut.skip, 0);
    // The request was skip + length long, so exactly cut.length bytes remain.
    result.bytes.erase(result.bytes.begin(), result.bytes.begin() + cut.skip);
    if (read.reason == StopReason::None) {
        result.status = CutStatus::Whole;
        return result;
    }
    result.status = read.done > 0 ? CutStatus::Short : CutStatus::NotWritten;
    result.reason = read.reason;
    result.firstUnread = read.stop;
    result.chunk = read.chunk;
    result.stopped = read.stopped;
    return result;
}

std::vector<CutResult> runCuts(DiskImageReader& reader, int disk) {
    std::vector<CutResult> results;
    results.reserve(kCuts.size());
    reader.selectDisk(disk);
    for (const Cut& cut : kCuts) {
        results.push_back(readCut(reader, cut));
        // Other stop reasons concern one cut, so the loop goes on past them; the failing result is
        // already in the list.
        if (results.back().reason == StopReason::ReadError) break;
    }
    return results;
}

bool anyCutRead(const std::vector<CutResult>& cuts) {
    return std::any_of(cuts.begin(), cuts.end(), [](const CutResult& c) { return c.status != CutStatus::NotWritten; });
}

}  // namespace d88
