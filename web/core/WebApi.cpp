#include "WebApi.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "CutRun.h"
#include "Cuts.h"
#include "DiskImageReader.h"
#include "DiskMap.h"
#include "ImageReport.h"
#include "JsonReport.h"
#include "MemorySource.h"
#include "OutputSink.h"

namespace {

// An image holds at most 64 disks; 2 MiB each is more than the largest
// common floppy format (1.3 MB), so a larger file is no D88 image worth
// copying into the module's memory.
constexpr std::size_t kMaxImageSize = std::size_t{64} * 2 * 1024 * 1024;

struct Results {
    std::vector<unsigned char> image;
    d88::ImageReport report;
    std::string json;
    std::string map;  // drawn when first asked for, after the page has shown the tables
    d88::MemorySink files;
};

std::unique_ptr<Results> results;
unsigned char cutBuffer[d88::kCutBufferSize];

bool anyCutWritten(const d88::ImageReport& report) {
    for (const d88::CutReport& cut : report.cuts) {
        if (cut.outcome.status != d88::CutStatus::NotWritten) return true;
    }
    return false;
}

// d88cut's cuts into memory: every cut that reads any byte, at its full
// length, zero past the bytes read. Bytes in memory have no read errors.
void cutAll(d88::DiskImageReader& reader, d88::MemorySink& sink) {
    d88::prepareForCutting(reader);
    d88::forEachCut([&](const d88::Cut& cut) {
        if (d88::readCut(reader, cut, cutBuffer).status == d88::CutStatus::NotWritten) return;
        std::string reason;
        sink.write(cut.name, cutBuffer + cut.skip, static_cast<std::size_t>(cut.length), reason);
    });
}

// The file at index, or null outside the files of the last run.
const d88::MemorySink::File* fileAt(int index) {
    if (!results || index < 0 || static_cast<std::size_t>(index) >= results->files.files().size()) return nullptr;
    return &results->files.files()[static_cast<std::size_t>(index)];
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE std::size_t d88_max_image_size() { return kMaxImageSize; }

EMSCRIPTEN_KEEPALIVE unsigned char* d88_input(std::size_t size) {
    results.reset();
    if (size > kMaxImageSize) return nullptr;
    results = std::make_unique<Results>();
    results->image.resize(size);
    // An empty image still needs an address the page can copy no bytes to.
    return size == 0 ? cutBuffer : results->image.data();
}

EMSCRIPTEN_KEEPALIVE int d88_run(const char* name) {
    if (!results) return D88_TOO_LARGE;
    if (results->image.empty()) return D88_EMPTY;

    d88::MemorySource source(results->image.data(), results->image.size());
    d88::DiskImageReader reader;
    reader.open(source);
    if (reader.diskCount() == 0) return D88_NO_DISK;

    results->report = d88::reportImage(reader, name, cutBuffer);
    results->json = d88::renderJson({results->report});
    if (!anyCutWritten(results->report)) return D88_NOTHING_TO_CUT;
    cutAll(reader, results->files);
    return D88_DONE;
}

EMSCRIPTEN_KEEPALIVE const char* d88_json() { return results ? results->json.c_str() : ""; }
EMSCRIPTEN_KEEPALIVE const char* d88_map() {
    if (!results) return "";
    if (results->map.empty()) results->map = d88::renderMap(results->report);
    return results->map.c_str();
}

EMSCRIPTEN_KEEPALIVE int d88_file_count() {
    return results ? static_cast<int>(results->files.files().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE const char* d88_file_name(int index) {
    const auto* file = fileAt(index);
    return file ? file->name.c_str() : "";
}

EMSCRIPTEN_KEEPALIVE const unsigned char* d88_file_data(int index) {
    const auto* file = fileAt(index);
    return file ? file->bytes.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE std::size_t d88_file_size(int index) {
    const auto* file = fileAt(index);
    return file ? file->bytes.size() : 0;
}
}
