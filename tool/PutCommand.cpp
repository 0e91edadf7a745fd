#include "PutCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "ArgumentText.h"
#include "FileTime.h"
#include "Format.h"
#include "ImageChange.h"
#include "InputName.h"
#include "Options.h"
#include "OutputFile.h"
#include "Printable.h"
#include "ProgramOutput.h"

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

// An address: 0x and hex digits, or decimal digits, at most 0xFFFF.
bool parseAddress(const char* text, unsigned& value) {
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* p = hex ? text + 2 : text;
    if (*p == '\0') return false;
    value = 0;
    for (; *p != '\0'; ++p) {
        const char c = *p;
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        } else {
            return false;
        }
        if (!hex && digit > 9) return false;
        value = value * (hex ? 16u : 10u) + digit;
        if (value > 0xFFFF) return false;
    }
    return true;
}

bool parse(int argc, char** argv, Arguments& a) {
    const char* disk = nullptr;
    if (!parseOptions(argc, argv,
                      {{"--disk", &disk}, {"--to", &a.to}, {"--as", &a.as}, {"--type", &a.type}, {"--load", &a.load},
                       {"--exec", &a.exec}, {"--force", &a.force}, {"-o", &a.out}},
                      Operands::Anywhere, a.operands, a.unknown)) {
        return false;
    }
    if (disk != nullptr && !parseDisk(disk, a.disk)) return false;
    if (a.type != nullptr && std::strcmp(a.type, "bas") != 0 && std::strcmp(a.type, "asc") != 0 &&
        std::strcmp(a.type, "bin") != 0) {
        return false;
    }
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

// The type a file gets from --type, else from its extension.
d88fs::FileType fileType(const char* type, const d88fs::NameBytes& name) {
    std::string extension(name.extension.begin(), name.extension.end());
    for (char& c : extension) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    const std::string given = type != nullptr ? type : extension == "BAS" ? "bas"
                                                     : extension == "ASC" || extension == "TXT" ? "asc" : "bin";
    return given == "bas" ? d88fs::FileType::Basic : given == "asc" ? d88fs::FileType::Ascii : d88fs::FileType::Binary;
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
    const d88fs::Detection found = d88fs::detect(disk);
    const d88fs::NameRules rules = found.format != nullptr ? found.format->names : d88fs::NameRules{false, false};
    const bool fat = found.format != nullptr && std::strcmp(found.format->code, "fat12") == 0;

    std::vector<std::string> paths, names;
    std::string unreadable;  // why the file a change stopped at could not be read
    std::vector<d88fs::NewFile> files;
    for (std::size_t i = 1; i < a.operands.size(); ++i) {
        const std::string path = argumentText(a.operands[i]);
        const std::string name = a.as != nullptr ? argumentText(a.as) : baseName(path);
        FileIdentity in, target;
        if (a.out != nullptr && identityOfPath(path, in) && identityOfPath(out, target) && in == target) {
            std::fprintf(stderr, "d88put: %s: is a file being put\n", printable(out).c_str());
            return kRefused;
        }
        paths.push_back(path);
        names.push_back(name);
        d88fs::NewFile file;
        std::string why;
        if (!fileDate(path, file.date, why)) {
            std::fprintf(stderr, "d88put: %s: %s\n", printable(path).c_str(), why.c_str());
            return kRefused;
        }
        file.read = [path, &unreadable](d88fs::Bytes& data) { return readWhole(path, data, unreadable); };
        const std::string hint = a.operands.size() == 2 ? "; give another with --as" : "";
        if (found.format != nullptr && !d88fs::inputName(name, rules, file.name)) {
            std::fprintf(stderr, "d88put: %s: the name \"%s\" does not fit %s%s\n", printable(path).c_str(),
                         printable(name).c_str(), nameFieldsText(found.format).c_str(), hint.c_str());
            return kRefused;
        }
        if (a.to != nullptr) {
            const std::string to = argumentText(a.to);
            std::size_t from = 0;
            while (from <= to.size()) {
                const std::size_t slash = std::min(to.find('/', from), to.size());
                const std::string part = to.substr(from, slash - from);
                from = slash + 1;
                if (part.empty()) continue;
                d88fs::NameBytes bytes;
                if (found.format != nullptr && !d88fs::inputName(part, rules, bytes)) {
                    std::fprintf(stderr, "d88put: %s: the name \"%s\" does not fit %s\n", printable(to).c_str(),
                                 printable(part).c_str(), nameFieldsText(found.format).c_str());
                    return kRefused;
                }
                file.directory.push_back(bytes);
            }
        }
        file.type = fat ? d88fs::FileType::Data : fileType(a.type, file.name);
        if (file.type == d88fs::FileType::Binary) {
            file.loadAddress = a.loadAddress;
            file.execAddress = a.execAddress;
        }
        files.push_back(std::move(file));
    }
    if (found.format != nullptr && !fat && a.to != nullptr) {
        std::fprintf(stderr, "d88put: %s: disk %d's %s file system has no directories; --to is for FAT12\n",
                     printable(image).c_str(), a.disk, found.format->name);
        return kRefused;
    }
    const bool n88 = found.format != nullptr && std::strcmp(found.format->code, "n88_basic") == 0;
    if (n88 && (a.load != nullptr || a.exec != nullptr)) {
        std::fprintf(stderr, "d88put: %s: disk %d's N88-BASIC file system records no addresses; --load and --exec "
                             "are for Hu-BASIC\n",
                     printable(image).c_str(), a.disk);
        return kRefused;
    }
    if (fat && (a.type != nullptr || a.load != nullptr || a.exec != nullptr)) {
        std::fprintf(stderr, "d88put: %s: disk %d's FAT12 file system records no types or addresses; --type, --load "
                             "and --exec are for N88-BASIC and Hu-BASIC\n",
                     printable(image).c_str(), a.disk);
        return kRefused;
    }

    const d88fs::ChangeResult result = d88fs::putFiles(disk, files, a.force);
    if (result.status != d88fs::ChangeStatus::Done) {
        const std::size_t at = result.file < paths.size() ? result.file : 0;
        std::string name = names[at];
        if (result.status == d88fs::ChangeStatus::NameDoesNotFit && a.to != nullptr) name = argumentText(a.to) + "/" + name;
        if (result.status == d88fs::ChangeStatus::NameDoesNotFit) {
            const std::string hint = a.operands.size() == 2 ? "; give another with --as" : "";
            std::fprintf(stderr, "d88put: %s: the name \"%s\" does not fit %s%s\n", printable(paths[at]).c_str(),
                         printable(name).c_str(), nameFieldsText(result.listing.format).c_str(), hint.c_str());
            return kRefused;
        }
        if (result.status == d88fs::ChangeStatus::Unreadable) {
            std::fprintf(stderr, "d88put: %s: %s\n", printable(paths[at]).c_str(), unreadable.c_str());
            return kRefused;
        }
        reportChange(request, result, paths[at], name);
        return kRefused;
    }
    return saveChange(request, opened) ? 0 : kRefused;
}

}  // namespace d88
