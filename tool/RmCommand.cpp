#include "RmCommand.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ArgumentText.h"
#include "ImageChange.h"
#include "Options.h"
#include "OutputName.h"
#include "Printable.h"
#include "ProgramOutput.h"

namespace d88 {
namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

const char* const kHelp =
    "Deletes files, and empty FAT12 subdirectories, from the file system (FAT12,\n"
    "N88-BASIC, Hu-BASIC) of a disk of a D88 image, all of them or none, and replaces\n"
    "the image with a whole new one. Each NAME is the path d88cut --files writes the\n"
    "file to. Nothing is printed on success.\n"
    "  --disk N   the disk, numbered from 0 as d88info numbers them (default 0)\n"
    "  --force    delete read-only files too, and write a write-protected disk\n"
    "  -o OUT     write the changed image to OUT and leave IMAGE as it was\n"
    "  --         ends the options\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "Exit status: 0 when every name was deleted, 1 when the change was refused (the\n"
    "image is then as it was), 2 for a usage error.\n";

}  // namespace

int runRmCommand(int argc, char** argv) {
    const std::string usage =
        "Usage: " + programName(argc, argv, "d88rm") + " [--disk N] [--force] [-o OUT] IMAGE NAME...\n";
    if (const std::optional<int> answered =
            answerHelpOrVersion(argc, argv, HelpAsked::BeforeTheOptionsEnd, "d88rm", usage, kHelp, kRefused)) {
        return *answered;
    }
    const char* diskText = nullptr;
    const char* out = nullptr;
    bool force = false;
    int diskNumber = 0;
    std::vector<const char*> operands;
    UnknownOption unknown;
    if (!parseOptions(argc, argv, {{"--disk", &diskText}, {"--force", &force}, {"-o", &out}}, Operands::Anywhere,
                      operands, unknown) ||
        (diskText != nullptr && !parseDisk(diskText, diskNumber)) || operands.size() < 2) {
        std::fputs(usage.c_str(), stderr);
        reportUnknownOption("d88rm", unknown);
        return kUsage;
    }
    const std::string image = argumentText(operands[0]);
    const std::string outPath = out != nullptr ? argumentText(out) : std::string();
    ChangeRequest request{"d88rm", image.c_str(), out != nullptr ? outPath.c_str() : nullptr, diskNumber, force};
    OpenedChange opened;
    if (!openForChange(request, opened)) return kRefused;

    d88edit::EditDisk disk(*opened.edit, diskNumber);
    const d88fs::Listing listing = d88fs::listFiles(disk);
    if (listing.format == nullptr) {
        d88fs::ChangeResult none;
        none.status = d88fs::ChangeStatus::NoFileSystem;
        reportChange(request, none, "", "");
        return kRefused;
    }
    const std::vector<std::string> paths = d88fs::outputPaths(listing);
    std::vector<std::size_t> entries;
    std::vector<std::string> names;
    for (std::size_t i = 1; i < operands.size(); ++i) {
        const std::string name = argumentText(operands[i]);
        const auto found = std::find(paths.begin(), paths.end(), name);
        if (found == paths.end()) {
            std::fprintf(stderr, "d88rm: %s: there is no %s on disk %d; d88info %s lists its files\n",
                         printable(image).c_str(), printable(name).c_str(), diskNumber, printable(image).c_str());
            return kRefused;
        }
        const auto index = static_cast<std::size_t>(found - paths.begin());
        if (std::find(entries.begin(), entries.end(), index) != entries.end()) continue;
        entries.push_back(index);
        names.push_back(name);
    }
    const d88fs::ChangeResult result = d88fs::removeFiles(disk, entries, force);
    if (result.status != d88fs::ChangeStatus::Done) {
        const std::string name = result.file < names.size() ? names[result.file] : std::string();
        reportChange(request, result, name, name);
        return kRefused;
    }
    return saveChange(request, opened) ? 0 : kRefused;
}

}  // namespace d88
