/*
 * Sends a finished map to standard output or to a file, and decides whether two arguments mean one
 * file. For a file, the identities of the images are gathered first and handed to writeMapFile as
 * the ones to refuse, and what it gives as the reason is printed when it fails. Both functions
 * turn arguments into paths through argumentText before asking the system about them.
 */
#include "MapOutput.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ArgumentText.h"
#include "OutputFile.h"
#include "Printable.h"
#ifdef _WIN32
#include "WidePath.h"
#endif

namespace d88 {
namespace {

// path made absolute, its links resolved as far as it exists, and in
// normal form; as lexically normal as it is where the system cannot say.
std::filesystem::path normalised(const std::string& path) {
#ifdef _WIN32
    const std::filesystem::path given(widePath(path));
#else
    const std::filesystem::path given(path);
#endif
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(given, error);
    if (error) return given.lexically_normal();
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(whole, error);
    return error ? whole.lexically_normal() : resolved;
}

}  // namespace

bool namesSameFile(const char* a, const char* b) {
    FileIdentity first, second;
    const bool firstExists = identityOfPath(argumentText(a), first);
    const bool secondExists = identityOfPath(argumentText(b), second);
    // A file that exists cannot be one that does not, so paths are compared only when neither has
    // an identity: "map.svg" and "./map.svg" then come to the same absolute path.
    if (firstExists || secondExists) return firstExists && secondExists && first == second;
    return normalised(argumentText(a)) == normalised(argumentText(b));
}

bool writeMapOutput(const char* program, const char* target, const std::string& svg,
                    const std::vector<const char*>& images) {
    if (std::strcmp(target, "-") == 0) {
        std::fwrite(svg.data(), 1, svg.size(), stdout);
        return true;
    }
    std::vector<FileIdentity> refuse;
    for (const char* image : images) {
        FileIdentity identity;
        // Identities rather than names are kept, so an image reached by another spelling or a link
        // still matches. An image without one adds nothing to the list.
        if (identityOfPath(argumentText(image), identity)) refuse.push_back(identity);
    }
    std::string reason;
    if (writeMapFile(argumentText(target), reinterpret_cast<const unsigned char*>(svg.data()), svg.size(), refuse, reason)) {
        return true;
    }
    std::fprintf(stderr, "%s: %s: %s\n", program, printable(target).c_str(), reason.c_str());
    return false;
}

}  // namespace d88
