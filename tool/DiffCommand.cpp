/*
 * Opens both images, compares them into one report, and prints that report as text, JSON or an SVG
 * map. Failures go to standard error as they are found and are remembered, so that the exit status
 * can be settled once at the end. The text, the JSON and the map draw on the same report but read
 * the images again, so the sources and readers must stay alive until the last view is written.
 */
#include "DiffCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DiffJson.h"
#include "DiffMapSvg.h"
#include "DiffReport.h"
#include "DiffText.h"
#include "FileSource.h"
#include "MapOutput.h"
#include "Options.h"
#include "Printable.h"
#include "ProgramOutput.h"

namespace d88 {
namespace {

constexpr int kSame = 0;
constexpr int kDiffers = 1;
constexpr int kTrouble = 2;

const char* const kHelp =
    "Compares two D88 disk images disk by disk and says what differs: the header\n"
    "fields (name, write-protect, media type, size), tracks present in one only, and\n"
    "per sector whether its data, its ID or flags differ or it is in one image only;\n"
    "then which cuts of d88cut and which files differ, and a line that counts them.\n"
    "Prints nothing when the images agree.\n"
    "Exit status: 0 when nothing differs (the order of sectors within a track aside),\n"
    "1 when anything does, 2 for trouble.\n"
    "  --json      one JSON document instead of the text\n"
    "  --map FILE  also write an SVG map of the differences of one disk to FILE\n"
    "              (- for standard output, in place of the text)\n"
    "  --disk N    the disk the map shows, numbered from 0 as d88info does (default 0)\n"
    "  --          ends the options: every argument after it is an image\n"
    "  --help      this text\n"
    "  --version   the program's version\n";

struct Options {
    bool json = false;
    const char* map = nullptr;
    int disk = 0;
    std::vector<const char*> images;
    UnknownOption unknown;
};

bool parse(int argc, char** argv, Options& options) {
    // The number stays text until parseOptions is done, so that a null pointer still tells that
    // --disk was not given; options.disk alone could not, since 0 is also its default.
    const char* disk = nullptr;
    if (!parseOptions(argc, argv, {{"--json", &options.json}, {"--map", &options.map}, {"--disk", &disk}},
                      Operands::Anywhere, options.images, options.unknown) ||
        (disk != nullptr && !parseDisk(disk, options.disk))) {
        return false;
    }
    const bool mapToStdout = options.map != nullptr && std::strcmp(options.map, "-") == 0;
    // Two documents cannot share standard output, so --json with --map - is refused, while --json
    // with --map out.svg passes. --disk 1 without --map is refused too, as only the map uses it.
    return options.images.size() == 2 && !(options.json && mapToStdout) && (options.map != nullptr || disk == nullptr);
}

}  // namespace

int runDiffCommand(int argc, char** argv) {
    const std::string program = programName(argc, argv, "d88diff");
    const std::string usage = "Usage: " + program + " [--json] [--map FILE [--disk N]] A B\n";
    if (const std::optional<int> answered =
            answerHelpOrVersion(argc, argv, HelpAsked::BeforeTheOptionsEnd, "d88diff", usage, kHelp, kTrouble)) {
        return *answered;
    }
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(usage.c_str(), stderr);
        reportUnknownOption("d88diff", options.unknown);
        return kTrouble;
    }

    std::unique_ptr<FileSource> sources[2];
    DiffSide sides[2];
    bool opened = true;
    // Both images are tried even when the first fails, so that one run names every image that
    // cannot be opened.
    for (int i = 0; i < 2; ++i) {
        const char* path = options.images[static_cast<std::size_t>(i)];
        std::error_code error;
        sources[i] = openImageFile(path, error);
        sides[i] = {path, sources[i] ? ImageStatus::Ok : ImageStatus::CannotOpen, error, 0};
        if (!sources[i]) {
            std::fprintf(stderr, "d88diff: %s: cannot open: %s\n", printable(path).c_str(), error.message().c_str());
            opened = false;
        }
    }
    // Stands as the result when either image failed to open, so that --json still has a report to
    // write; otherwise the comparison replaces it.
    DiffReport report = diffFailure(sides[0], sides[1]);
    std::optional<DiskImageReader> readers[2];
    if (opened) {
        readers[0].emplace(*sources[0]);
        readers[1].emplace(*sources[1]);
        report = compareImages(*readers[0], *readers[1], options.images[0], options.images[1]);
        for (const DiffSide* side : {&report.a, &report.b}) {
            if (side->status == ImageStatus::CannotRead) {
                std::fprintf(stderr, "d88diff: %s: cannot read: %s\n", printable(side->path).c_str(),
                             side->error.message().c_str());
            }
        }
    }
    const bool mapToStdout = options.map != nullptr && std::strcmp(options.map, "-") == 0;
    bool trouble = !report.ok();
    // The views compare each track's sectors again from the images; an image
    // that cannot be read then stops them, and is named as above.
    bool readAgain = true;
    // JSON is written for a failed report too, while the text and the map need one that is ok.
    if (options.json) {
        readAgain = writeDiffJson(stdout, report);
    } else if (report.ok() && !mapToStdout) {
        readAgain = writeDiffText(stdout, report);
    }
    if (report.ok() && readAgain && options.map != nullptr) {
        const std::optional<std::string> map = renderDiffMap(report, options.disk);
        readAgain = map.has_value();
        if (map && !writeMapOutput("d88diff", options.map, *map, options.images)) trouble = true;
    }
    // Both readers are asked, as either or both may have failed; a reader that was never made,
    // because an image did not open, is passed over.
    if (!readAgain) {
        for (int i = 0; i < 2; ++i) {
            if (readers[i] && readers[i]->error()) {
                std::fprintf(stderr, "d88diff: %s: cannot read: %s\n", printable(options.images[static_cast<std::size_t>(i)]).c_str(),
                             readers[i]->error().message().c_str());
            }
        }
        trouble = true;
    }
    // Buffered output may fail only now, so the flush comes before the status is chosen.
    if (!flushedStdout("d88diff")) trouble = true;
    // Trouble outranks a difference: images that differ still give 2 when the map could not be
    // written.
    if (trouble) return kTrouble;
    return report.differs() ? kDiffers : kSame;
}

}  // namespace d88
