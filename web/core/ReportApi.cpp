#include "ReportApi.h"

#include <emscripten/bind.h>

#include <cstdio>
#include <cstdlib>
#include <sys/types.h>
#include <vector>

#include "DiskImageReader.h"
#include "FileSystemNames.h"
#include "ImageBytes.h"
#include "ImageReport.h"
#include "JsonReport.h"
#include "MemorySource.h"
#include "ReportHashes.h"
#include "ReportOutline.h"

namespace d88web {
namespace {

using emscripten::val;

// A report past this size is left out of what the page gets: the page would
// have to hold it, and the zip to compress it, for a file nobody reads in a
// browser. 64 standard disks make about 37 MiB; a single one about 0.6 MiB.
constexpr std::size_t kReportLimit = std::size_t{16} * 1024 * 1024;

// The JSON document as it is written, kept while it stays within the limit
// and only counted past it, so that a report of any size costs no more than
// the limit in memory.
struct BoundedText {
    std::size_t size = 0;
    std::vector<unsigned char> bytes;  // empty once size passed kReportLimit
};

ssize_t writeBounded(void* cookie, const char* data, std::size_t size) {
    auto& text = *static_cast<BoundedText*>(cookie);
    text.size += size;
    if (text.size <= kReportLimit) {
        text.bytes.insert(text.bytes.end(), data, data + size);
    } else if (!text.bytes.empty()) {
        std::vector<unsigned char>().swap(text.bytes);
    }
    return static_cast<ssize_t>(size);
}

BoundedText renderBoundedJson(const d88::ImageReport& report) {
    BoundedText text;
    cookie_io_functions_t io{};
    io.write = writeBounded;
    std::FILE* out = fopencookie(&text, "w", io);
    // Only a failed allocation stops it; the worker answers the abort with
    // the error state, as it does any other.
    if (out == nullptr) std::abort();
    {
        d88::JsonStream json(out);
        json.add(report);
        json.finish();
    }
    std::fclose(out);
    return text;
}

}  // namespace

std::size_t reportLimit() { return kReportLimit; }

val writeReport(const val& bytes, const std::string& name) {
    val result = val::object();
    result.set("outline", val::null());
    result.set("report", val::null());
    result.set("reportSize", 0);
    if (refusal(bytes)) return result;
    const std::vector<unsigned char> image = emscripten::convertJSArrayToNumberVector<unsigned char>(bytes);
    d88::MemorySource source(image.data(), image.size());
    d88::ImageReport report;
    {
        d88::DiskImageReader reader(source);
        if (reader.diskCount() == 0) return result;
        report = d88::reportImage(reader, name);
    }
    if (report.status != d88::ImageStatus::Ok) return result;
    {
        d88::DiskImageReader reader(source);
        d88::addHashes(report, reader, source, false);
    }
    dropBytes(report);
    result.set("outline", outlineJson(report));
    const BoundedText json = renderBoundedJson(report);
    result.set("reportSize", static_cast<double>(json.size));
    if (json.size <= kReportLimit) result.set("report", bytesOf(json.bytes.data(), json.bytes.size()));
    return result;
}

}  // namespace d88web

EMSCRIPTEN_BINDINGS(d88cut_report) {
    emscripten::function("reportLimit", &d88web::reportLimit);
    emscripten::function("fileSystemNames", &d88web::fileSystemNames);
    emscripten::function("writeReport", &d88web::writeReport);
}
