#include "MapOutput.h"

#include <cstdio>
#include <cstring>

#include "OutputFile.h"
#include "Printable.h"
#ifdef _WIN32
#include "WidePath.h"
#endif

namespace d88 {
namespace {

// Output paths are UTF-8 inside the programs; on Windows an argument comes
// in the ANSI code page.
std::string pathOf(const char* argument) {
#ifdef _WIN32
    return utf8Argument(argument);
#else
    return argument;
#endif
}

}  // namespace

bool writeMapOutput(const char* program, const char* target, const std::string& svg,
                    const std::vector<const char*>& images) {
    if (std::strcmp(target, "-") == 0) {
        std::fwrite(svg.data(), 1, svg.size(), stdout);
        return true;
    }
    std::vector<FileIdentity> refuse;
    for (const char* image : images) {
        FileIdentity identity;
        if (identityOfPath(pathOf(image), identity)) refuse.push_back(identity);
    }
    std::string reason;
    if (writeMapFile(pathOf(target), reinterpret_cast<const unsigned char*>(svg.data()), svg.size(), refuse, reason)) {
        return true;
    }
    std::fprintf(stderr, "%s: %s: %s\n", program, printable(target).c_str(), reason.c_str());
    return false;
}

}  // namespace d88
