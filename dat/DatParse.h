// What the two readers of DAT files share: the builder they hand games and
// entries to, which checks every value, and the byte stream they read from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ByteSource.h"
#include "DatFile.h"

namespace d88 {

// The fields of one entry as the DAT spells them.
struct RomFields {
    std::string name, size, crc, md5, sha1;
    bool hasName = false;
};

// Takes a DAT file's games and entries into a set; on failure the set is
// left as it was before the file.
class DatBuilder {
public:
    DatBuilder(DatSet& set, const std::string& path);

    void setName(const std::string& name) { info_.name = name; }
    // A game by its name, and the index its entries are given; false with
    // why past kMaxDatEntries games.
    bool addGame(const std::string& name, std::uint32_t& index, std::string& why);
    // Checks and takes one entry; false with why when a value is malformed.
    bool addRom(std::uint32_t game, const RomFields& rom, std::string& why);

    // Keeps the file as read, or as one that could not be read and drops
    // what it gave.
    void finish();
    void fail(const std::string& why);

private:
    DatSet& set_;
    DatFileInfo info_;
    std::size_t firstEntry_, firstGame_;
};

// The file's bytes in order, read a chunk at a time, with the line reached.
class DatStream {
public:
    explicit DatStream(ByteSource& source) : source_(source) {}
    // The next byte, or -1 at the end; error() says whether a read failed.
    int get() {
        if (at_ == length_ && !fill()) return -1;
        return buffer_[at_++];
    }
    int peek() {
        if (at_ == length_ && !fill()) return -1;
        return buffer_[at_];
    }
    // Fills dest with the next bytes, as many as there are; the count.
    std::size_t read(unsigned char* dest, std::size_t count);
    const std::error_code& error() const { return error_; }

private:
    bool fill();
    ByteSource& source_;
    std::int64_t position_ = 0;
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(64 * 1024);
    std::size_t at_ = 0, length_ = 0;
    std::error_code error_;
};

// Each reads a whole DAT file of its form into builder; false with why
// ("line N: ...") when it cannot.
bool readTextDat(DatStream& in, DatBuilder& builder, std::string& why);
bool readXmlDat(DatStream& in, DatBuilder& builder, std::string& why);

}  // namespace d88
