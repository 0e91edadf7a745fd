// A scratch directory of the fuzzing process's own, where each input is
// written as an image file; removed when the process exits.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace d88fuzz {

inline const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("d88fuzz-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchDir(), ignored);
        });
        return path;
    }();
    return dir;
}

// Writes the input as the image file and returns its path.
inline std::string writeInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = (scratchDir() / "input.d88").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) std::abort();
    return path;
}

}  // namespace d88fuzz
