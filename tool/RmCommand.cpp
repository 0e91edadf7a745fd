#include "RmCommand.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ArgumentText.h"
#include "ImageChange.h"
#include "Options.h"
#include "ProgramOutput.h"
#include "RemoveFiles.h"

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
    std::vector<std::string> names;
    for (std::size_t i = 1; i < operands.size(); ++i) names.push_back(argumentText(operands[i]));
    if (const std::optional<Refusal> refused = removeFilesAt(disk, targetOf(request), names)) {
        sayRefusal(request, *refused);
        return kRefused;
    }
    return saveChange(request, opened) ? 0 : kRefused;
}

}  // namespace d88
