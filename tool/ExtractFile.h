// The extraction step: one run of sectors into one output file.
#pragma once

#include "DiskImageReader.h"

namespace d88 {

// The one buffer every extraction reads its run into: 327,680 bytes.
constexpr int kCutBufferSize = 0x50000;

enum class ExtractResult {
    NotRead,      // the run yielded no bytes: nothing printed, no file made
    Written,      // announced and written, zero-filled past a short run
    WriteFailed,  // announced, but the file could not be written; reported
};

// Selects the disk the cuts come from, the image's first, and the sector
// numbers its tracks run through, 1 to 16.
void prepareForCutting(DiskImageReader& reader);

// Reads skip + length bytes of the run that starts at the given sector into
// the one shared cut buffer and, if any came back, announces name on standard
// output and writes the length bytes after the first skip to the file name in
// the current directory. Messages go to standard error.
ExtractResult extractFile(DiskImageReader& reader, const char* name, int track, int c, int h,
                          int r, int n, int skip, int length);

}  // namespace d88
