/*
 * Turns a command line into a blank, formatted one-disk image. Help and version are answered
 * first, then the arguments are parsed, and the format, the disk name and the output path are each
 * checked before anything is composed. The image is built whole in memory and written in one call
 * at the end, so a refusal on the way leaves the output path untouched.
 */
#include "NewCommand.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ArgumentText.h"
#include "BlankDisks.h"
#include "DiskName.h"
#include "ImageComposer.h"
#include "Options.h"
#include "OutputFile.h"
#include "Printable.h"
#include "ProgramOutput.h"

namespace d88 {
namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

const char* const kHelp =
    "Writes a new D88 image of one disk, formatted as FORMAT:\n"
    "  fat12-2hd    77 x 2 x 8 x 1,024 (PC-98 1.2 MB), FAT12\n"
    "  fat12-2dd    80 x 2 x 9 x 512 (720 KB), FAT12\n"
    "  fat12-640    80 x 2 x 8 x 512 (PC-98 640 KB), FAT12\n"
    "  fat12-1440   80 x 2 x 18 x 512 (1.44 MB), FAT12\n"
    "  n88-2d       40 x 2 x 16 x 256, N88-BASIC's disk BASIC\n"
    "  hu-2d        40 x 2 x 16 x 256, Hu-BASIC\n"
    "  hu-2dd       80 x 2 x 16 x 256, Hu-BASIC\n"
    "  hu-2hd       77 x 2 x 26 x 256, Hu-BASIC\n"
    "  empty-2d, empty-2dd, empty-2hd\n"
    "               every sector of 2D, 2DD or 2HD (8 x 1,024) there, filled 0xE5\n"
    "  unformatted  the disk's header alone\n"
    "  --format FORMAT  the disk's format (needed)\n"
    "  --name NAME      the disk's name: at most 16 bytes of ASCII and half-width\n"
    "                   katakana, stored as JIS X 0201\n"
    "  --force          replace OUT when it exists, keeping its permissions\n"
    "  --               ends the options: the next argument is OUT, whatever its name\n"
    "  --help           this text\n"
    "  --version        the program's version\n"
    "Exit status: 0 when the image was written, 1 when it was refused or could not\n"
    "be written, 2 for a usage error.\n";

struct Arguments {
    const char* format = nullptr;
    const char* name = nullptr;
    bool force = false;
    const char* out = nullptr;
    // Filled even when parse fails, so that the usage error can name the option at fault.
    UnknownOption unknown;
};

// Parses into the fields of arguments, whose addresses the option table holds. It also fails when
// there is not exactly one operand or no --format: "--format hu-2d a b" is a usage error for its
// two operands.
bool parse(int argc, char** argv, Arguments& arguments) {
    std::vector<const char*> operands;
    if (!parseOptions(argc, argv,
                      {{"--format", &arguments.format}, {"--name", &arguments.name}, {"--force", &arguments.force}},
                      Operands::Anywhere, operands, arguments.unknown) ||
        operands.size() != 1 || arguments.format == nullptr) {
        return false;
    }
    arguments.out = operands[0];
    return true;
}

}  // namespace

int runNewCommand(int argc, char** argv) {
    const std::string program = programName(argc, argv, "d88new");
    const std::string usage = "Usage: " + program + " --format FORMAT [--name NAME] [--force] OUT\n";
    // Asked before parse, so --help works without the otherwise needed --format and OUT. The
    // failure status is kRefused, as help that could not be written is no usage error.
    if (const std::optional<int> answered =
            answerHelpOrVersion(argc, argv, HelpAsked::BeforeTheOptionsEnd, "d88new", usage, kHelp, kRefused)) {
        return *answered;
    }
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::fputs(usage.c_str(), stderr);
        reportUnknownOption("d88new", arguments.unknown);
        return kUsage;
    }
    // The form for messages only; the file itself is reached through argumentText below.
    const std::string out = printable(arguments.out);

    const BlankFormat* format = findBlankFormat(arguments.format);
    if (format == nullptr) {
        std::fprintf(stderr, "d88new: unknown format \"%s\"; the formats are %s\n",
                     printable(arguments.format).c_str(), blankFormatNames().c_str());
        return kRefused;
    }
    // Stays empty without --name, and blankDisk is then given no name bytes.
    ComposeBytes name;
    if (arguments.name != nullptr) {
        const std::string given = argumentText(arguments.name);
        // On TooLong the message counts the bytes left in name, not those of the argument: a
        // half-width katakana character is one byte in JIS X 0201 but three in UTF-8, so the two
        // counts can differ. Both refusals return before the output path is looked at.
        switch (diskNameBytes(given, name)) {
            case DiskNameStatus::Ok: break;
            case DiskNameStatus::TooLong:
                std::fprintf(stderr, "d88new: %s: the disk name \"%s\" is %zu bytes; a disk name holds at most 16\n",
                             out.c_str(), printable(given).c_str(), name.size());
                return kRefused;
            case DiskNameStatus::NotStorable:
                std::fprintf(stderr,
                             "d88new: %s: the disk name \"%s\" holds a character a disk name cannot store; it takes "
                             "printable ASCII and half-width katakana\n",
                             out.c_str(), printable(given).c_str());
                return kRefused;
        }
    }
    const std::string path = argumentText(arguments.out);
    // With --force the path is not looked at here, and the write below replaces what it finds.
    if (!arguments.force && somethingStandsAt(path)) {
        std::fprintf(stderr, "d88new: %s: already exists; --force replaces it\n", out.c_str());
        return kRefused;
    }

    ComposeBytes image;
    // The list holds a single disk, which makes this a one-disk image.
    if (composeImage({blankDisk(*format, name)}, image) != ComposeStatus::Made) {
        // The table's disks all fit the layout; this says so if one ever does not.
        std::fprintf(stderr, "d88new: %s: the %s disk does not fit the D88 layout\n", out.c_str(), format->name);
        return kRefused;
    }
    std::string reason;
    if (!writeFileReplacing(path, image.data(), image.size(), 0, reason)) {
        std::fprintf(stderr, "d88new: %s: %s\n", out.c_str(), reason.c_str());
        return kRefused;
    }
    return 0;
}

}  // namespace d88
