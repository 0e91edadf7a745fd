/*
 * Keeps written files in a vector searched by exact name, so a rewrite replaces the contents in
 * place and the file keeps its position.
 */
#include "OutputSink.h"

namespace d88 {

bool MemorySink::write(const char* name, const unsigned char* data, std::size_t size, std::uint64_t zeros,
                       std::string&) {
    std::vector<unsigned char> bytes(data, data + size);
    for (File& file : files_) {
        if (file.name == name) {
            file.bytes = std::move(bytes);
            file.zeros = zeros;
            return true;
        }
    }
    files_.push_back({name, std::move(bytes), zeros});
    return true;
}

}  // namespace d88
