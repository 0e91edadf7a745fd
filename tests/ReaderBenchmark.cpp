// The reader's speed: every cut's readRun on the sample image from its file
// and from memory, against one plain sequential read of the same file through
// the same file source; and d88cut's whole work on the crafted image whose
// headers say 2 then 1 sectors forever, which no walk may follow to its end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "CutCommand.h"
#include "Cuts.h"
#include "DiskImageReader.h"
#include "FileSource.h"
#include "ImageBuilder.h"
#include "MemorySource.h"
#include "OutputSink.h"
#include "TempDir.h"

namespace {

d88test::TempDir& scratch() {
    static d88test::TempDir dir;
    return dir;
}

const d88test::Bytes& sampleBytes() {
    static const d88test::Bytes bytes = d88test::buildImage({d88test::standardDisk()});
    return bytes;
}

const std::string& sampleImage() {
    static const std::string path = [] {
        const std::string p = scratch().file("sample.d88");
        d88test::writeFile(p, sampleBytes());
        return p;
    }();
    return path;
}

unsigned char buffer[d88::longestCut()];

// Every cut's run on the first disk, as d88cut reads them; the bytes read in all.
int readEveryCut(d88::DiskImageReader& reader) {
    reader.selectDisk(0);
    int total = 0;
    for (const d88::Cut& cut : d88::kCuts) total += reader.readRun(cut.run(), buffer).done;
    return total;
}

void CutReadsFromFile(benchmark::State& state) {
    const std::string& path = sampleImage();
    for (auto _ : state) {
        std::error_code error;
        const std::unique_ptr<d88::FileSource> file = d88::openImageFile(path.c_str(), error);
        if (!file) {
            state.SkipWithError("cannot open the sample image");
            break;
        }
        d88::DiskImageReader reader(*file);
        const int total = readEveryCut(reader);
        benchmark::DoNotOptimize(total);
        if (total == 0) state.SkipWithError("the cuts read nothing");
    }
}
BENCHMARK(CutReadsFromFile);

void CutReadsFromMemory(benchmark::State& state) {
    const d88test::Bytes& bytes = sampleBytes();
    d88::MemorySource source(bytes.data(), bytes.size());
    for (auto _ : state) {
        d88::DiskImageReader reader(source);
        const int total = readEveryCut(reader);
        benchmark::DoNotOptimize(total);
        if (total == 0) state.SkipWithError("the cuts read nothing");
    }
}
BENCHMARK(CutReadsFromMemory);

void SequentialRead(benchmark::State& state) {
    const std::string& path = sampleImage();
    for (auto _ : state) {
        std::error_code error;
        const std::unique_ptr<d88::FileSource> file = d88::openImageFile(path.c_str(), error);
        if (!file) {
            state.SkipWithError("cannot open the sample image");
            break;
        }
        std::int64_t offset = 0;
        while (offset < file->size()) {
            const std::int64_t step = file->size() - offset < 4096 ? file->size() - offset : 4096;
            if (file->read(offset, {buffer, static_cast<std::size_t>(step)})) {
                state.SkipWithError("read failed");
                break;
            }
            offset += step;
        }
        benchmark::DoNotOptimize(offset);
    }
}
BENCHMARK(SequentialRead);

void put16(unsigned char* at, unsigned value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void put32(unsigned char* at, std::uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

// One disk of the given size in MiB whose every track entry points at the
// same chain of sector headers: the first says 2 sectors, every further one
// 1, so that the count rule alone never ends a walk. The chain is of empty
// sectors of no ID any cut asks for, and ends with every standard sector the
// cuts read: a walk that ran to the end of the file would find them all.
// Written once, in steps, into the scratch directory.
std::string endlessImage(int mebibytes) {
    const std::string path = scratch().file("endless-" + std::to_string(mebibytes) + ".d88");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot create " + path);
    const std::int64_t size = static_cast<std::int64_t>(mebibytes) << 20;
    unsigned char header[d88::kImageHeaderSize] = {};
    put32(header + d88::kDiskSizeOffset, static_cast<std::uint32_t>(size));
    for (std::size_t t = 0; t < d88::kTrackCount; ++t) {
        put32(header + d88::kTrackTableOffset + 4 * t, static_cast<std::uint32_t>(d88::kImageHeaderSize));
    }
    std::fwrite(header, 1, sizeof header, out);

    constexpr int kTracks = 80, kSectors = 16, kData = 256;
    const std::int64_t tail = static_cast<std::int64_t>(kTracks) * kSectors * (16 + kData);
    std::int64_t emptySectors = (size - static_cast<std::int64_t>(sizeof header) - tail) / 16;
    std::vector<unsigned char> chunk;
    bool first = true;
    while (emptySectors > 0) {
        const std::int64_t now = emptySectors < 65536 ? emptySectors : 65536;
        chunk.assign(static_cast<std::size_t>(now) * 16, 0);
        for (std::int64_t i = 0; i < now; ++i) {
            unsigned char* h = chunk.data() + 16 * i;
            h[d88::kCylinderOffset] = 0xFF;
            put16(h + d88::kSectorCountOffset, first ? 2 : 1);
            first = false;
        }
        std::fwrite(chunk.data(), 1, chunk.size(), out);
        emptySectors -= now;
    }
    for (int t = 0; t < kTracks; ++t) {
        for (int r = 1; r <= kSectors; ++r) {
            unsigned char h[16] = {};
            h[d88::kCylinderOffset] = static_cast<unsigned char>(t / 2);
            h[d88::kHeadOffset] = static_cast<unsigned char>(t % 2);
            h[d88::kRecordOffset] = static_cast<unsigned char>(r);
            h[d88::kSizeCodeOffset] = 1;
            put16(h + d88::kSectorCountOffset, 1);
            put16(h + d88::kDataSizeOffset, kData);
            std::fwrite(h, 1, sizeof h, out);
            const d88test::Bytes data = d88test::sectorPattern(t, r, kData);
            std::fwrite(data.data(), 1, data.size(), out);
        }
    }
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
    return path;
}

// d88cut's work on the image: open the file, cut every run into memory.
void EndlessTrackCut(benchmark::State& state) {
    const std::string path = endlessImage(static_cast<int>(state.range(0)));
    std::size_t files = 0;
    for (auto _ : state) {
        d88::MemorySink sink;
        std::error_code error;
        const std::unique_ptr<d88::FileSource> file = d88::openImageFile(path.c_str(), error);
        if (!file) {
            state.SkipWithError("cannot open the crafted image");
            break;
        }
        d88::DiskImageReader reader(*file);
        if (d88::cutImage(reader, path, sink) != 0) state.SkipWithError("d88cut failed");
        files = sink.files().size();
    }
    state.counters["files"] = static_cast<double>(files);
    std::remove(path.c_str());
}
BENCHMARK(EndlessTrackCut)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
