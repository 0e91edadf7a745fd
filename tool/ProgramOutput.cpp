#include "ProgramOutput.h"

#include <cstdio>

#include "Printable.h"

namespace d88 {

std::string programName(int argc, char** argv, const char* fallback) {
    return printable(argc > 0 && argv[0] != nullptr ? argv[0] : fallback);
}

bool flushedStdout(const char* program) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "%s: standard output: cannot write\n", program);
    return false;
}

}  // namespace d88
