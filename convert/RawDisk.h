// A raw sector image read as a D88 disk: its geometry from its size, by the
// table of the common raw images, or as given; the sectors stored in rising
// order on their tracks, density 0 (double) and status 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MediaFit.h"

namespace d88 {

struct RawGeometry {
    int cylinders, heads, sectors, sectorSize;
    std::int64_t bytes() const { return std::int64_t{cylinders} * heads * sectors * sectorSize; }
};

// "CxHxSxB": C 1 to 82, H 1 or 2, S 1 to 255, B 128 << N for N 0 to 8.
std::optional<RawGeometry> parseRawGeometry(const std::string& text);

// "2d", "2dd", "2hd".
std::optional<MediaClass> parseMediaClass(const std::string& text);

enum class RawSizeStatus {
    Found,
    Ambiguous,      // two geometries have the size: --geometry says which
    UnknownSize,    // no geometry of the table has it
    OtherThanGiven, // the size is not the given geometry's
};

struct RawSize {
    RawSizeStatus status;
    RawGeometry geometry;     // when Found
    MediaClass media;         // the class the geometry is of
    RawGeometry other;        // the second geometry, for Ambiguous
};

// The geometry of a raw image of size bytes: given, when it is, else the
// table's.
RawSize rawGeometryOf(std::int64_t size, const std::optional<RawGeometry>& given);

// The table, as the line that refuses another size gives it.
std::string rawSizeTable();

// "C x H x S x B".
std::string geometryText(const RawGeometry& g);

// The disk as a D88 image of one disk: sectors in rising R, C and H of
// their track, size code from the sector size, density 0, status 0.
// False when the name is longer than 16 bytes.
bool composeRawDisk(const std::vector<unsigned char>& raw, const RawGeometry& geometry, MediaClass media,
                    const std::string& name, std::vector<unsigned char>& out);

}  // namespace d88
