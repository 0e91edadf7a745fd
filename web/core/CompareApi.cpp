#include "CompareApi.h"

#include <emscripten/bind.h>

#include <optional>
#include <vector>

#include "DiffJson.h"
#include "DiffMapJson.h"
#include "DiffReport.h"
#include "DiskImageReader.h"
#include "ImageBytes.h"
#include "ImageReport.h"
#include "MemorySource.h"

namespace d88web {

using emscripten::val;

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

}  // namespace d88web

EMSCRIPTEN_BINDINGS(d88cut_compare) {
    emscripten::function("maxImageSize", &d88web::maxImageSize);
    emscripten::function("compareImages", &d88web::compareImages);
}
