// Runs d88cut's whole work on an arbitrary image in memory, into files kept in
// memory, and checks that it ends well and that it wrote exactly the cuts the
// reader can read, in order, each at its full length, holding the image's
// bytes of the sectors its run used on the first disk, zero past them.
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

unsigned char buffer[d88::kCutBufferSize];
unsigned char expected[d88::kCutBufferSize];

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
    static d88::DiskImageReader reader;  // reused, as one process reuses it across opens
    D88_CHECK(reader.open(source));
    d88::MemorySink sink;
    D88_CHECK(d88::cutImage(reader, "input", buffer, sink) == 0);

    // What each cut should be, from a reader of its own over the same bytes.
    static d88::DiskImageReader fresh;
    D88_CHECK(fresh.open(source));
    d88::prepareForCutting(fresh);
    // The first disk's part of the file: up to the next disk, if any.
    const std::vector<std::int64_t> starts = d88fuzz::diskStarts(data, size);
    const std::int64_t firstDiskEnd = starts.size() > 1 ? starts[1] : static_cast<std::int64_t>(size);
    const std::vector<d88::MemorySink::File>& files = sink.files();
    std::size_t next = 0;
    d88::forEachCut([&](const d88::Cut& cut) {
        const d88::CutOutcome outcome = d88::readCut(fresh, cut, expected);
        D88_CHECK(outcome.why.status != d88::Lookup::ReadError);
        if (outcome.status == d88::CutStatus::NotWritten) {
            D88_CHECK(std::none_of(files.begin(), files.end(), [&](const d88::MemorySink::File& f) {
                return f.name == cut.name;
            }));
            return;
        }
        D88_CHECK(next < files.size() && files[next].name == cut.name);
        const std::vector<unsigned char>& bytes = files[next++].bytes;
        D88_CHECK(bytes.size() == static_cast<std::size_t>(cut.length));
        D88_CHECK(std::memcmp(bytes.data(), expected + cut.skip, bytes.size()) == 0);
        D88_CHECK(outcome.status == d88::CutStatus::Whole ? outcome.bytesRead == cut.length
                                                           : outcome.bytesRead < cut.length);
        D88_CHECK(std::all_of(bytes.begin() + outcome.bytesRead, bytes.end(), [](unsigned char b) { return b == 0; }));

        // The run's bytes are the image's bytes of the sectors it used, each
        // inside the first disk's part of the file.
        const int chunk = d88::nominalLength(cut.sizeCode);
        int at = 0;
        for (const d88::UsedSector& used : outcome.sectors) {
            const int want = std::min(chunk, outcome.wanted - at);
            D88_CHECK(used.dataOffset >= 16);
            D88_CHECK(used.dataOffset + want <= firstDiskEnd);
            D88_CHECK(std::memcmp(expected + at, data + used.dataOffset, static_cast<std::size_t>(want)) == 0);
            at += want;
        }
        D88_CHECK(at == outcome.got);
    });
    // Nothing but the cuts that could be read.
    D88_CHECK(next == files.size());
    return 0;
}
