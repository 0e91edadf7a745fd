#include "WebApi.h"

#include <emscripten/bind.h>

#include <utility>
#include <vector>

#include "BlankDisks.h"
#include "CutRun.h"
#include "DiskImageReader.h"
#include "FileCuts.h"
#include "FileSystemNames.h"
#include "ImageBytes.h"
#include "ImageReport.h"
#include "MapJson.h"
#include "MapModel.h"
#include "MemorySource.h"
#include "ReportOutline.h"

namespace d88web {
namespace {

using emscripten::val;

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

}  // namespace

val blankFormats() {
    val names = val::array();
    for (const d88::BlankFormat& format : d88::blankFormats()) names.call<void>("push", std::string(format.name));
    return names;
}

val readImage(const val& bytes, const std::string& name) {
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

    // The outline has no hashes: the report's module (ReportApi.h) computes
    // them, with the whole report, once the page shows the image.
    result.set("outline", outlineJson(std::move(report)));
    return result;
}

}  // namespace d88web

EMSCRIPTEN_BINDINGS(d88cut) {
    emscripten::function("maxImageSize", &d88web::maxImageSize);
    emscripten::function("fileSystemNames", &d88web::fileSystemNames);
    emscripten::function("blankFormats", &d88web::blankFormats);
    emscripten::function("readImage", &d88web::readImage);
}
