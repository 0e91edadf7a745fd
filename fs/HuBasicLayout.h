// Hu-BASIC's on-disk records: byte offsets and sizes, read with d88::le16/le32
// byte by byte.
#pragma once

#include <cstddef>

namespace d88fs {

// Hu-BASIC: the FAT from logical sector 14 (2HD: 28), and the directory of
// 32-byte entries from logical sector 16 (2HD: 32). Logical sector L lies on
// track index L / S as sector L % S + 1, S sectors a track; a cluster is 16
// logical sectors.
namespace hu {
// The three geometries. Cluster n's entry is in FAT sector n >> 7: byte
// n & 0x7F holds its low 7 bits and the end flag 0x80, byte 0x80 + (n & 0x7F)
// its bits from 7 up. On 2D, whose 80 clusters need no high bits, those
// bytes are not read.
struct Form {
    int cylinders, sectorsPerTrack;
    int clusterCount;
    int fatFirst, fatSectors;       // logical sectors
    int directoryFirst;             // logical sector; the directory is 16 sectors
    int systemClusters;             // clusters 0 on: the IPL, FAT and directory, chained in the FAT
    bool highBits;                  // whether bytes 0x80 on hold the clusters' high bits
};
constexpr Form k2D{40, 16, 80, 14, 1, 16, 2, false};
constexpr Form k2DD{80, 16, 160, 14, 2, 16, 2, true};
constexpr Form k2HD{77, 26, 250, 28, 2, 32, 3, true};
constexpr int kHeads = 2;
constexpr int kSectorSize = 256, kSizeCode = 1;
constexpr int kSectorsPerCluster = 16;
constexpr int kDirectorySectors = 16;
constexpr std::size_t kHighBits = 0x80;    // in a FAT sector: where the high bits of its clusters start
constexpr std::size_t kClustersPerFatSector = 128;
static_assert(k2D.clusterCount * kSectorsPerCluster == k2D.cylinders * kHeads * k2D.sectorsPerTrack,
              "2D: the clusters fill the disk");
static_assert(k2DD.clusterCount * kSectorsPerCluster == k2DD.cylinders * kHeads * k2DD.sectorsPerTrack,
              "2DD: the clusters fill the disk");
static_assert(k2HD.clusterCount == k2HD.cylinders * kHeads * k2HD.sectorsPerTrack / kSectorsPerCluster,
              "2HD: the whole clusters of the disk");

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
constexpr unsigned kLowBits = 0x7F;
constexpr unsigned kSystemChain0 = 0x01;   // cluster 0 (IPL and FAT) goes on to cluster 1
constexpr unsigned kSystemEnd = 0x8F;      // the system's last clusters, and those past the disk: all 16 sectors used
constexpr unsigned char kDirectoryFill = 0xFF;  // a blank directory: every entry never used
constexpr unsigned char kBlankFill = 0xE5;      // every other sector of a blank disk
constexpr unsigned char kEndOfText = 0x1A; // ends an ASCII file whose size is not recorded
}  // namespace hu

}  // namespace d88fs
