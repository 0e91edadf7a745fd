#include "PutCommand.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "ArgumentText.h"
#include "FileTime.h"
#include "ImageChange.h"
#include "Options.h"
#include "OutputFile.h"
#include "ProgramOutput.h"
#include "PutFiles.h"

#ifdef _WIN32
#include "WidePath.h"
#endif

namespace d88 {
namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

const char* const kHelp =
    "Puts each FILE into the file system (FAT12, N88-BASIC, Hu-BASIC) of a disk of a\n"
    "D88 image, all of them or none, and replaces the image with a whole new one.\n"
    "A file is stored under its own name, the reverse of the names d88cut --files\n"
    "writes (%XX is the byte XX). Nothing is printed on success.\n"
    "  --disk N     the disk, numbered from 0 as d88info numbers them (default 0)\n"
    "  --to DIR     the FAT12 directory to put the files in, made where missing\n"
    "  --as NAME    the name to store a lone FILE under\n"
    "  --type TYPE  bas, asc or bin (N88-BASIC, Hu-BASIC); else from the extension\n"
    "  --load ADDR  a Hu-BASIC binary file's load address (0x hex or decimal)\n"
    "  --exec ADDR  its execution address\n"
    "  --force      replace a file of the same name, and write a write-protected disk\n"
    "  -o OUT       write the changed image to OUT and leave IMAGE as it was\n"
    "  --           ends the options\n"
    "  --help       this text\n"
    "  --version    the program's version\n"
    "Exit status: 0 when every file went in, 1 when the change was refused (the\n"
    "image is then as it was), 2 for a usage error.\n";

struct Arguments {
    int disk = 0;
    const char* to = nullptr;
    const char* as = nullptr;
    const char* type = nullptr;
    const char* load = nullptr;
    const char* exec = nullptr;
    bool force = false;
    const char* out = nullptr;
    std::vector<const char*> operands;
    UnknownOption unknown;
    unsigned loadAddress = 0, execAddress = 0;
};

bool parse(int argc, char** argv, Arguments& a) {
    const char* disk = nullptr;
    if (!parseOptions(argc, argv,
                      {{"--disk", &disk}, {"--to", &a.to}, {"--as", &a.as}, {"--type", &a.type}, {"--load", &a.load},
                       {"--exec", &a.exec}, {"--force", &a.force}, {"-o", &a.out}},
                      Operands::Anywhere, a.operands, a.unknown)) {
        return false;
    }
    if (disk != nullptr && !parseDisk(disk, a.disk)) return false;
    if (a.type != nullptr && !isTypeName(a.type)) return false;
    if (a.load != nullptr && !parseAddress(a.load, a.loadAddress)) return false;
    if (a.exec != nullptr && !parseAddress(a.exec, a.execAddress)) return false;
    return a.operands.size() >= 2 && (a.as == nullptr || a.operands.size() == 2);
}

// The last part of a path: what follows its last separator.
std::string baseName(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes of a file, or false with why: a read error is never taken for
// the file's end.
bool readWhole(const std::string& path, d88fs::Bytes& bytes, std::string& why) {
#ifdef _WIN32
    std::FILE* file = _wfopen(widePath(path).c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (file == nullptr) {
        why = "cannot open: " + std::generic_category().message(errno);
        return false;
    }
    unsigned char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) why = "cannot read: " + std::generic_category().message(error != 0 ? error : EIO);
    return !failed;
}

}  // namespace

int runPutCommand(int argc, char** argv) {
    const std::string usage = "Usage: " + programName(argc, argv, "d88put") +
                              " [--disk N] [--to DIR] [--as NAME] [--type TYPE] [--load ADDR] [--exec ADDR]"
                              " [--force] [-o OUT] IMAGE FILE...\n";
    if (const std::optional<int> answered =
            answerHelpOrVersion(argc, argv, HelpAsked::BeforeTheOptionsEnd, "d88put", usage, kHelp, kRefused)) {
        return *answered;
    }
    Arguments a;
    if (!parse(argc, argv, a)) {
        std::fputs(usage.c_str(), stderr);
        reportUnknownOption("d88put", a.unknown);
        return kUsage;
    }
    const std::string image = argumentText(a.operands[0]);
    const std::string out = a.out != nullptr ? argumentText(a.out) : std::string();
    ChangeRequest request{"d88put", image.c_str(), a.out != nullptr ? out.c_str() : nullptr, a.disk, a.force};
    if (sourceDateEpoch() == Epoch::Malformed) {
        std::fputs("d88put: SOURCE_DATE_EPOCH: not a number of seconds since 1970\n", stderr);
        return kRefused;
    }
    OpenedChange opened;
    if (!openForChange(request, opened)) return kRefused;

    d88edit::EditDisk disk(*opened.edit, a.disk);
    PutOptions options;
    if (a.to != nullptr) options.to = argumentText(a.to);
    options.renamable = a.operands.size() == 2;
    std::vector<PutInput> inputs;
    for (std::size_t i = 1; i < a.operands.size(); ++i) {
        PutInput input;
        input.file = argumentText(a.operands[i]);
        input.name = a.as != nullptr ? argumentText(a.as) : baseName(input.file);
        input.type = a.type;
        if (a.load != nullptr) input.load = a.loadAddress;
        if (a.exec != nullptr) input.exec = a.execAddress;
        FileIdentity in, target;
        std::string why;
        if (a.out != nullptr && identityOfPath(input.file, in) && identityOfPath(out, target) && in == target) {
            input.refused = Refusal{out, "is a file being put", "being_put"};
        } else if (!fileDate(input.file, input.date, why)) {
            input.refused = Refusal{input.file, why, "unreadable"};
        }
        const std::string path = input.file;
        input.read = [path](d88fs::Bytes& data, std::string& unreadable) { return readWhole(path, data, unreadable); };
        inputs.push_back(std::move(input));
    }
    if (const std::optional<Refusal> refused = putFilesInto(disk, targetOf(request), options, inputs)) {
        sayRefusal(request, *refused);
        return kRefused;
    }
    return saveChange(request, opened) ? 0 : kRefused;
}

}  // namespace d88
