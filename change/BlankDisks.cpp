/*
 * Builds new disks from a fixed table of formats. A caller finds a row by name and hands it to
 * blankDisk, which gets the sectors as one flat list, from the file system code or by plain
 * filling, and lets uniformTracks lay that list out in the row's shape. The shape and the file
 * system parameters of a row therefore have to describe the same disk.
 */
#include "BlankDisks.h"

#include <cstring>

namespace d88 {
namespace {

constexpr unsigned char kMedia2D = 0x00, kMedia2DD = 0x10, kMedia2HD = 0x20;
constexpr unsigned char kEmptyFill = 0xE5;

// The Hu-BASIC geometry is a filler here: blankDisk reads hu for BlankKind::HuBasic alone, as it
// reads fat for BlankKind::Fat12 alone.
BlankFormat fat12(const char* name, UniformShape shape, unsigned char media, d88fs::FatShape fat) {
    return {name, BlankKind::Fat12, shape, media, fat, d88fs::HuGeometry::TwoD};
}

BlankFormat other(const char* name, BlankKind kind, UniformShape shape, unsigned char media,
                  d88fs::HuGeometry hu = d88fs::HuGeometry::TwoD) {
    return {name, kind, shape, media, d88fs::FatShape{}, hu};
}

// FNV-1a over the bytes: a serial number that differs between disks of
// different names and stays the same for the same command.
std::uint32_t serialOf(const char* format, const ComposeBytes& name) {
    // The arithmetic has to stay 32 bits wide and unsigned, since FNV-1a relies on the product
    // wrapping modulo 2^32.
    std::uint32_t hash = 2166136261u;
    auto add = [&](unsigned char byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    for (const char* p = format; *p != '\0'; ++p) add(static_cast<unsigned char>(*p));
    // The zero byte marks where the format ends, so that moving a character from the end of the
    // format to the start of the name changes the bytes hashed.
    add(0);
    for (const unsigned char byte : name) add(byte);
    return hash;
}

}  // namespace

// In a FAT12 row the shape must multiply out to the FAT's sector count: 77 x 2 x 8 = 1232 for the
// first, whose size code 3 gives 128 << 3 = 1024 bytes. The table is built on the first call and
// lives until the program ends.
const std::vector<BlankFormat>& blankFormats() {
    // FAT12: sector size, sectors a cluster, reserved sectors, FATs, sectors
    // a FAT, root entries, sectors, media byte, sectors a track, heads.
    static const std::vector<BlankFormat> table = {
        fat12("fat12-2hd", {77, 2, 8, 3}, kMedia2HD, {1024, 1, 1, 2, 2, 192, 1232, 0xFE, 8, 2}),
        fat12("fat12-2dd", {80, 2, 9, 2}, kMedia2DD, {512, 2, 1, 2, 3, 112, 1440, 0xF9, 9, 2}),
        fat12("fat12-640", {80, 2, 8, 2}, kMedia2DD, {512, 2, 1, 2, 2, 112, 1280, 0xFB, 8, 2}),
        fat12("fat12-1440", {80, 2, 18, 2}, kMedia2HD, {512, 1, 1, 2, 9, 224, 2880, 0xF0, 18, 2}),
        other("n88-2d", BlankKind::N88Basic, {40, 2, 16, 1}, kMedia2D),
        other("hu-2d", BlankKind::HuBasic, {40, 2, 16, 1}, kMedia2D, d88fs::HuGeometry::TwoD),
        other("hu-2dd", BlankKind::HuBasic, {80, 2, 16, 1}, kMedia2DD, d88fs::HuGeometry::TwoDD),
        other("hu-2hd", BlankKind::HuBasic, {77, 2, 26, 1}, kMedia2HD, d88fs::HuGeometry::TwoHD),
        other("empty-2d", BlankKind::Empty, {40, 2, 16, 1}, kMedia2D),
        other("empty-2dd", BlankKind::Empty, {80, 2, 16, 1}, kMedia2DD),
        other("empty-2hd", BlankKind::Empty, {77, 2, 8, 3}, kMedia2HD),
        other("unformatted", BlankKind::Unformatted, {0, 0, 0, 0}, kMedia2D),
    };
    return table;
}

// The match is exact, case included. The pointer leads into the static table, so it stays valid
// and the caller must not free it.
const BlankFormat* findBlankFormat(const std::string& name) {
    for (const BlankFormat& format : blankFormats()) {
        if (name == format.name) return &format;
    }
    return nullptr;
}

std::string blankFormatNames() {
    std::string names;
    for (const BlankFormat& format : blankFormats()) {
        if (!names.empty()) names += ", ";
        names += format.name;
    }
    return names;
}

NewDisk blankDisk(const BlankFormat& format, const ComposeBytes& name) {
    NewDisk disk;
    disk.name = name;
    disk.mediaType = format.mediaType;
    std::vector<d88fs::Bytes> sectors;
    switch (format.kind) {
        case BlankKind::Fat12: sectors = d88fs::blankFat12(format.fat, serialOf(format.name, name)); break;
        case BlankKind::N88Basic: sectors = d88fs::blankN88Basic2D(); break;
        case BlankKind::HuBasic: sectors = d88fs::blankHuBasic(format.hu); break;
        case BlankKind::Empty:
            sectors.assign(static_cast<std::size_t>(format.shape.sectorCount()),
                           ComposeBytes(format.shape.sectorSize(), kEmptyFill));
            break;
        // Leaves before uniformTracks, so the disk has its name and media type but no tracks; the
        // row's shape is all zeros.
        case BlankKind::Unformatted: return disk;
    }
    disk.tracks = uniformTracks(format.shape, sectors);
    return disk;
}

}  // namespace d88
