#include "CutCommand.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "CutRun.h"
#include "DirectorySink.h"
#include "FileCuts.h"
#include "FileSystem.h"
#include "FileSystemText.h"
#include "FileSource.h"
#include "Format.h"
#include "Options.h"
#include "Printable.h"
#include "ProgramOutput.h"

namespace d88 {
namespace {

// "ファイルをオープンできません." in Shift_JIS, for Japanese Windows consoles.
constexpr char kOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";

const char* const kHelp =
    "Cuts a fixed list of sector runs out of the first disk of a D88 floppy-disk image\n"
    "into files in the current directory, announcing each file on standard output\n"
    "before it is written. An existing file is replaced only by whole new contents.\n"
    "d88info IMAGE shows what an image holds and what would be cut from it.\n"
    "  --files    write the files of the disk's own file system (FAT12, N88-BASIC,\n"
    "             Hu-BASIC) instead, FAT subdirectories as directories\n"
    "  --disk N   take disk N of the image (numbered from 0, as d88info numbers them)\n"
    "  --         ends the options: the next argument is the image, whatever its name\n"
    "Usage with options: d88cut [--files] [--disk N] [--] d88file\n";

struct Arguments {
    bool files = false;
    int disk = -1;  // -1: the first, as d88cut has always taken it
    const char* image = nullptr;
    UnknownOption unknown;  // the first operand, when it looks like an option that is none
};

// The options, then the image path: the one argument left, or the one
// after "--". Any other argument is the image, as it has always been. False
// when the arguments are not that. A disk number past the 64 an image can
// hold is no usage error: the image, once read, is said not to hold it.
bool parseArguments(int argc, char** argv, Arguments& arguments) {
    const char* disk = nullptr;
    std::vector<const char*> images;
    if (!parseOptions(argc, argv, {{"--files", &arguments.files}, {"--disk", &disk}}, Operands::AfterOptions, images,
                      arguments.unknown) ||
        images.size() != 1 || (disk != nullptr && !parseDiskNumber(disk, arguments.disk))) {
        return false;
    }
    arguments.image = images[0];
    return true;
}

// The Shift_JIS line as it has always been, then one that names the file and
// the reason for terminals that cannot show it.
void reportOpenFailure(const char* path, const std::error_code& error) {
    std::fputs(kOpenFailure, stderr);
    std::fprintf(stderr, "d88cut: %s: cannot open: %s\n", printable(path).c_str(), error.message().c_str());
}

int cannotRead(const DiskImageReader& reader, const std::string& image) {
    std::fflush(stdout);
    std::fprintf(stderr, "d88cut: %s: cannot read: %s\n", printable(image).c_str(), reader.error().message().c_str());
    return 1;
}

// Said when not one run could be read, so that a wrong image is not taken
// for a run that worked on nothing.
void reportNothingCut(const std::string& image) {
    const std::string name = printable(image);
    std::fprintf(stderr, "d88cut: %s: not one run could be read, nothing was cut; d88info %s shows why\n",
                 name.c_str(), name.c_str());
}

// Said before a plain cut of a disk that holds a file system, whose files
// the fixed runs would miss: the command that writes them instead, with
// --disk when it was given and "--" when the image's name could be taken
// for an option.
void reportFileSystem(DiskImageReader& reader, const Arguments& arguments, int disk) {
    if (!reader.selectDisk(disk)) return;
    const d88fs::Detection found = d88fs::detect(reader);
    if (found.format == nullptr) return;
    const std::string name = printable(arguments.image);
    const std::string diskOption = arguments.disk >= 0 ? " --disk " + std::to_string(disk) : "";
    const char* const end = arguments.image[0] == '-' ? " --" : "";
    std::fprintf(stderr, "d88cut: %s: disk %d holds a %s file system; d88cut --files%s%s %s writes its files\n",
                 name.c_str(), disk, found.format->name, diskOption.c_str(), end, name.c_str());
}

// Writes one output, its bytes then the zeros that fill a short one,
// announced before it is written as the command always has, with a word on
// standard error when it is short. The announcement is flushed first, so
// that a signal that ends the run leaves no file written unannounced; a
// failed flush stays on the stream and is reported when the command ends.
// False when the sink could not take it.
bool writeOutput(const Output& out, const std::vector<unsigned char>& bytes, const std::string& whyShort,
                 OutputSink& sink) {
    const char* path = out.path.c_str();
    std::printf("cutting ... %s\n", path);
    std::fflush(stdout);
    if (!out.whole()) {
        const long long read = out.bytesRead, length = out.length;
        switch (out.end) {
            case ShortEnd::ZeroFilled:
                std::fprintf(stderr, "d88cut: %s: only %lld of %lld bytes could be read; the rest is zero\n", path, read,
                             length);
                break;
            case ShortEnd::PastDisk:
                std::fprintf(stderr,
                             "d88cut: %s: only %lld of %lld bytes could be read; its size is past the disk, so the "
                             "file ends there\n",
                             path, read, length);
                break;
            case ShortEnd::WhereRead:
                std::fprintf(stderr, "d88cut: %s: only %lld bytes could be read (%s), so the file ends there\n", path,
                             read, whyShort.c_str());
                break;
        }
    }
    std::string reason;
    // A run's bytes hold its zeros already; a file's bytes are those read.
    const auto zeros = static_cast<std::uint64_t>(std::max<std::int64_t>(
        out.writtenLength() - static_cast<std::int64_t>(bytes.size()), 0));
    if (sink.write(path, bytes.data(), bytes.size(), zeros, reason)) return true;
    std::fprintf(stderr, "d88cut: %s: %s\n", path, reason.c_str());
    return false;
}

// The command over sink; directory, when the sink is one, is told which
// file the image is once it is open.
int run(int argc, char** argv, OutputSink& sink, DirectorySink* directory) {
    const std::string usage = "Usage: " + programName(argc, argv, "d88cut") + " [d88file]\n";
    if (const std::optional<int> answered =
            answerHelpOrVersion(argc, argv, HelpAsked::AsTheOnlyArgument, "d88cut", usage, kHelp, 1)) {
        return *answered;
    }
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments)) {
        std::fputs(usage.c_str(), stderr);
        reportUnknownOption("d88cut", arguments.unknown);
        return 1;
    }
    const char* path = arguments.image;
    std::error_code error;
    const std::unique_ptr<FileSource> source = openImageFile(path, error);
    if (!source) {
        reportOpenFailure(path, error);
        reportUnknownOption("d88cut", arguments.unknown);
        return 1;
    }
    FileIdentity image;
    if (directory != nullptr && source->identify(image)) directory->keepImage(image);
    DiskImageReader reader(*source);
    const int disk = arguments.disk >= 0 ? arguments.disk : 0;
    if (reader.error()) return cannotRead(reader, path);
    if (arguments.disk >= reader.diskCount()) {
        std::fprintf(stderr, "d88cut: %s: there is no disk %d: the image holds %d\n", printable(path).c_str(), disk,
                     reader.diskCount());
        return 1;
    }
    if (arguments.files) return cutFiles(reader, path, disk, sink);
    reportFileSystem(reader, arguments, disk);
    return cutImage(reader, path, sink, disk);
}

}  // namespace

int runCutCommand(int argc, char** argv, OutputSink& sink) { return run(argc, argv, sink, nullptr); }

int runCutCommand(int argc, char** argv, DirectorySink& sink) { return run(argc, argv, sink, &sink); }

int cutImage(DiskImageReader& reader, const std::string& image, OutputSink& sink, int disk) {
    bool failed = false;
    const std::vector<CutResult> results = runCuts(reader, disk);
    for (const CutResult& result : results) {
        // A read error ends the run before this cut: what was written stays
        // whole, and nothing is taken for missing data.
        if (result.reason == StopReason::ReadError) return cannotRead(reader, image);
        if (result.status == CutStatus::NotWritten) continue;
        if (!writeOutput(result, result.bytes, std::string(), sink)) failed = true;
    }
    // Exit status 0 all the same: callers may rely on it.
    if (!anyCutRead(results)) reportNothingCut(image);
    return flushedStdout("d88cut") && !failed ? 0 : 1;
}

int cutFiles(DiskImageReader& reader, const std::string& image, int disk, OutputSink& sink) {
    const std::optional<FileSystemCuts> fileSystem = cutFileSystem(reader, disk);
    if (reader.error()) return cannotRead(reader, image);
    if (!fileSystem) {
        const std::string name = printable(image);
        std::fprintf(stderr, "d88cut: %s: disk %d holds no file system d88cut knows; d88info %s shows what it holds\n",
                     name.c_str(), disk, name.c_str());
        return 1;
    }
    bool failed = false;
    std::string reason;
    // Directories first, so that an empty one is there too.
    for (std::size_t i = 0; i < fileSystem->listing.entries.size(); ++i) {
        if (fileSystem->listing.entries[i].type != d88fs::FileType::Directory) continue;
        if (!sink.makeDirectory(fileSystem->paths[i], reason)) {
            std::fprintf(stderr, "d88cut: %s: %s\n", fileSystem->paths[i].c_str(), reason.c_str());
            failed = true;
        }
    }
    // A file read short fails the command, as a run read short does not.
    // Each file is read again as it is written, so that only one file's
    // bytes are held at a time.
    for (const FileCut& file : fileSystem->files) {
        const d88fs::Bytes bytes = readFileBytes(reader, *fileSystem, file);
        if (reader.error()) return cannotRead(reader, image);
        if (!file.whole()) failed = true;
        if (!writeOutput(file, bytes, file.whole() ? std::string() : fileShortReason(file), sink)) failed = true;
    }
    // The files listed are written; those past where the listing stopped
    // are not, and the command fails for them.
    const std::string stop = listingStopText(*fileSystem);
    if (!stop.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "d88cut: %s: disk %d: %s\n", printable(image).c_str(), disk, stop.c_str());
        failed = true;
    }
    return flushedStdout("d88cut") && !failed ? 0 : 1;
}

}  // namespace d88
