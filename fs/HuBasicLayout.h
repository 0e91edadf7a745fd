// Hu-BASIC's on-disk records: byte offsets and sizes, read with d88::le16/le32
// byte by byte.
#pragma once

#include <cstddef>

namespace d88fs {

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
constexpr std::size_t kDate = 0x18;        // 5 BCD bytes: year, month << 4 | weekday, day, hour, minute; no seconds
constexpr std::size_t kDateSize = 5;
// The start cluster in 7-bit parts: byte 0x1D << 14 | byte 0x1F << 7 |
// (byte 0x1E & 0x7F).
constexpr std::size_t kStartClusterHigh = 0x1D;
constexpr std::size_t kStartClusterLow = 0x1E;
constexpr std::size_t kStartClusterMiddle = 0x1F;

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
