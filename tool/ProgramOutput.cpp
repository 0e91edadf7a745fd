#include "ProgramOutput.h"

#include <cstdio>
#include <cstring>

#include "D88Layout.h"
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

bool parseDiskNumber(const char* text, int& disk) {
    if (*text == '\0' || std::strlen(text) > 2) return false;
    int value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
    }
    disk = value;
    return true;
}

bool parseDisk(const char* text, int& disk) {
    int value = 0;
    if (!parseDiskNumber(text, value) || value >= kMaxDisks) return false;
    disk = value;
    return true;
}

}  // namespace d88
