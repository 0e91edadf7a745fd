#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace d88 {
namespace {

// Temporary names tried beside the target; one left by a killed run, or one of
// another run in the same directory, is never opened, only passed over.
constexpr int kTemporaryNames = 100;

std::string systemReason(int error) { return std::generic_category().message(error); }

}  // namespace

bool writeFileReplacing(const std::string& path, const unsigned char* data, std::size_t size,
                        std::string& reason) {
    std::string temporary;
    std::FILE* out = nullptr;
    int error = 0;
    for (int i = 0; i < kTemporaryNames && out == nullptr; ++i) {
        temporary = path + ".d88cut-" + std::to_string(i) + ".tmp";
        errno = 0;
        // "x": create a new file only, never open one that exists (or a link).
        out = std::fopen(temporary.c_str(), "wbx");
        error = errno;
        if (out == nullptr && error != EEXIST) break;
    }
    if (out == nullptr) {
        reason = "cannot create a temporary file beside it: " + systemReason(error);
        return false;
    }

    errno = 0;
    const bool written = std::fwrite(data, 1, size, out) == size && std::fflush(out) == 0;
    error = errno;
    const bool closed = std::fclose(out) == 0;
    if (written && !closed) error = errno;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        reason = "cannot write: " + systemReason(error != 0 ? error : EIO);
        return false;
    }

    std::error_code renameError;
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        std::remove(temporary.c_str());
        reason = "cannot replace the file: " + renameError.message();
        return false;
    }
    return true;
}

}  // namespace d88
