// Compares every cut's readRun on the sample image with one plain sequential
// read of the same file through the same window stream.
#include <benchmark/benchmark.h>

#include <string>

#include "Cuts.h"
#include "DiskImageReader.h"
#include "ExtractFile.h"
#include "ImageBuilder.h"
#include "ImageStream.h"
#include "TempDir.h"

namespace {

const std::string& sampleImage() {
    static d88test::TempDir dir;
    static const std::string path = [] {
        const std::string p = dir.file("sample.d88");
        d88test::writeFile(p, d88test::buildImage({d88test::standardDisk()}));
        return p;
    }();
    return path;
}

unsigned char buffer[d88::kCutBufferSize];

void CutReads(benchmark::State& state) {
    const std::string& path = sampleImage();
    d88::DiskImageReader reader;
    for (auto _ : state) {
        reader.open(path.c_str());
        reader.selectDisk(0);
        int total = 0;
        d88::forEachCut([&](const d88::Cut& cut) {
            total += reader.readRun(cut.track, cut.cylinder, cut.head, cut.sector, cut.sizeCode, buffer,
                                    cut.skip + cut.length);
        });
        benchmark::DoNotOptimize(total);
        if (total == 0) state.SkipWithError("the cuts read nothing");
    }
}
BENCHMARK(CutReads);

void SequentialRead(benchmark::State& state) {
    const std::string& path = sampleImage();
    d88::ImageStream stream;
    for (auto _ : state) {
        stream.open(path.c_str());
        std::size_t total = 0;
        while (stream.read(buffer, 4096)) total += 4096;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(SequentialRead);

}  // namespace

BENCHMARK_MAIN();
