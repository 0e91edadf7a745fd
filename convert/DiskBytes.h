// One disk of a D88 file as the bytes it is made of: its header's track
// offsets count from the disk's own start, so the bytes go into another file
// as they are, one disk or several end to end.
#pragma once

#include <vector>

#include "ByteSource.h"
#include "DiskImageReader.h"

namespace d88 {

enum class DiskBytesStatus {
    Ok,
    CutShort,       // the file ends before the disk's size field does
    SizeTooSmall,   // the size field is less than the 688-byte header
    ReadError,
};

// Appends the selected disk of reader, read from source (the reader's),
// to out: the size field's bytes from the disk's start. A disk that runs on
// past its size field, as the last one may, ends where the field says.
DiskBytesStatus appendDiskBytes(DiskImageReader& reader, ByteSource& source, std::vector<unsigned char>& out,
                                std::error_code& error);

}  // namespace d88
