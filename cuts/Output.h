// One file the tool writes, as decided once for both kinds of cut (a run of
// sectors, a file of the disk's file system): where it goes, how much of it
// could be read, and how a short one ends. d88cut writes it, d88info and the
// page report it. Its bytes are kept by the kind of cut that keeps them.
#pragma once

#include <cstdint>
#include <string>

namespace d88 {

enum class CutStatus {
    Whole,       // every byte read
    Short,       // some bytes read, or none of a file whose entry is there
    NotWritten,  // no byte read of a run: no file
};

// How a short output ends.
enum class ShortEnd {
    ZeroFilled,   // written at its length, zero past the bytes read
    PastDisk,     // its recorded size is past the disk: it ends with the bytes read
    WhereRead,    // its length cannot be known: it ends with the bytes read
};

struct Output {
    std::string path;  // below the current directory, "/" between directories
    CutStatus status = CutStatus::NotWritten;
    std::int64_t bytesRead = 0;  // of its length, bytes read from the image
    // The length it should have (a run's length, a file's recorded size or
    // the sectors of its whole chain), -1 when none can be known.
    std::int64_t length = -1;
    ShortEnd end = ShortEnd::ZeroFilled;  // for a short one
    bool whole() const { return status == CutStatus::Whole; }
    // Its length, or the bytes read when none can be known.
    std::int64_t knownLength() const { return length >= 0 ? length : bytesRead; }
    // The bytes written: its known length, or the bytes read when its
    // recorded size is past the disk.
    std::int64_t writtenLength() const { return !whole() && end == ShortEnd::PastDisk ? bytesRead : knownLength(); }
};

}  // namespace d88
