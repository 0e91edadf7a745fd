// A blank Hu-BASIC disk: the FAT with the system's clusters chained and the
// entries past the disk's clusters marked used, a directory of entries never
// used, every other sector 0xE5.
#include "Formatting.h"
#include "HuBasicLayout.h"

namespace d88fs {

std::vector<Bytes> blankHuBasic(HuGeometry geometry) {
    const hu::Form& form = geometry == HuGeometry::TwoHD   ? hu::k2HD
                           : geometry == HuGeometry::TwoDD ? hu::k2DD
                                                           : hu::k2D;
    const auto size = static_cast<std::size_t>(hu::kSectorSize);
    const auto count = static_cast<std::size_t>(form.cylinders * hu::kHeads * form.sectorsPerTrack);
    std::vector<Bytes> sectors(count, Bytes(size, hu::kBlankFill));

    // The FAT's sectors end to end: cluster n's low byte at n % 128 of
    // sector n / 128, its high bits (0 for all of these) 128 bytes on.
    Bytes fat(static_cast<std::size_t>(form.fatSectors) * size, hu::kFreeCluster);
    fat[0] = hu::kSystemChain0;
    for (int c = 1; c < form.systemClusters; ++c) fat[static_cast<std::size_t>(c)] = hu::kSystemEnd;
    const int entries = form.fatSectors * static_cast<int>(hu::kClustersPerFatSector);
    for (int c = form.clusterCount; c < entries; ++c) {
        const auto n = static_cast<std::size_t>(c);
        fat[n / hu::kClustersPerFatSector * size + n % hu::kClustersPerFatSector] = hu::kSystemEnd;
    }
    for (int f = 0; f < form.fatSectors; ++f) {
        const auto from = fat.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(f) * size);
        sectors[static_cast<std::size_t>(form.fatFirst + f)].assign(from, from + static_cast<std::ptrdiff_t>(size));
    }
    for (int d = 0; d < hu::kDirectorySectors; ++d) {
        sectors[static_cast<std::size_t>(form.directoryFirst + d)].assign(size, hu::kDirectoryFill);
    }
    return sectors;
}

}  // namespace d88fs
