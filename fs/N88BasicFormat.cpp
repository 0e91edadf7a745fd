// A blank N88-BASIC 2D data disk: the system track (cylinder 18, head 1)
// with a directory of entries never used, the ID sector and three FATs that
// reserve the system track's two clusters; every other byte 0xFF, but for a
// Z80 return at the start of track 0 sector 1, so that booting the data disk
// goes back to BASIC.
#include "Formatting.h"
#include "N88BasicLayout.h"

namespace d88fs {
namespace {

constexpr int kTracks = 80, kSectorsPerTrack = 16, kSectorSize = 256;
constexpr int kSystemTrack = 37;  // cylinder 18, head 1
constexpr int kDirectoryFirst = 1, kDirectoryLast = 12, kIdSector = 13, kFatFirst = 14, kFatLast = 16;
constexpr int kSectorsPerCluster = 8;
constexpr unsigned char kFill = 0xFF;
constexpr unsigned char kZ80Return = 0xC9;
// The ID sector: no disk attribute (0x00), the file count asked for at
// start-up (0xFF), no start-up command (0x00 on).
constexpr unsigned char kIdAttribute = 0x00, kIdFiles = 0xFF;

}  // namespace

std::vector<Bytes> blankN88Basic2D() {
    const auto size = static_cast<std::size_t>(kSectorSize);
    std::vector<Bytes> sectors(static_cast<std::size_t>(kTracks * kSectorsPerTrack), Bytes(size, kFill));
    sectors[0][0] = kZ80Return;
    auto system = [&](int r) -> Bytes& {
        return sectors[static_cast<std::size_t>(kSystemTrack * kSectorsPerTrack + r - 1)];
    };
    for (int r = kDirectoryFirst; r <= kDirectoryLast; ++r) system(r).assign(size, n88::kUnused);
    Bytes& id = system(kIdSector);
    id.assign(size, 0x00);
    id[0] = kIdAttribute;
    id[1] = kIdFiles;
    // The system track's clusters, 74 and 75, reserved in every copy.
    const int firstSystem = kSystemTrack * kSectorsPerTrack / kSectorsPerCluster;
    const int systemClusters = kSectorsPerTrack / kSectorsPerCluster;
    for (int r = kFatFirst; r <= kFatLast; ++r) {
        Bytes& fat = system(r);
        fat.assign(size, static_cast<unsigned char>(n88::kFreeCluster));
        for (int c = firstSystem; c < firstSystem + systemClusters; ++c) {
            fat[static_cast<std::size_t>(c)] = static_cast<unsigned char>(n88::kReservedCluster);
        }
    }
    return sectors;
}

}  // namespace d88fs
