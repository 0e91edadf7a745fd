// N88-BASIC's disk BASIC's on-disk records: byte offsets and sizes, read with d88::le16/le32
// byte by byte.
#pragma once

#include <cstddef>

namespace d88fs {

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

}  // namespace d88fs
