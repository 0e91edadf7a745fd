// The FAT12 boot sector past the BIOS parameter block (Fat12Layout.h): the
// fields a blank volume writes, as Microsoft's FAT overview places them.
#pragma once

#include <cstddef>

namespace d88fs {
namespace fat {
constexpr std::size_t kJump = 0x00;            // 3 bytes: a jump to the boot code, then a NOP
constexpr std::size_t kOemName = 0x03;         // 8 bytes
constexpr std::size_t kOemNameSize = 8;
constexpr std::size_t kDriveNumber = 0x24;     // u8: 0x00 for a floppy
constexpr std::size_t kBootSignature = 0x26;   // u8: 0x29 when the three fields after it are there
constexpr std::size_t kVolumeId = 0x27;        // u32: the volume serial number
constexpr std::size_t kVolumeLabelField = 0x2B;  // 11 bytes, space padded
constexpr std::size_t kVolumeLabelFieldSize = 11;
constexpr std::size_t kFileSystemType = 0x36;  // 8 bytes, informative only
constexpr std::size_t kFileSystemTypeSize = 8;
constexpr std::size_t kBootCode = 0x3E;        // where the jump lands
constexpr std::size_t kSignature = 0x1FE;      // 0x55 0xAA, at this offset whatever the sector size
constexpr std::size_t kBootSectorMinimum = 0x200;

constexpr unsigned char kExtendedBootSignature = 0x29;
}  // namespace fat
}  // namespace d88fs
