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

// Creates a new file for writing byte-exact, failing with EEXIST where one
// is there already, link or not. Windows' msvcrt knows no "x" mode; there a
// file is only created where nothing stands, and links need rights to make.
std::FILE* createNew(const std::string& path) {
#ifdef _WIN32
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
        errno = EEXIST;
        return nullptr;
    }
    return std::fopen(path.c_str(), "wb");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

}  // namespace

bool writeFileReplacing(const std::string& path, const unsigned char* data, std::size_t size,
                        std::string& reason) {
    std::string temporary;
    std::FILE* out = nullptr;
    int error = 0;
    for (int i = 0; i < kTemporaryNames && out == nullptr; ++i) {
        temporary = path + ".d88cut-" + std::to_string(i) + ".tmp";
        errno = 0;
        out = createNew(temporary);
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
