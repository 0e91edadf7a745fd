// FAT12's on-disk records: byte offsets and sizes, read with d88::le16/le32
// byte by byte.
#pragma once

#include <cstddef>

namespace d88fs {

// FAT12: the boot sector's BIOS parameter block (Microsoft's FAT overview),
// the FAT's 12-bit entries and the 32-byte directory entry.
namespace fat {
constexpr std::size_t kBytesPerSector = 0x0B;    // u16
constexpr std::size_t kSectorsPerCluster = 0x0D; // u8, a power of two
constexpr std::size_t kReservedSectors = 0x0E;   // u16, the boot sector included
constexpr std::size_t kFatCount = 0x10;          // u8
constexpr std::size_t kRootEntries = 0x11;       // u16
constexpr std::size_t kTotalSectors16 = 0x13;    // u16, 0 when the 32-bit count holds it
constexpr std::size_t kMedia = 0x15;             // u8, also the low byte of FAT entry 0
constexpr std::size_t kFatSectors = 0x16;        // u16, sectors of one FAT
constexpr std::size_t kSectorsPerTrack = 0x18;   // u16
constexpr std::size_t kHeads = 0x1A;             // u16
constexpr std::size_t kTotalSectors32 = 0x20;    // u32
constexpr std::size_t kBpbEnd = 0x24;            // the fields above lie before this

constexpr int kFirstCluster = 2;       // entries 0 and 1 are reserved
constexpr int kMaxClusters = 4084;     // a FAT12 volume has fewer than 4085 clusters
constexpr unsigned kFree = 0x000;
constexpr unsigned kReservedEntry = 0x001;
constexpr unsigned kBad = 0xFF7;
constexpr unsigned kEndMin = 0xFF8;    // 0xFF8-0xFFF end a chain
constexpr unsigned kEnd = 0xFFF;       // the end code written

constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kName = 0x00;             // 8 bytes, space padded
constexpr std::size_t kNameSize = 8;
constexpr std::size_t kExtension = 0x08;        // 3 bytes
constexpr std::size_t kExtensionSize = 3;
constexpr std::size_t kAttributes = 0x0B;
constexpr std::size_t kTime = 0x16;             // u16: hour 5 bits, minute 6, seconds / 2 5
constexpr std::size_t kDate = 0x18;             // u16: year - 1980 7 bits, month 4, day 5
constexpr std::size_t kStartCluster = 0x1A;     // u16
constexpr std::size_t kSize = 0x1C;             // u32

constexpr unsigned char kEndOfDirectory = 0x00;  // first name byte: this and every later entry unused
constexpr unsigned char kDeleted = 0xE5;

constexpr unsigned kReadOnly = 0x01;
constexpr unsigned kHidden = 0x02;
constexpr unsigned kSystem = 0x04;
constexpr unsigned kVolumeLabel = 0x08;
constexpr unsigned kDirectory = 0x10;
constexpr unsigned kLongName = 0x0F;             // read-only, hidden, system and label: a long-name part
}  // namespace fat

}  // namespace d88fs
