#include "InfoCommand.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DiskMap.h"
#include "FileSource.h"
#include "ImageReport.h"
#include "JsonReport.h"
#include "OutputFile.h"
#include "Printable.h"
#include "ProgramOutput.h"
#include "TextReport.h"
#ifdef _WIN32
#include "WidePath.h"
#endif

namespace d88 {
namespace {

const char* const kHelp =
    "Shows what D88 disk images hold and what d88cut would cut from them.\n"
    "Prints one line per disk, one per present track with its sector IDs, and for the\n"
    "first disk one line per cut: whole, short or not written. Writes no file unless\n"
    "--map names one.\n"
    "  --json      one JSON document for all the images instead of the text\n"
    "  --map FILE  also write the first disk's map of one image to FILE, as SVG;\n"
    "              with FILE -, write only the map, to standard output\n"
    "  --          ends the options: every argument after it is an image\n"
    "  --help      this text\n"
    "  --version   the program's version\n";

struct Options {
    bool json = false;
    const char* map = nullptr;
    std::vector<const char*> images;
};

// "--map -": the map goes to standard output, and nothing else does.
bool mapToStdout(const Options& options) { return options.map != nullptr && std::strcmp(options.map, "-") == 0; }

// Parses the arguments; false for a usage error.
bool parse(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            options.images.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "--json") == 0) {
            options.json = true;
        } else if (std::strcmp(arg, "--map") == 0) {
            if (i + 1 >= argc || options.map != nullptr) return false;
            options.map = argv[++i];
        } else {
            return false;
        }
    }
    // The map on standard output leaves no room there for the JSON.
    const bool mapAlone = options.map == nullptr || (options.images.size() == 1 && !(options.json && mapToStdout(options)));
    return !options.images.empty() && mapAlone;
}

void reportFailure(const ImageReport& image) {
    std::fprintf(stderr, "d88info: %s: %s: %s\n", printable(image.name).c_str(),
                 image.status == ImageStatus::CannotOpen ? "cannot open" : "cannot read",
                 image.error.message().c_str());
}

// Opens path and reports on it, or says why it could not.
ImageReport reportImageFile(const char* path) {
    std::error_code error;
    const std::unique_ptr<FileSource> source = openImageFile(path, error);
    if (!source) return openFailureReport(path, error);
    DiskImageReader reader(*source);
    return reportImage(reader, path);
}

// Writes the image's map to target, or to standard output for "-"; never
// over the image it was drawn from.
bool writeMap(const char* target, const char* imagePath, const ImageReport& image) {
    const std::string svg = renderMap(image);
    if (std::strcmp(target, "-") == 0) {
        std::fwrite(svg.data(), 1, svg.size(), stdout);
        return true;
    }
#ifdef _WIN32
    const std::string targetPath = utf8Argument(target);
    const std::string imageFile = utf8Argument(imagePath);
#else
    const std::string targetPath = target;
    const std::string imageFile = imagePath;
#endif
    FileIdentity identity;
    const bool identified = identityOfPath(imageFile, identity);
    std::string reason;
    if (writeMapFile(targetPath, reinterpret_cast<const unsigned char*>(svg.data()), svg.size(),
                     identified ? &identity : nullptr, reason)) {
        return true;
    }
    std::fprintf(stderr, "d88info: %s: %s\n", printable(target).c_str(), reason.c_str());
    return false;
}

}  // namespace

int runInfoCommand(int argc, char** argv) {
    const std::string program = programName(argc, argv, "d88info");
    const std::string usage = "Usage: " + program + " [--json] [--map FILE] IMAGE...\n";
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s%s", usage.c_str(), kHelp);
            return flushedStdout("d88info") ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("d88info %s\n", D88_VERSION);
            return flushedStdout("d88info") ? 0 : 1;
        }
    }
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(usage.c_str(), stderr);
        return 1;
    }

    bool failed = false;
    std::unique_ptr<JsonStream> json;
    if (options.json) json = std::make_unique<JsonStream>(stdout);
    for (const char* path : options.images) {
        const ImageReport image = reportImageFile(path);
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
        if (options.map != nullptr && image.status == ImageStatus::Ok && !writeMap(options.map, path, image)) {
            failed = true;
        }
    }
    if (json && !std::ferror(stdout)) json->finish();
    if (!flushedStdout("d88info")) failed = true;
    return failed ? 1 : 0;
}

}  // namespace d88
