// Where d88cut's files go: the current directory (DirectorySink), or memory
// for the tests, the fuzzers and the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace d88 {

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Stores size bytes, then zeros zero bytes, as the file name; false with
    // reason set when it could not, in which case nothing of the earlier
    // file is lost. The zeros are a short file's fill, never held in memory.
    virtual bool write(const char* name, const unsigned char* data, std::size_t size, std::uint64_t zeros,
                       std::string& reason) = 0;
    // Makes the directory name, and those above it, when not there yet.
    virtual bool makeDirectory(const std::string& name, std::string& reason) = 0;
};

// Files kept in memory in the order written; a name written again replaces
// the earlier bytes, as a file would be. The zeros that end a file are
// counted, not stored.
class MemorySink final : public OutputSink {
public:
    struct File {
        std::string name;
        std::vector<unsigned char> bytes;
        std::uint64_t zeros = 0;  // after the bytes
    };
    bool write(const char* name, const unsigned char* data, std::size_t size, std::uint64_t zeros,
               std::string& reason) override;
    bool makeDirectory(const std::string&, std::string&) override { return true; }
    const std::vector<File>& files() const { return files_; }

private:
    std::vector<File> files_;
};

}  // namespace d88
