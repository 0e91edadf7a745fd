// The hashes of an image, added to its report: of the file, of each disk, of
// each cut written and each whole file of a disk's file system (read again,
// one at a time), and each disk's content digest.
#pragma once

#include "ByteSource.h"
#include "DiskImageReader.h"
#include "ImageReport.h"

namespace d88 {

// Computes the hashes of an image report that could be read, from the source
// the reader reads and through the reader. withWriteProtectCleared also
// hashes each disk whose write-protect byte is not 0 as if it were. A read
// error makes the report one of an image that cannot be read.
void addHashes(ImageReport& image, DiskImageReader& reader, ByteSource& source, bool withWriteProtectCleared);

}  // namespace d88
