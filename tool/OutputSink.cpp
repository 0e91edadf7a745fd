/*
 * Two places for output to go: one hands the bytes to writeFileReplacing, the other keeps a copy
 * in memory, where writing a name again replaces its earlier bytes.
 */
#include "OutputSink.h"

#include "OutputFile.h"

namespace d88 {

bool DirectorySink::write(const char* name, const unsigned char* data, std::size_t size, std::string& reason) {
    return writeFileReplacing(name, data, size, reason);
}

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
