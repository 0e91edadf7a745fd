#include "InfoCommand.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DatFile.h"
#include "ReportMatches.h"
#include "DiskMap.h"
#include "FileSource.h"
#include "Hashes.h"
#include "ReportHashes.h"
#include "ImageReport.h"
#include "JsonReport.h"
#include "MapOutput.h"
#include "Options.h"
#include "Printable.h"
#include "ProgramOutput.h"
#include "TextReport.h"

namespace d88 {
namespace {

const char* const kHelp =
    "Shows what D88 disk images hold and what d88cut would cut from them.\n"
    "Prints one line per disk, one per present track with its sector IDs, and for the\n"
    "first disk one line per cut: whole, short or not written; with the size, CRC32,\n"
    "MD5 and SHA-1 of the file, of each disk, of each cut written and of each file of\n"
    "a disk's file system. Writes no file unless --map or --files-map names one.\n"
    "  --json             one JSON document for all the images instead of the text\n"
    "  --map FILE         also write the first disk's map of one image to FILE, as SVG;\n"
    "                     with FILE -, write only the map, to standard output\n"
    "  --files-map FILE   also write the map of one image's file system to FILE, as\n"
    "                     SVG: its files, its own areas and its free sectors, from the\n"
    "                     first disk that holds one; FILE - as for --map\n"
    "  --disk N           the disk (numbered from 0) --files-map draws instead; --map\n"
    "                     always draws the first disk\n"
    "  --dat FILE         also say which entries of the DAT file (Logiqx XML or\n"
    "                     clrmamepro text; may be given more than once) each image and\n"
    "                     disk matches\n"
    "  --                 ends the options: every argument after it is an image\n"
    "  --help             this text\n"
    "  --version          the program's version\n";

struct Options {
    bool json = false;
    const char* map = nullptr;
    std::vector<const char*> dats;
    const char* filesMap = nullptr;
    int disk = -1;  // -1: the first disk with a file system
    std::vector<const char*> images;
    UnknownOption unknown;
};

// "-": a map goes to standard output, and nothing else does.
bool toStdout(const char* target) { return target != nullptr && std::strcmp(target, "-") == 0; }
bool mapToStdout(const Options& options) { return toStdout(options.map) || toStdout(options.filesMap); }

// Parses the arguments; false for a usage error.
bool parse(int argc, char** argv, Options& options) {
    const char* disk = nullptr;
    const std::vector<Option> table = {
        {"--json", &options.json}, {"--map", &options.map}, {"--files-map", &options.filesMap},
        {"--disk", &disk},         {"--dat", &options.dats},
    };
    if (!parseOptions(argc, argv, table, Operands::Anywhere, options.images, options.unknown) ||
        (disk != nullptr && !parseDisk(disk, options.disk))) {
        return false;
    }
    // A map on standard output leaves no room there for the JSON or the
    // other map.
    const bool anyMap = options.map != nullptr || options.filesMap != nullptr;
    const bool mapsAlone = !anyMap || (options.images.size() == 1 && !(options.json && mapToStdout(options)) &&
                                       !(toStdout(options.map) && toStdout(options.filesMap)));
    return !options.images.empty() && mapsAlone && (options.disk < 0 || options.filesMap != nullptr);
}

void reportFailure(const ImageReport& image) {
    std::fprintf(stderr, "d88info: %s: %s: %s\n", printable(image.name).c_str(),
                 image.status == ImageStatus::CannotOpen ? "cannot open" : "cannot read",
                 image.error.message().c_str());
}

// Opens path and reports on it, its hashes and, with DAT files, the entries
// it matches; or says why it could not.
ImageReport reportImageFile(const char* path, const DatSet* dats) {
    std::error_code error;
    const std::unique_ptr<FileSource> source = openImageFile(path, error);
    if (!source) return openFailureReport(path, error);
    DiskImageReader reader(*source);
    ImageReport image = reportImage(reader, path);
    addHashes(image, reader, *source, dats != nullptr);
    if (dats != nullptr) addMatches(image, *dats);
    return image;
}

// Reads every DAT file given; false, with a line on standard error for
// each, when any could not be read.
bool readDats(const std::vector<const char*>& paths, DatSet& dats) {
    bool read = true;
    for (const char* path : paths) {
        std::error_code error;
        const std::unique_ptr<FileSource> source = openImageFile(path, error);
        if (!source) {
            dats.addFailure(path, error.message());
            std::fprintf(stderr, "d88info: %s: cannot open: %s\n", printable(path).c_str(), error.message().c_str());
            read = false;
        } else if (!dats.read(*source, path)) {
            std::fprintf(stderr, "d88info: %s: cannot read DAT: %s\n", printable(path).c_str(),
                         printable(dats.files().back().error).c_str());
            read = false;
        }
    }
    return read;
}

// The DAT files as the text shows them, before the images.
std::string datLines(const DatSet& dats) {
    std::string out;
    for (const DatFileInfo& file : dats.files()) {
        if (!file.ok) continue;
        out += "dat " + printable(file.path) + ": " + quoted(file.name) + ", " + std::to_string(file.entries) +
               (file.entries == 1 ? " entry\n" : " entries\n");
    }
    return out;
}

// Writes a map of the image to target, or to standard output for "-";
// never over the image it was drawn from.
// The disk whose file system --files-map draws: disk, or the first that
// has one when disk is -1; none, with the reason on standard error, when
// there is no such disk or it holds no file system.
std::optional<std::size_t> fileSystemDisk(const ImageReport& image, int disk) {
    const std::string name = printable(image.name);
    const int count = static_cast<int>(image.disks.size());
    if (disk < 0) {
        for (std::size_t d = 0; d < image.disks.size(); ++d) {
            if (image.disks[d].fileSystem) return d;
        }
        if (count > 1) {
            std::fprintf(stderr, "d88info: %s: none of the %d disks holds a file system d88info knows\n", name.c_str(),
                         count);
            return std::nullopt;
        }
        disk = 0;
    } else if (disk >= count) {
        std::fprintf(stderr, "d88info: %s: there is no disk %d: the image holds %d\n", name.c_str(), disk, count);
        return std::nullopt;
    }
    if (disk < count && image.disks[static_cast<std::size_t>(disk)].fileSystem) {
        return static_cast<std::size_t>(disk);
    }
    std::fprintf(stderr, "d88info: %s: disk %d holds no file system d88info knows\n", name.c_str(), disk);
    return std::nullopt;
}

// The file-system map of the image, as --files-map asks for it.
bool writeFileMap(const Options& options, const char* imagePath, const ImageReport& image) {
    const std::optional<std::size_t> disk = fileSystemDisk(image, options.disk);
    return disk && writeMapOutput("d88info", options.filesMap, *renderFileMap(image, *disk), {imagePath});
}

}  // namespace

int runInfoCommand(int argc, char** argv) {
    const std::string program = programName(argc, argv, "d88info");
    const std::string usage = "Usage: " + program + " [--json] [--map FILE] [--files-map FILE] [--disk N] [--dat FILE]... IMAGE...\n";
    if (const std::optional<int> answered =
            answerHelpOrVersion(argc, argv, HelpAsked::BeforeTheOptionsEnd, "d88info", usage, kHelp, 1)) {
        return *answered;
    }
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(usage.c_str(), stderr);
        reportUnknownOption("d88info", options.unknown);
        return 1;
    }
    // One file for both maps would be written twice, the second over the
    // first: refused before anything is read or written.
    if (options.map != nullptr && options.filesMap != nullptr && !toStdout(options.map) &&
        !toStdout(options.filesMap) && namesSameFile(options.map, options.filesMap)) {
        std::fprintf(stderr, "d88info: %s: named by both --map and --files-map\n", printable(options.filesMap).c_str());
        return 1;
    }

    std::string why;
    if (!prepareHashing(why)) {
        std::fprintf(stderr, "d88info: libgcrypt: cannot hash: %s\n", why.c_str());
        return 1;
    }
    bool failed = false;
    DatSet datSet;
    const DatSet* dats = nullptr;
    if (!options.dats.empty()) {
        failed = !readDats(options.dats, datSet);
        dats = &datSet;
    }
    std::unique_ptr<JsonStream> json;
    if (options.json) json = std::make_unique<JsonStream>(stdout, dats != nullptr ? &dats->files() : nullptr);
    if (dats != nullptr && !json && !mapToStdout(options)) std::fputs(datLines(*dats).c_str(), stdout);
    for (const char* path : options.images) {
        const ImageReport image = reportImageFile(path, dats);
        if (image.status != ImageStatus::Ok) {
            reportFailure(image);
            failed = true;
        }
        if (json) {
            json->add(image);
        } else if (image.status == ImageStatus::Ok && !mapToStdout(options)) {
            std::fputs(renderText(image).c_str(), stdout);
        }
        // A closed pipe ends the run at once: the rest would go nowhere.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) break;
        if (image.status != ImageStatus::Ok) continue;
        if (options.map != nullptr && !writeMapOutput("d88info", options.map, renderMap(image), {path})) failed = true;
        if (options.filesMap != nullptr && !writeFileMap(options, path, image)) failed = true;
    }
    if (json && !std::ferror(stdout)) json->finish();
    if (!flushedStdout("d88info")) failed = true;
    return failed ? 1 : 0;
}

}  // namespace d88
