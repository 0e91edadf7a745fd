/*
 * Copies one disk's bytes onto the end of a buffer, testing its size field against the header size
 * and the disk's limit before the buffer grows.
 */
#include "DiskBytes.h"

namespace d88 {

DiskBytesStatus appendDiskBytes(DiskImageReader& reader, ByteSource& source, std::vector<unsigned char>& out,
                                std::error_code& error) {
    const std::int64_t size = reader.diskSizeField();
    if (size < static_cast<std::int64_t>(kImageHeaderSize)) return DiskBytesStatus::SizeTooSmall;
    if (reader.diskLimit() - reader.diskStart() < size) return DiskBytesStatus::CutShort;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size));
    error = source.read(reader.diskStart(), ByteSpan(out.data() + at, static_cast<std::size_t>(size)));
    if (error) {
        // Cuts back to the old length, so disks appended earlier survive a failed read.
        out.resize(at);
        return DiskBytesStatus::ReadError;
    }
    return DiskBytesStatus::Ok;
}

}  // namespace d88
