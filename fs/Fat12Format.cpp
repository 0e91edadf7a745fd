// A blank FAT12 volume as Microsoft's FAT overview lays it out: the boot
// sector with its parameter block, the FATs after the reserved sectors, the
// root directory after them, the clusters after that.
#include <algorithm>
#include <cstring>

#include "Fat12BootLayout.h"
#include "Fat12Layout.h"
#include "Formatting.h"

namespace d88fs {
namespace {

void put16(Bytes& out, std::size_t at, unsigned value) {
    out[at] = static_cast<unsigned char>(value & 0xFF);
    out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void put32(Bytes& out, std::size_t at, std::uint32_t value) {
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

void putText(Bytes& out, std::size_t at, const char* text, std::size_t size) {
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), size, ' ');
    std::copy_n(text, std::min(size, std::strlen(text)), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// The jump over the parameter block to the boot code: EB 3C (a short jump
// to 0x3E), then a NOP.
constexpr unsigned char kJumpCode[] = {0xEB, 0x3C, 0x90};
// The boot code of a disk that holds no system: interrupts off, then HLT
// for ever, so that booting it stops there instead of running data.
constexpr unsigned char kHaltCode[] = {0xFA, 0xF4, 0xEB, 0xFD};
// The OEM name the FAT overview recommends, the one most systems expect.
constexpr const char* kOem = "MSWIN4.1";
constexpr const char* kNoLabel = "NO NAME";
constexpr const char* kTypeName = "FAT12";
// The bytes of sectors no structure uses: the fill of a freshly formatted track.
constexpr unsigned char kFill = 0xE5;

Bytes bootSector(const FatShape& s, std::uint32_t serial) {
    Bytes b(static_cast<std::size_t>(s.sectorSize), 0x00);
    std::copy(std::begin(kJumpCode), std::end(kJumpCode), b.begin() + fat::kJump);
    putText(b, fat::kOemName, kOem, fat::kOemNameSize);
    put16(b, fat::kBytesPerSector, static_cast<unsigned>(s.sectorSize));
    b[fat::kSectorsPerCluster] = static_cast<unsigned char>(s.sectorsPerCluster);
    put16(b, fat::kReservedSectors, static_cast<unsigned>(s.reservedSectors));
    b[fat::kFatCount] = static_cast<unsigned char>(s.fatCount);
    put16(b, fat::kRootEntries, static_cast<unsigned>(s.rootEntries));
    put16(b, fat::kTotalSectors16, static_cast<unsigned>(s.totalSectors));
    b[fat::kMedia] = s.media;
    put16(b, fat::kFatSectors, static_cast<unsigned>(s.fatSectors));
    put16(b, fat::kSectorsPerTrack, static_cast<unsigned>(s.sectorsPerTrack));
    put16(b, fat::kHeads, static_cast<unsigned>(s.heads));
    b[fat::kDriveNumber] = 0x00;
    b[fat::kBootSignature] = fat::kExtendedBootSignature;
    put32(b, fat::kVolumeId, serial);
    putText(b, fat::kVolumeLabelField, kNoLabel, fat::kVolumeLabelFieldSize);
    putText(b, fat::kFileSystemType, kTypeName, fat::kFileSystemTypeSize);
    std::copy(std::begin(kHaltCode), std::end(kHaltCode), b.begin() + fat::kBootCode);
    b[fat::kSignature] = 0x55;
    b[fat::kSignature + 1] = 0xAA;
    return b;
}

}  // namespace

std::vector<Bytes> blankFat12(const FatShape& s, std::uint32_t serial) {
    const auto size = static_cast<std::size_t>(s.sectorSize);
    if (size < fat::kBootSectorMinimum) return {};  // the signature lies past a smaller sector
    std::vector<Bytes> sectors(static_cast<std::size_t>(s.totalSectors), Bytes(size, kFill));
    sectors[0] = bootSector(s, serial);
    for (int r = 1; r < s.reservedSectors; ++r) sectors[static_cast<std::size_t>(r)].assign(size, 0x00);
    // Entry 0 holds the media byte with its high bits set, entry 1 an end
    // code; every other entry is free.
    for (int copy = 0; copy < s.fatCount; ++copy) {
        const int first = s.reservedSectors + copy * s.fatSectors;
        for (int f = 0; f < s.fatSectors; ++f) sectors[static_cast<std::size_t>(first + f)].assign(size, 0x00);
        Bytes& head = sectors[static_cast<std::size_t>(first)];
        head[0] = s.media;
        head[1] = 0xFF;
        head[2] = 0xFF;
    }
    // The root directory: every entry the end mark 0x00.
    const int rootFirst = s.reservedSectors + s.fatCount * s.fatSectors;
    const int rootSectors = (s.rootEntries * static_cast<int>(fat::kEntrySize) + s.sectorSize - 1) / s.sectorSize;
    for (int r = 0; r < rootSectors; ++r) sectors[static_cast<std::size_t>(rootFirst + r)].assign(size, 0x00);
    return sectors;
}

}  // namespace d88fs
