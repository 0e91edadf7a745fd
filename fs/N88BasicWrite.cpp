// Writing N88-BASIC's disk BASIC: an entry's attribute says its type (0x80
// BASIC, 0x01 binary, 0 ASCII) and its bytes 11-15 are 0xFF; a file is its
// whole sectors, the last cluster's FAT byte 0xC0 + the sectors used, every
// FAT copy written alike. New clusters go outward from the system track, the
// one below it first, then the one above, alternating, so that files stay
// near the directory (the order is not documented; this is the choice made).
// Deletion: first name byte 0x00, clusters 0xFF.
#include "AreaWrite.h"
#include "N88BasicLayout.h"

namespace d88fs {
namespace detail {
namespace {

constexpr std::size_t kFilled = 0x0B;  // bytes 11-15, 0xFF

bool freeSlot(const unsigned char* p) { return p[0] == n88::kKilled || p[0] == n88::kUnused; }

Bytes makeEntry(const Bytes& fields, const NewFile& file, int start, std::size_t) {
    Bytes e(n88::kEntrySize, 0xFF);
    std::copy(fields.begin(), fields.end(), e.begin() + n88::kName);
    e[n88::kAttributes] = static_cast<unsigned char>(file.type == FileType::Basic ? n88::kBasic
                                                     : file.type == FileType::Binary ? n88::kBinary
                                                                                     : 0);
    e[n88::kStartCluster] = static_cast<unsigned char>(start);
    static_assert(n88::kStartCluster + 1 == kFilled, "the filled bytes follow the start cluster");
    return e;
}

void kill(unsigned char* p) { p[0] = n88::kKilled; }

std::vector<int> outward(const Volume& volume) {
    int low = -1, high = -1;
    for (int c = 0; c < volume.clusterCount; ++c) {
        if (!volume.system[static_cast<std::size_t>(c)]) continue;
        if (low < 0) low = c;
        high = c;
    }
    std::vector<int> order;
    if (low < 0) low = high = volume.clusterCount / 2;
    for (int d = 1; low - d >= 0 || high + d < volume.clusterCount; ++d) {
        if (low - d >= 0) order.push_back(low - d);
        if (high + d < volume.clusterCount) order.push_back(high + d);
    }
    return order;
}

constexpr AreaFormat kN88Area{n88::kEntrySize, n88::kNameSize, n88::kExtensionSize, freeSlot, makeEntry, kill,
                              outward, false, 0x1A};

void put(WriteTrace& device, Volume& volume, const std::vector<NewFile>& files, bool replace, ChangeResult& result) {
    putInArea(kN88Area, device, volume, files, replace, result);
}

void remove(WriteTrace& device, Volume& volume, const std::vector<std::size_t>& entries, bool force,
            ChangeResult& result) {
    removeFromArea(kN88Area, device, volume, entries, force, result);
}

}  // namespace

extern const Writer kN88BasicWriter = {"n88_basic", put, remove};

}  // namespace detail
}  // namespace d88fs
