// The on-disk records of the three file systems: byte offsets and sizes,
// read with d88::le16/le32 byte by byte.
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
constexpr unsigned char kStoredE5 = 0x05;        // first name byte stands for 0xE5

constexpr unsigned kReadOnly = 0x01;
constexpr unsigned kHidden = 0x02;
constexpr unsigned kSystem = 0x04;
constexpr unsigned kVolumeLabel = 0x08;
constexpr unsigned kDirectory = 0x10;
constexpr unsigned kLongName = 0x0F;             // read-only, hidden, system and label: a long-name part
}  // namespace fat

// N88-BASIC's disk BASIC: one system track holds the directory, the ID
// sector and three copies of the FAT; the FAT has one byte per cluster.
namespace n88 {
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kName = 0x00;        // 6 bytes, space padded
constexpr std::size_t kNameSize = 6;
constexpr std::size_t kExtension = 0x06;   // 3 bytes
constexpr std::size_t kExtensionSize = 3;
constexpr std::size_t kAttributes = 0x09;
constexpr std::size_t kStartCluster = 0x0A;

constexpr unsigned char kKilled = 0x00;    // first name byte of a killed file
constexpr unsigned char kUnused = 0xFF;    // first name byte of an entry never used

constexpr unsigned kBinary = 0x01;         // machine code (BSAVE)
constexpr unsigned kWriteProtected = 0x10;
constexpr unsigned kBasic = 0x80;          // BASIC program in intermediate code; neither bit: ASCII

constexpr unsigned kLastCluster = 0xC0;    // 0xC0 + n: the last cluster, n sectors of it used
constexpr unsigned kReservedCluster = 0xFE;
constexpr unsigned kFreeCluster = 0xFF;
}  // namespace n88

// Hu-BASIC: the FAT in logical sector 14, one byte per cluster, and the
// directory of 32-byte entries from logical sector 16.
namespace hu {
constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kMode = 0x00;
constexpr std::size_t kName = 0x01;        // 13 bytes, space padded
constexpr std::size_t kNameSize = 13;
constexpr std::size_t kExtension = 0x0E;   // 3 bytes
constexpr std::size_t kExtensionSize = 3;
constexpr std::size_t kPassword = 0x11;
constexpr std::size_t kSize = 0x12;        // u16
constexpr std::size_t kLoadAddress = 0x14; // u16
constexpr std::size_t kExecAddress = 0x16; // u16
constexpr std::size_t kDate = 0x18;        // 6 BCD bytes: year, month << 4 | weekday, day, hour, minute, second
constexpr std::size_t kDateSize = 6;
constexpr std::size_t kStartCluster = 0x1E; // u16

constexpr unsigned char kNotAFile = 0x00;  // mode of a killed or empty entry
constexpr unsigned char kUnused = 0xFF;    // mode of an entry never used

constexpr unsigned kBin = 0x01;
constexpr unsigned kBas = 0x02;
constexpr unsigned kAsc = 0x04;
constexpr unsigned kHidden = 0x10;
constexpr unsigned kReadOnly = 0x40;
constexpr unsigned kDirectoryMark = 0x80;

constexpr unsigned kFreeCluster = 0x00;
constexpr unsigned kLastCluster = 0x80;    // 0x80 + n: the last cluster, n + 1 sectors of it used
constexpr unsigned char kEndOfText = 0x1A; // ends an ASCII file whose size is not recorded
}  // namespace hu

}  // namespace d88fs
