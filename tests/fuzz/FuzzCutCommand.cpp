// Runs the whole cutting command on an arbitrary image in a scratch directory
// and checks that it ends well, leaves no temporary file, and that every file
// it writes has its cut's length and holds what the reader reads for that
// cut, zero past the bytes read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "CutCommand.h"
#include "Cuts.h"
#include "DiskImageReader.h"
#include "ExtractFile.h"
#include "FuzzScratch.h"

namespace {

namespace fs = std::filesystem;

void check(bool holds) {
    if (!holds) std::abort();
}

unsigned char expected[d88::kCutBufferSize];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The announcements of millions of runs are of no use.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string image = d88fuzz::writeInput(data, size);
    const fs::path out = d88fuzz::scratchDir() / "out";
    fs::create_directories(out);
    // libFuzzer reads its corpus by relative paths: come back when done.
    const fs::path home = fs::current_path();
    fs::current_path(out);

    char program[] = "d88cut";
    std::vector<char> path(image.begin(), image.end());
    path.push_back('\0');
    char* argv[] = {program, path.data(), nullptr};
    check(d88::runCutCommand(2, argv) == 0);

    d88::DiskImageReader reader;
    check(reader.open(image.c_str()));
    const bool selected = reader.selectDisk(0);
    std::size_t cuts = 0;
    d88::forEachCut([&](const d88::Cut& cut) {
        const int wanted = cut.skip + cut.length;
        const int got = selected ? reader.readRun(cut.track, cut.cylinder, cut.head, cut.sector,
                                                  cut.sizeCode, expected, wanted)
                                 : 0;
        const fs::path file = out / cut.name;
        check(fs::exists(file) == (got > 0));
        if (got == 0) return;
        ++cuts;
        std::memset(expected + got, 0, static_cast<std::size_t>(wanted - got));
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        check(bytes.size() == static_cast<std::size_t>(cut.length));
        check(std::memcmp(bytes.data(), expected + cut.skip, bytes.size()) == 0);
    });
    // Nothing but the cut files: no temporary file stays behind.
    check(static_cast<std::size_t>(std::distance(fs::directory_iterator(out), fs::directory_iterator())) == cuts);
    fs::current_path(home);
    fs::remove_all(out);
    return 0;
}
