#include "CutCommand.h"

#include <csignal>
#include <cstdio>

#include "Cuts.h"
#include "DiskImageReader.h"
#include "ExtractFile.h"

namespace d88 {
namespace {

// The process's one reader; it lives until exit, which closes the image.
DiskImageReader reader;

// "ファイルをオープンできません." in Shift_JIS, for Japanese Windows consoles.
constexpr char kOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";

}  // namespace

int runCutCommand(int argc, char** argv) {
    if (argc != 2) {
        const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "d88cut";
        std::fprintf(stderr, "Usage: %s [d88file]\n", program);
        return 1;
    }
    if (!reader.open(argv[1])) {
        std::fputs(kOpenFailure, stderr);
        return 1;
    }
#ifdef SIGPIPE
    // A closed pipe on standard output is reported below, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    prepareForCutting(reader);

    bool failed = false;
    forEachCut([&](const Cut& cut) {
        const ExtractResult result =
            extractFile(reader, cut.name, cut.track, cut.cylinder, cut.head, cut.sector,
                        cut.sizeCode, cut.skip, cut.length);
        if (result == ExtractResult::WriteFailed) failed = true;
    });

    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("d88cut: standard output: cannot write\n", stderr);
        failed = true;
    }
    return failed ? 1 : 0;
}

}  // namespace d88
