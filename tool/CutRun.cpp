/*
 * Reads a cut's run of sectors into a buffer and grades it by how many bytes came back.
 * prepareForCutting sets the disk and sector range on the reader, and readCut then reads with it.
 */
#include "CutRun.h"

#include <cstring>

namespace d88 {

void prepareForCutting(DiskImageReader& reader) {
    reader.selectDisk(0);
    reader.setSectorRange(kStandardTrack.firstSector, kStandardTrack.lastSector);
}

CutOutcome readCut(DiskImageReader& reader, const Cut& cut, unsigned char* buffer) {
    CutOutcome outcome{CutStatus::NotWritten, cut.skip + cut.length, 0, 0, {}, {}, {}};
    const RunResult run = reader.readRun(
        SectorAddress{cut.track, cut.cylinder, cut.head, cut.sector, cut.sizeCode}, buffer, outcome.wanted,
        [&](const SectorAddress& at, const SectorEntry& entry) { outcome.sectors.push_back({at, entry.dataOffset}); });
    outcome.got = run.done;
    // Skipped bytes are not the file's: with a skip of 16, 256 bytes read count as 240, and 10
    // count as 0.
    outcome.bytesRead = run.done > cut.skip ? run.done - cut.skip : 0;
    // Bytes an earlier cut left in the buffer must never reach a file.
    std::memset(buffer + run.done, 0, static_cast<std::size_t>(outcome.wanted - run.done));
    if (run.done == outcome.wanted) {
        outcome.status = CutStatus::Whole;
        return outcome;
    }
    outcome.status = run.done > 0 ? CutStatus::Short : CutStatus::NotWritten;
    outcome.firstUnread = run.stop;
    outcome.why = run.lookup;
    return outcome;
}

}  // namespace d88
