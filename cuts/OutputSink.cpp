#include "OutputSink.h"

namespace d88 {

bool MemorySink::write(const char* name, const unsigned char* data, std::size_t size, std::string&) {
    std::vector<unsigned char> bytes(data, data + size);
    for (File& file : files_) {
        if (file.name == name) {
            file.bytes = std::move(bytes);
            return true;
        }
    }
    files_.push_back({name, std::move(bytes)});
    return true;
}

}  // namespace d88
