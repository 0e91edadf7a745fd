#include "CutCommand.h"

#include <cstdio>
#include <cstring>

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

const char* const kHelp =
    "Cuts a fixed list of sector runs out of the first disk of a D88 floppy-disk image\n"
    "into files in the current directory, announcing each file on standard output.\n"
    "An existing file is replaced only by whole new contents. d88info IMAGE shows\n"
    "what an image holds and what would be cut from it.\n";

bool flushed() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fputs("d88cut: standard output: cannot write\n", stderr);
    return false;
}

// --help and --version, the only arguments d88cut answers itself; any other
// is an image path. Returns the exit status, or -1 when neither was asked.
int answerHelpOrVersion(int argc, char** argv, const std::string& program) {
    if (argc != 2) return -1;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: %s [d88file]\n%s", program.c_str(), kHelp);
    } else if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("d88cut %s\n", D88_VERSION);
    } else {
        return -1;
    }
    return flushed() ? 0 : 1;
}

// The Shift_JIS line as it has always been, then one that names the file and
// the reason for terminals that cannot show it.
void reportOpenFailure(const char* path, int error) {
    std::fputs(kOpenFailure, stderr);
    std::fprintf(stderr, "d88cut: %s: cannot open: %s\n", printable(path).c_str(), errorText(error).c_str());
}

int cannotRead(const DiskImageReader& reader, const std::string& image) {
    std::fprintf(stderr, "d88cut: %s: cannot read: %s\n", printable(image).c_str(),
                 errorText(reader.readError()).c_str());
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

int runCutCommand(int argc, char** argv, DiskImageReader& reader, unsigned char* buffer, OutputSink& sink) {
    const std::string program = printable(argc > 0 && argv[0] != nullptr ? argv[0] : "d88cut");
    const int answered = answerHelpOrVersion(argc, argv, program);
    if (answered >= 0) return answered;
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s [d88file]\n", program.c_str());
        return 1;
    }
    if (!reader.open(argv[1])) {
        if (reader.readError() != 0) return cannotRead(reader, argv[1]);
        reportOpenFailure(argv[1], reader.openError());
        return 1;
    }
    return cutImage(reader, argv[1], buffer, sink);
}

int cutImage(DiskImageReader& reader, const std::string& image, unsigned char* buffer, OutputSink& sink) {
    prepareForCutting(reader);
    bool failed = false;
    bool anyRead = false;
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
        anyRead = true;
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
    // Exit status 0 all the same: callers may rely on it.
    if (!anyRead) reportNothingCut(image);
    return flushed() && !failed ? 0 : 1;
}

}  // namespace d88
