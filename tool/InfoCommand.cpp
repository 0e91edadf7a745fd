#include "InfoCommand.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DiskMap.h"
#include "ErrorText.h"
#include "ImageReport.h"
#include "JsonReport.h"
#include "OutputFile.h"
#include "Printable.h"
#include "TextReport.h"

namespace d88 {
namespace {

const char* const kHelp =
    "Shows what D88 disk images hold and what d88cut would cut from them.\n"
    "Prints one line per disk, one per present track with its sector IDs, and for the\n"
    "first disk one line per cut: whole, short or not written. Writes no file.\n"
    "  --json      one JSON document for all the images instead of the text\n"
    "  --map FILE  also write the first disk's map of one image to FILE, as SVG\n"
    "  --help      this text\n"
    "  --version   the program's version\n";

struct Options {
    bool json = false;
    const char* map = nullptr;
    std::vector<const char*> images;
};

// Parses the arguments; false for a usage error.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--json") == 0) {
            options.json = true;
        } else if (std::strcmp(arg, "--map") == 0) {
            if (i + 1 >= argc || options.map != nullptr) return false;
            options.map = argv[++i];
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return false;
        } else {
            options.images.push_back(arg);
        }
    }
    return !options.images.empty() && (options.map == nullptr || options.images.size() == 1);
}

bool flushed() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fputs("d88info: standard output: cannot write\n", stderr);
    return false;
}

void reportFailure(const ImageReport& image) {
    std::fprintf(stderr, "d88info: %s: %s: %s\n", printable(image.name).c_str(),
                 image.status == ImageStatus::CannotOpen ? "cannot open" : "cannot read",
                 errorText(image.error).c_str());
}

}  // namespace

int runInfoCommand(int argc, char** argv, DiskImageReader& reader, unsigned char* buffer) {
    const std::string program = printable(argc > 0 && argv[0] != nullptr ? argv[0] : "d88info");
    const std::string usage = "Usage: " + program + " [--json] [--map FILE] IMAGE...\n";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s%s", usage.c_str(), kHelp);
            return flushed() ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("d88info %s\n", D88_VERSION);
            return flushed() ? 0 : 1;
        }
    }
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(usage.c_str(), stderr);
        return 1;
    }

    bool failed = false;
    std::vector<ImageReport> images;
    for (const char* path : options.images) {
        ImageReport image = reportImageFile(reader, path, buffer);
        if (image.status != ImageStatus::Ok) {
            reportFailure(image);
            failed = true;
        } else if (!options.json) {
            std::fputs(renderText(image).c_str(), stdout);
        }
        if (options.json || options.map != nullptr) images.push_back(std::move(image));
    }
    if (options.json) std::fputs(renderJson(images).c_str(), stdout);
    if (options.map != nullptr && images.front().status == ImageStatus::Ok) {
        const std::string svg = renderMap(images.front());
        std::string reason;
        FileIdentity image;
        const bool identified = identityOfPath(options.images.front(), image);
        if (!writeMapFile(options.map, reinterpret_cast<const unsigned char*>(svg.data()), svg.size(),
                          identified ? &image : nullptr, reason)) {
            std::fprintf(stderr, "d88info: %s: %s\n", printable(options.map).c_str(), reason.c_str());
            failed = true;
        }
    }
    if (!flushed()) failed = true;
    return failed ? 1 : 0;
}

}  // namespace d88
