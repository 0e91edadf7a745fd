#include "CutCommand.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "Cuts.h"
#include "DiskImageReader.h"
#include "ExtractFile.h"
#include "Printable.h"
#ifndef _WIN32
#include "SignalCleanup.h"
#endif

namespace d88 {
namespace {

// The process's one reader; it lives until exit, which closes the image.
DiskImageReader reader;

// "ファイルをオープンできません." in Shift_JIS, for Japanese Windows consoles.
constexpr char kOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";

const char* const kHelp =
    "Cuts a fixed list of sector runs out of the first disk of a D88 floppy-disk image\n"
    "into files in the current directory, announcing each file on standard output.\n"
    "An existing file is replaced only by whole new contents. d88info IMAGE shows\n"
    "what an image holds and what would be cut from it.\n";

// --help and --version, the only arguments d88cut answers itself; any other
// is an image path. Returns the exit status, or -1 when neither was asked.
int answerHelpOrVersion(int argc, char** argv, const char* program) {
    if (argc != 2) return -1;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: %s [d88file]\n%s", program, kHelp);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("d88cut %s\n", D88_VERSION);
        return 0;
    }
    return -1;
}

// The Shift_JIS line as it has always been, then one that names the file and
// the reason for terminals that cannot show it.
void reportOpenFailure(const char* path, int error) {
    std::fputs(kOpenFailure, stderr);
    std::fprintf(stderr, "d88cut: %s: cannot open: %s\n", printable(path).c_str(),
                 std::generic_category().message(error != 0 ? error : ENOENT).c_str());
}

// Said when not one run could be read, so that a wrong image is not taken
// for a run that worked on nothing.
void reportNothingCut(const char* path) {
    const std::string name = printable(path);
    std::fprintf(stderr, "d88cut: %s: not one run could be read, nothing was cut; d88info %s shows why\n",
                 name.c_str(), name.c_str());
}

}  // namespace

int runCutCommand(int argc, char** argv) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "d88cut";
    const int answered = answerHelpOrVersion(argc, argv, program);
    if (answered >= 0) return answered;
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s [d88file]\n", program);
        return 1;
    }
    errno = 0;
    if (!reader.open(argv[1])) {
        reportOpenFailure(argv[1], errno);
        return 1;
    }
#ifdef SIGPIPE
    // A closed pipe on standard output is reported below, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifndef _WIN32
    installTemporaryCleanup();
#endif
    prepareForCutting(reader);

    bool failed = false;
    bool anyRead = false;
    forEachCut([&](const Cut& cut) {
        const ExtractResult result =
            extractFile(reader, cut.name, cut.track, cut.cylinder, cut.head, cut.sector,
                        cut.sizeCode, cut.skip, cut.length);
        if (result == ExtractResult::WriteFailed) failed = true;
        if (result != ExtractResult::NotRead) anyRead = true;
    });
    // Exit status 0 all the same: callers may rely on it.
    if (!anyRead) reportNothingCut(argv[1]);

    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("d88cut: standard output: cannot write\n", stderr);
        failed = true;
    }
    return failed ? 1 : 0;
}

}  // namespace d88
