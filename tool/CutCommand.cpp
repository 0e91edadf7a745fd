#include "CutCommand.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "CutRun.h"
#include "FileSource.h"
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
    "  --         ends the options: the next argument is the image, whatever its name\n";

// --help and --version, when one of them is the only argument. Returns the
// exit status, or -1 when neither was asked.
int answerHelpOrVersion(int argc, char** argv, const std::string& program) {
    if (argc != 2) return -1;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: %s [d88file]\n%s", program.c_str(), kHelp);
    } else if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("d88cut %s\n", D88_VERSION);
    } else {
        return -1;
    }
    return flushedStdout("d88cut") ? 0 : 1;
}

// The image path: the one argument, or the one after "--". Null when the
// arguments are not that.
const char* imageArgument(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--") != 0) return argv[1];
    if (argc == 3 && std::strcmp(argv[1], "--") == 0) return argv[2];
    return nullptr;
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

}  // namespace

int runCutCommand(int argc, char** argv, OutputSink& sink) {
    const std::string program = programName(argc, argv, "d88cut");
    const int answered = answerHelpOrVersion(argc, argv, program);
    if (answered >= 0) return answered;
    const char* path = imageArgument(argc, argv);
    if (path == nullptr) {
        std::fprintf(stderr, "Usage: %s [d88file]\n", program.c_str());
        return 1;
    }
    std::error_code error;
    const std::unique_ptr<FileSource> source = openImageFile(path, error);
    if (!source) {
        reportOpenFailure(path, error);
        return 1;
    }
    DiskImageReader reader(*source);
    return cutImage(reader, path, sink);
}

int cutImage(DiskImageReader& reader, const std::string& image, OutputSink& sink) {
    bool failed = false;
    const std::vector<CutResult> results = runCuts(reader);
    for (const CutResult& result : results) {
        // A read error ends the run before this cut: what was written stays
        // whole, and nothing is taken for missing data.
        if (result.reason == StopReason::ReadError) return cannotRead(reader, image);
        if (result.status == CutStatus::NotWritten) continue;
        const Cut& cut = result.cut;
        // Announced before the file is written, as the command always has.
        std::printf("cutting ... %s\n", cut.name);
        if (result.status == CutStatus::Short) {
            std::fprintf(stderr, "d88cut: %s: only %d of %d bytes could be read; the rest is zero\n", cut.name,
                         result.bytesRead, cut.length);
        }
        std::string reason;
        if (!sink.write(cut.name, result.bytes.data(), result.bytes.size(), reason)) {
            std::fprintf(stderr, "d88cut: %s: %s\n", cut.name, reason.c_str());
            failed = true;
        }
    }
    // Exit status 0 all the same: callers may rely on it.
    if (!anyCutRead(results)) reportNothingCut(image);
    return flushedStdout("d88cut") && !failed ? 0 : 1;
}

}  // namespace d88
