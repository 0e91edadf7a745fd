// Runs d88cut's whole work on an arbitrary image in memory, into files kept in
// memory, and checks that it ends well and that it wrote exactly the cuts the
// reader can read, in order, each at its full length, holding the image's
// bytes of the sectors its run used on the first disk, zero past them; and
// that each cut's decision (status, bytes read, the sectors used, why and
// where it stopped) is the one the reader's lookups along its run make.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CutCommand.h"
#include "CutRun.h"
#include "Cuts.h"
#include "DiskImageReader.h"
#include "FuzzCheck.h"
#include "MemorySource.h"
#include "OutputSink.h"

namespace {

bool sameAddress(const d88::SectorAddress& a, const d88::SectorAddress& b) {
    return a.track == b.track && a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n;
}

// Why a run that found found at its step cannot take want bytes there, or
// None when it can.
d88::StopReason expectedStop(const d88::SectorLookup& found, int want) {
    switch (found.status) {
        case d88::Lookup::TrackAbsent: return d88::StopReason::TrackAbsent;
        case d88::Lookup::NotFound: return d88::StopReason::SectorNotFound;
        case d88::Lookup::ReadError: return d88::StopReason::ReadError;
        case d88::Lookup::Found:
        case d88::Lookup::CutShort: break;
    }
    if (found.sector.available >= want) return d88::StopReason::None;
    return found.sector.dataSize < want ? d88::StopReason::SectorShort : d88::StopReason::DataCutOff;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The announcements of millions of runs are of no use.
#ifdef _WIN32
    const char* nowhere = "NUL";
#else
    const char* nowhere = "/dev/null";
#endif
    if (std::freopen(nowhere, "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    d88::MemorySource source(data, size);
    d88::DiskImageReader reader(source);
    d88::MemorySink sink;
    D88_CHECK(d88::cutImage(reader, "input", sink) == 0);

    // What each cut should be, from a reader of its own over the same bytes.
    d88::DiskImageReader fresh(source);
    D88_CHECK(fresh.selectDisk(0) == (fresh.diskCount() > 0));
    // The first disk's part of the file: up to the next disk, if any.
    const std::int64_t firstDiskEnd = d88fuzz::diskStarts(data, size).boundary(1, size);
    const std::vector<d88::MemorySink::File>& files = sink.files();
    std::size_t next = 0;
    const auto noFile = [&](const d88::Cut& cut) {
        return std::none_of(files.begin(), files.end(), [&](const d88::MemorySink::File& f) { return f.name == cut.name; });
    };
    // A cut whose first sector cannot give its chunk gets no file. The cut
    // decision is looked at for the first such cut only: every other comes
    // out of the same steps, and costs as much as a whole cut to make.
    bool decidedUnwritten = false;
    for (const d88::Cut& cut : d88::kCuts) {
        const d88::RunRequest request = cut.run();
        const int chunk = d88::nominalLength(request.start.n);
        if (decidedUnwritten &&
            expectedStop(fresh.findSector(request.start), std::min(chunk, request.length)) != d88::StopReason::None) {
            D88_CHECK(noFile(cut));
            continue;
        }
        const d88::CutResult result = d88::readCut(fresh, cut);
        D88_CHECK(result.reason != d88::StopReason::ReadError);
        D88_CHECK((result.reason == d88::StopReason::None) == (result.status == d88::CutStatus::Whole));

        // The run used its sectors one after another as nextSector steps
        // through the cut's layout, each inside the first disk's part of the
        // file, and stopped, if it did, at the step after them, for the
        // reason a lookup there gives.
        d88::SectorAddress step = request.start;
        int done = 0;
        for (const d88::UsedSector& used : result.sectors) {
            const int want = std::min(chunk, request.length - done);
            D88_CHECK(sameAddress(used.address, step));
            D88_CHECK(used.index >= 0);
            D88_CHECK(used.dataOffset >= 16 + 16 * static_cast<std::int64_t>(used.index));
            D88_CHECK(used.dataOffset + want <= firstDiskEnd);
            // Its bytes past the skip are the file's.
            const int from = std::max(done, cut.skip);
            if (from < done + want) {
                D88_CHECK(std::memcmp(result.bytes.data() + (from - cut.skip), data + used.dataOffset + (from - done),
                                      static_cast<std::size_t>(done + want - from)) == 0);
            }
            done += want;
            step = d88::nextSector(step, request.layout);
        }
        D88_CHECK(result.bytesRead == std::max(done - cut.skip, 0));
        D88_CHECK(result.status == (done == request.length ? d88::CutStatus::Whole
                                    : done > 0              ? d88::CutStatus::Short
                                                            : d88::CutStatus::NotWritten));
        if (result.status != d88::CutStatus::Whole) {
            const int want = std::min(chunk, request.length - done);
            const d88::SectorLookup found = fresh.findSector(step);
            D88_CHECK(sameAddress(result.firstUnread, step));
            D88_CHECK(result.chunk == want);
            D88_CHECK(result.reason == expectedStop(found, want));
            if (found.status == d88::Lookup::Found || found.status == d88::Lookup::CutShort) {
                D88_CHECK(result.stopped.dataOffset == found.sector.dataOffset &&
                          result.stopped.dataSize == found.sector.dataSize &&
                          result.stopped.available == found.sector.available);
            }
        }

        if (result.status == d88::CutStatus::NotWritten) {
            D88_CHECK(noFile(cut));
            decidedUnwritten = true;
            continue;
        }
        D88_CHECK(next < files.size() && files[next].name == cut.name);
        const std::vector<unsigned char>& bytes = files[next++].bytes;
        D88_CHECK(bytes.size() == static_cast<std::size_t>(cut.length));
        D88_CHECK(bytes == result.bytes);
        D88_CHECK(result.status == d88::CutStatus::Whole ? result.bytesRead == cut.length
                                                          : result.bytesRead < cut.length);
        D88_CHECK(std::all_of(bytes.begin() + result.bytesRead, bytes.end(), [](unsigned char b) { return b == 0; }));
    }
    // Nothing but the cuts that could be read.
    D88_CHECK(next == files.size());
    return 0;
}
