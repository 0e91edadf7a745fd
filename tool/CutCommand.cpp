#include "CutCommand.h"

#include <cstdio>

#include "CutRun.h"
#include "Cuts.h"
#include "ErrorText.h"
#include "Printable.h"

namespace d88 {
namespace {

// "ファイルをオープンできません." in Shift_JIS, for Japanese Windows consoles.
constexpr char kOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";

int cannotRead(const DiskImageReader& reader, const std::string& image) {
    std::fprintf(stderr, "d88cut: %s: cannot read: %s\n", printable(image).c_str(),
                 errorText(reader.readError()).c_str());
    return 1;
}

}  // namespace

int runCutCommand(int argc, char** argv, DiskImageReader& reader, unsigned char* buffer, OutputSink& sink) {
    if (argc != 2) {
        const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "d88cut";
        std::fprintf(stderr, "Usage: %s [d88file]\n", printable(program).c_str());
        return 1;
    }
    if (!reader.open(argv[1])) {
        if (reader.readError() != 0) return cannotRead(reader, argv[1]);
        std::fputs(kOpenFailure, stderr);
        return 1;
    }
    return cutImage(reader, argv[1], buffer, sink);
}

int cutImage(DiskImageReader& reader, const std::string& image, unsigned char* buffer, OutputSink& sink) {
    prepareForCutting(reader);
    bool failed = false;
    bool unreadable = reader.readError() != 0;
    forEachCut([&](const Cut& cut) {
        if (unreadable) return;
        const CutOutcome outcome = readCut(reader, cut, buffer);
        // A read error ends the run before this cut: what was written stays
        // whole, and nothing is taken for missing data.
        if (outcome.why.status == Lookup::ReadError) {
            unreadable = true;
            return;
        }
        if (outcome.status == CutStatus::NotWritten) return;
        std::printf("cutting ... %s\n", cut.name);
        if (outcome.status == CutStatus::Short) {
            std::fprintf(stderr, "d88cut: %s: only %d of %d bytes could be read; the rest is zero\n", cut.name,
                         outcome.bytesRead, cut.length);
        }
        std::string reason;
        if (!sink.write(cut.name, buffer + cut.skip, static_cast<std::size_t>(cut.length), reason)) {
            std::fprintf(stderr, "d88cut: %s: %s\n", cut.name, reason.c_str());
            failed = true;
        }
    });
    if (unreadable) {
        std::fflush(stdout);
        return cannotRead(reader, image);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("d88cut: standard output: cannot write\n", stderr);
        failed = true;
    }
    return failed ? 1 : 0;
}

}  // namespace d88
