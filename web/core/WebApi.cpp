#include "WebApi.h"

#include <emscripten/bind.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/types.h>
#include <vector>

#include "CutRun.h"
#include "DiffJson.h"
#include "DiffMapJson.h"
#include "DiffReport.h"
#include "DiskImageReader.h"
#include "FileCuts.h"
#include "Format.h"
#include "ReportHashes.h"
#include "ImageReport.h"
#include "JsonReport.h"
#include "MapJson.h"
#include "MapModel.h"
#include "MemorySource.h"

namespace d88web {
namespace {

using emscripten::val;

// An image holds at most 64 disks; 2 MiB each is more than the largest
// common floppy format (1.3 MB), so a larger file is no D88 image worth
// copying into the module's memory.
constexpr std::size_t kMaxImageSize = std::size_t{64} * 2 * 1024 * 1024;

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

val bytesOf(const unsigned char* data, std::size_t size) {
    // A new Uint8Array over a view of the module's memory copies the bytes
    // out, so that the answer outlives the memory, which may grow or go.
    return val::global("Uint8Array").new_(emscripten::typed_memory_view(size, data));
}

// The image last read and its report, until takeReport() hashes and
// renders it.
struct Kept {
    std::vector<unsigned char> image;
    d88::ImageReport report;
};
std::optional<Kept> kept;

// The bytes of the cuts, which no rendering of the report shows.
void dropBytes(d88::ImageReport& report) {
    for (d88::CutResult& cut : report.cuts) std::vector<unsigned char>().swap(cut.bytes);
}

// What the page shows of the report: every field d88info writes, but no
// track's sector listing, no cut's list of sectors read and no file
// system's lists of sectors, which make up nearly all of a large report and
// none of the page's tables (the map model holds each sector's files). A
// file's chain of clusters stays: the pane of a picked file shows it.
void dropListings(d88::ImageReport& report) {
    for (d88::DiskReport& disk : report.disks) {
        for (d88::TrackReport& track : disk.tracks) std::vector<d88::SectorReport>().swap(track.sectors);
        if (!disk.fileSystem) continue;
        d88fs::Listing& listing = disk.fileSystem->listing;
        for (d88fs::Entry& entry : listing.entries) std::vector<d88fs::SectorRef>().swap(entry.sectors);
        for (d88fs::SystemArea& area : listing.areas) std::vector<d88fs::SectorRef>().swap(area.sectors);
        std::vector<d88fs::SectorRef>().swap(listing.freeSectors);
        std::vector<d88fs::SectorRef>().swap(listing.unownedSectors);
    }
    for (d88::CutResult& cut : report.cuts) std::vector<d88::UsedSector>().swap(cut.sectors);
}

val answer(const char* status) {
    val result = val::object();
    result.set("status", status);
    result.set("outline", val::null());
    result.set("maps", val::array());
    result.set("files", val::array());
    result.set("diskFiles", val::array());
    return result;
}

bool anyFile(const d88::ImageReport& report) {
    for (const d88::DiskReport& disk : report.disks) {
        if (disk.fileSystem && !disk.fileSystem->files.empty()) return true;
    }
    return false;
}

// A disk's file system as d88cut --files writes it: its files by path,
// each the bytes read from the image and the length d88cut writes, and the
// directories it makes. The zeros that fill a short file are not made:
// each file is read again, one at a time, and only its bytes read go out.
val fileSystemFiles(d88::DiskImageReader& reader, const d88::FileSystemCuts& fs) {
    val files = val::array();
    for (const d88::FileCut& file : fs.files) {
        const d88fs::Bytes bytes = d88::readFileBytes(reader, fs, file);
        val entry = val::object();
        entry.set("path", file.path);
        entry.set("bytes", bytesOf(bytes.data(), bytes.size()));
        entry.set("length", static_cast<double>(file.writtenLength()));
        files.call<void>("push", entry);
    }
    val directories = val::array();
    for (std::size_t i = 0; i < fs.listing.entries.size(); ++i) {
        if (fs.listing.entries[i].type == d88fs::FileType::Directory) directories.call<void>("push", fs.paths[i]);
    }
    val result = val::object();
    result.set("files", files);
    result.set("directories", directories);
    return result;
}

// Why an image is not even read: empty, or too large to copy in; else null.
const char* refusal(const val& bytes) {
    const auto size = bytes["length"].as<double>();
    if (size == 0) return "empty";
    return size > static_cast<double>(kMaxImageSize) ? "too_large" : nullptr;
}

}  // namespace

std::size_t maxImageSize() { return kMaxImageSize; }

std::size_t reportLimit() { return kReportLimit; }

val fileSystemNames() {
    val names = val::object();
    for (const d88fs::Format* format : d88fs::formats()) names.set(format->code, std::string(format->name));
    return names;
}

val readImage(const val& bytes, const std::string& name) {
    kept.reset();
    if (const char* why = refusal(bytes)) return answer(why);
    std::vector<unsigned char> image = emscripten::convertJSArrayToNumberVector<unsigned char>(bytes);

    d88::MemorySource source(image.data(), image.size());
    d88::DiskImageReader reader(source);
    if (reader.diskCount() == 0) return answer("no_disk");
    d88::ImageReport report = d88::reportImage(reader, name);
    if (report.status != d88::ImageStatus::Ok) return answer("cannot_read");
    const bool done = d88::anyCutRead(report.cuts) || anyFile(report);
    val result = answer(done ? "done" : "nothing_to_cut");
    val maps = val::array();
    for (std::size_t disk = 0; disk < report.disks.size(); ++disk) {
        const std::string json = d88::renderMapJson(report, static_cast<int>(disk));
        maps.call<void>("push", bytesOf(reinterpret_cast<const unsigned char*>(json.data()), json.size()));
    }
    result.set("maps", maps);

    val diskFiles = val::array();
    for (const d88::DiskReport& disk : report.disks) {
        diskFiles.call<void>("push", done && disk.fileSystem ? fileSystemFiles(reader, *disk.fileSystem) : val::null());
    }
    result.set("diskFiles", diskFiles);

    val files = val::array();
    for (const d88::CutResult& cut : report.cuts) {
        if (cut.status == d88::CutStatus::NotWritten) continue;
        val file = val::object();
        file.set("name", std::string(cut.cut.name));
        file.set("bytes", bytesOf(cut.bytes.data(), cut.bytes.size()));
        files.call<void>("push", file);
    }
    result.set("files", files);

    // The outline has no hashes yet: they are computed, with the whole
    // report, by takeReport(), once the page shows the image.
    d88::ImageReport outline = report;
    dropBytes(outline);
    dropListings(outline);
    result.set("outline", d88::renderJson({outline}));
    kept = Kept{std::move(image), std::move(report)};
    return result;
}

val compareImages(const val& bytesA, const std::string& nameA, const val& bytesB, const std::string& nameB) {
    val result = val::object();
    result.set("status", "done");
    result.set("side", val::null());
    result.set("report", val::null());
    result.set("maps", val::array());
    auto refuse = [&](const char* status, const char* side) {
        result.set("status", status);
        result.set("side", side);
        return result;
    };
    if (const char* why = refusal(bytesA)) return refuse(why, "a");
    if (const char* why = refusal(bytesB)) return refuse(why, "b");
    const auto imageA = emscripten::convertJSArrayToNumberVector<unsigned char>(bytesA);
    const auto imageB = emscripten::convertJSArrayToNumberVector<unsigned char>(bytesB);
    d88::MemorySource sourceA(imageA.data(), imageA.size()), sourceB(imageB.data(), imageB.size());
    d88::DiskImageReader a(sourceA), b(sourceB);
    if (a.diskCount() == 0) return refuse("no_disk", "a");
    if (b.diskCount() == 0) return refuse("no_disk", "b");
    const d88::DiffReport report = d88::compareImages(a, b, nameA, nameB);
    if (!report.ok()) return refuse("cannot_read", report.a.status != d88::ImageStatus::Ok ? "a" : "b");
    // The views compare each track's sectors again from the images.
    auto readAgainFailed = [&] { return refuse("cannot_read", a.error() ? "a" : "b"); };
    const std::optional<std::string> json = d88::renderDiffJson(report);
    if (!json) return readAgainFailed();
    val maps = val::array();
    for (std::size_t disk = 0; disk < report.disks.size(); ++disk) {
        const std::optional<std::string> map = d88::renderDiffMapJson(report, static_cast<int>(disk));
        if (!map) return readAgainFailed();
        maps.call<void>("push", bytesOf(reinterpret_cast<const unsigned char*>(map->data()), map->size()));
    }
    result.set("report", *json);
    result.set("maps", maps);
    return result;
}

val takeReport() {
    val result = val::object();
    result.set("outline", val::null());
    result.set("report", val::null());
    result.set("reportSize", 0);
    if (!kept) return result;
    d88::ImageReport& report = kept->report;
    {
        d88::MemorySource source(kept->image.data(), kept->image.size());
        d88::DiskImageReader reader(source);
        d88::addHashes(report, reader, source, false);
    }
    // The hashes are in; the report needs neither the image nor the cuts'
    // bytes now.
    std::vector<unsigned char>().swap(kept->image);
    dropBytes(report);
    d88::ImageReport outline = report;
    dropListings(outline);
    result.set("outline", d88::renderJson({outline}));
    const BoundedText json = renderBoundedJson(report);
    kept.reset();
    result.set("reportSize", static_cast<double>(json.size));
    if (json.size <= kReportLimit) result.set("report", bytesOf(json.bytes.data(), json.bytes.size()));
    return result;
}

}  // namespace d88web

EMSCRIPTEN_BINDINGS(d88cut) {
    emscripten::function("maxImageSize", &d88web::maxImageSize);
    emscripten::function("reportLimit", &d88web::reportLimit);
    emscripten::function("fileSystemNames", &d88web::fileSystemNames);
    emscripten::function("readImage", &d88web::readImage);
    emscripten::function("takeReport", &d88web::takeReport);
    emscripten::function("compareImages", &d88web::compareImages);
}
