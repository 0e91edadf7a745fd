/*
 * Makes a blank disk, puts files on disk 0 of an image, removes one there or converts that disk,
 * each from bytes JavaScript passes in to new bytes handed back. The two changes share a path:
 * openImage copies the image and selects the disk, an EditDisk over that copy takes the change,
 * and answer returns the whole image or a refusal. Since the caller's array is never written and
 * no state outlives a call, a refused change costs nothing, and a further change must start from
 * the bytes last returned.
 */
#include "WriteApi.h"

#include <emscripten/bind.h>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "BlankDisks.h"
#include "ChangeWords.h"
#include "DiskTarget.h"
#include "EditDevice.h"
#include "Format.h"
#include "ImageBytes.h"
#include "ImageComposer.h"
#include "ImageEdit.h"
#include "InputName.h"
#include "LocalDate.h"
#include "MemorySource.h"
#include "PutFiles.h"
#include "RemoveFiles.h"

namespace d88web {
namespace {

using emscripten::val;

// The page refuses what d88put, d88rm and d88conv do only with --force: a
// replaced file, a write-protected disk, a read-only file deleted.
constexpr bool kForce = false;

// The one writing, as the words of a format it does not write name it.
constexpr const char* kWriter = "this page";

// The kind is a fixed word the page can branch on, while why is the sentence to show.
val refusalOf(const d88::Refusal& refusal) {
    val result = val::object();
    result.set("file", refusal.file);
    result.set("why", refusal.why);
    result.set("kind", std::string(refusal.kind));
    return result;
}

// Exactly one of the two fields is non-null whenever bytes are given. A refusal wins over bytes,
// so callers may pass the edited image along with the outcome, and a half-made change never gets
// out.
val answer(const std::vector<unsigned char>* bytes, const std::optional<d88::Refusal>& refusal) {
    val result = val::object();
    result.set("bytes", bytes != nullptr && !refusal ? bytesOf(bytes->data(), bytes->size()) : val::null());
    result.set("refusal", refusal ? refusalOf(*refusal) : val::null());
    return result;
}

// Copies the array into the module's memory, so later changes to it in JavaScript have no effect
// here.
std::vector<unsigned char> bytesFrom(const val& array) {
    return emscripten::convertJSArrayToNumberVector<unsigned char>(array);
}

// The date of a file from the local time's fields the page gives.
d88fs::Date dateFrom(const val& date) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0: March 2024 arrives as 2024 and 3 and is
    // stored as 124 and 2.
    parts.tm_year = date["year"].as<int>() - 1900;
    parts.tm_mon = date["month"].as<int>() - 1;
    parts.tm_mday = date["day"].as<int>();
    parts.tm_hour = date["hour"].as<int>();
    parts.tm_min = date["minute"].as<int>();
    parts.tm_sec = date["second"].as<int>();
    return d88::localDate(parts);
}

// An image opened for a change of disk 0, or why not.
struct Opened {
    // Held by pointer, so the edit stays at one address when Opened is moved.
    std::unique_ptr<d88edit::ImageEdit> edit;
    d88::ChangeTarget target;
    std::optional<d88::Refusal> refusal;
};

// Callers must test refusal before touching the edit; it is set when disk 0 cannot be taken as the
// target.
Opened openImage(const val& image, const std::string& imageName) {
    Opened opened{std::make_unique<d88edit::ImageEdit>(bytesFrom(image)), {kWriter, imageName, 0, kForce}, {}};
    opened.refusal = d88::selectTargetDisk(opened.edit->reader(), opened.target);
    return opened;
}

}  // namespace

// With no image involved yet, the refusals carry the requested format's name in the file field.
val newDisk(const std::string& name) {
    const d88::BlankFormat* format = d88::findBlankFormat(name);
    if (format == nullptr) {
        return answer(nullptr, d88::Refusal{name, "unknown format; the formats are " + d88::blankFormatNames(),
                                            "format"});
    }
    d88::ComposeBytes image;
    if (d88::composeImage({d88::blankDisk(*format, {})}, image) != d88::ComposeStatus::Made) {
        return answer(nullptr, d88::Refusal{name, "the disk does not fit the D88 layout", "format"});
    }
    return answer(&image, std::nullopt);
}

// Suggests a type for each name, in the order given, before anything is put. An image without a
// recognised file system answers a null fileSystem and no types.
val putDefaults(const val& image, const val& names) {
    const std::vector<unsigned char> bytes = bytesFrom(image);
    d88::MemorySource source(bytes.data(), bytes.size());
    d88::DiskImageReader reader(source);
    val result = val::object();
    val types = val::array();
    result.set("fileSystem", val::null());
    // The result and this handle refer to the same JavaScript array, so types pushed later appear
    // in the result, and the early returns leave it empty.
    result.set("types", types);
    if (!reader.selectDisk(0)) return result;
    const d88fs::Detection found = d88fs::detect(reader);
    if (found.format == nullptr) return result;
    const std::string code = d88fs::formatCode(found.format);
    result.set("fileSystem", code);
    // Files on fat12 get no type suggestions, so the list stays empty however many names came.
    if (code == "fat12") return result;
    const auto count = names["length"].as<unsigned>();
    for (unsigned i = 0; i < count; ++i) {
        d88fs::NameBytes name;
        const bool named = d88fs::inputName(names[i].as<std::string>(), found.format->names, name);
        // A name the format cannot hold still gets an entry, "bin", which keeps types[i] matched
        // to names[i].
        types.call<void>("push", std::string(named ? d88::defaultTypeName(name) : "bin"));
    }
    return result;
}

// Every input is checked before the disk is touched, so one bad type or address refuses the whole
// batch.
val putFiles(const val& image, const std::string& imageName, const val& files) {
    Opened opened = openImage(image, imageName);
    if (opened.refusal) return answer(nullptr, opened.refusal);
    const auto count = files["length"].as<unsigned>();
    std::vector<d88::PutInput> inputs;
    // Sized once and never grown: the inputs keep c_str() pointers into these strings, which a
    // reallocation could leave dangling.
    std::vector<std::string> types(count);
    for (unsigned i = 0; i < count; ++i) {
        const val file = files[i];
        d88::PutInput input;
        input.file = file["name"].as<std::string>();
        input.name = input.file;
        input.date = dateFrom(file["date"]);
        if (!file["type"].isNull()) {
            types[i] = file["type"].as<std::string>();
            if (!d88::isTypeName(types[i])) {
                return answer(nullptr, d88::Refusal{input.file, "the type \"" + types[i] + "\" is none of bas, asc, bin",
                                                    "type"});
            }
            input.type = types[i].c_str();
        }
        // A null field leaves the address unset, which differs from an address of 0. The text
        // "0x8000" is stored as 32768.
        for (const char* field : {"load", "exec"}) {
            if (file[field].isNull()) continue;
            const std::string text = file[field].as<std::string>();
            unsigned address = 0;
            if (!d88::parseAddress(text.c_str(), address)) {
                return answer(nullptr, d88::Refusal{input.file, "the address \"" + text +
                                                                    "\" is not 0x and hex digits or decimal digits, "
                                                                    "at most 0xFFFF",
                                                    "address"});
            }
            (std::string(field) == "load" ? input.load : input.exec) = address;
        }
        // Shared ownership lets the callback be copied and keeps the bytes alive after this loop
        // pass ends.
        auto bytes = std::make_shared<std::vector<unsigned char>>(bytesFrom(file["bytes"]));
        // The swap hands the bytes over without a copy, so only the first read gets them.
        input.read = [bytes](d88fs::Bytes& data, std::string&) {
            data.swap(*bytes);
            return true;
        };
        inputs.push_back(std::move(input));
    }
    d88edit::EditDisk disk(*opened.edit, 0);
    const std::optional<d88::Refusal> refused = d88::putFilesInto(disk, opened.target, {}, inputs);
    return answer(&opened.edit->bytes(), refused);
}

// The path goes in as a list of one, through the same target and refusal handling as a put.
val removeFile(const val& image, const std::string& imageName, const std::string& path) {
    Opened opened = openImage(image, imageName);
    if (opened.refusal) return answer(nullptr, opened.refusal);
    d88edit::EditDisk disk(*opened.edit, 0);
    const std::optional<d88::Refusal> refused = d88::removeFilesAt(disk, opened.target, {path});
    return answer(&opened.edit->bytes(), refused);
}

// Only reads the image, so it needs no edit or target. Any kind other than "hfe" gives the raw
// form.
val convertDisk(const val& image, const std::string& imageName, const std::string& kind) {
    const std::vector<unsigned char> bytes = bytesFrom(image);
    d88::MemorySource source(bytes.data(), bytes.size());
    d88::DiskImageReader reader(source);
    // Tested before the disk is selected, so that a failed read is not reported as a missing disk.
    if (reader.error()) return answer(nullptr, d88::Refusal{imageName, "cannot read: " + reader.error().message(), "cannot_read"});
    if (!reader.selectDisk(0)) {
        return answer(nullptr, d88::Refusal{imageName, "there is no disk 0: the image holds " +
                                                           std::to_string(reader.diskCount()),
                                            "no_disk"});
    }
    std::vector<unsigned char> out;
    // Both converters fill out and return nothing on success, or return the reason as text.
    const std::optional<std::string> why =
        kind == "hfe" ? d88::hfeDiskBytes(reader, 0, out) : d88::rawDiskBytes(reader, 0, out);
    if (why) return answer(nullptr, d88::Refusal{imageName, *why, "convert"});
    return answer(&out, std::nullopt);
}

}  // namespace d88web

EMSCRIPTEN_BINDINGS(d88cut_write) {
    emscripten::function("newDisk", &d88web::newDisk);
    emscripten::function("putDefaults", &d88web::putDefaults);
    emscripten::function("putFiles", &d88web::putFiles);
    emscripten::function("removeFile", &d88web::removeFile);
    emscripten::function("convertDisk", &d88web::convertDisk);
}
