#include "ExtractFile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Cuts.h"
#include "OutputFile.h"

namespace d88 {
namespace {

static_assert(longestCut() <= kCutBufferSize, "every built-in cut fits the cut buffer");

// Shared by every extraction and never cleared between them: each run is read
// into it from the first byte on.
unsigned char cutBuffer[kCutBufferSize];

}  // namespace

void prepareForCutting(DiskImageReader& reader) {
    reader.selectDisk(0);
    reader.setSectorRange(1, 16);
}

ExtractResult extractFile(DiskImageReader& reader, const char* name, int track, int c, int h,
                          int r, int n, int skip, int length) {
    if (skip < 0 || length < 0 || skip > kCutBufferSize - length) return ExtractResult::NotRead;
    const int wanted = skip + length;
    const int got = reader.readRun(track, c, h, r, n, cutBuffer, wanted);
    if (got == 0) return ExtractResult::NotRead;

    std::printf("cutting ... %s\n", name);
    if (got < wanted) {
        // Bytes an earlier cut left in the buffer, or a short sector's partial
        // copy, must never reach the file.
        std::memset(cutBuffer + got, 0, static_cast<std::size_t>(wanted - got));
        const int readable = got > skip ? got - skip : 0;
        std::fprintf(stderr, "d88cut: %s: only %d of %d bytes could be read; the rest is zero\n",
                     name, readable, length);
    }
    std::string reason;
    if (!writeFileReplacing(name, cutBuffer + skip, static_cast<std::size_t>(length), reason)) {
        std::fprintf(stderr, "d88cut: %s: %s\n", name, reason.c_str());
        return ExtractResult::WriteFailed;
    }
    return ExtractResult::Written;
}

}  // namespace d88
