// What the fuzz targets share: a check that names the property that failed
// before it aborts, so that a finding replayed from the corpus says at once
// what broke, and the disks of an image found from its bytes alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "D88Layout.h"

#define D88_CHECK(holds)                                                                         \
    do {                                                                                         \
        if (!(holds)) {                                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #holds);      \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

namespace d88fuzz {

// Where each disk of the image starts, walked from the size fields: a disk
// is found wherever a whole image header fits, up to 64 of them, and none
// after a disk that ends past INT_MAX. Held in place: no input allocates.
struct DiskStarts {
    std::int64_t at[d88::kMaxDisks];
    int count;

    // Where disk i's part of the file begins; for i = count, the file's end.
    std::int64_t boundary(int i, std::size_t size) const {
        return i < count ? at[i] : static_cast<std::int64_t>(size);
    }
};

inline DiskStarts diskStarts(const std::uint8_t* data, std::size_t size) {
    DiskStarts starts{};
    std::int64_t at = 0;
    while (starts.count < d88::kMaxDisks &&
           static_cast<std::int64_t>(size) - at >= static_cast<std::int64_t>(d88::kImageHeaderSize)) {
        starts.at[starts.count++] = at;
        at += d88::le32(data + at + d88::kDiskSizeOffset);
        if (at > 0x7FFFFFFF) break;
    }
    return starts;
}

}  // namespace d88fuzz
