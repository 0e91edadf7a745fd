// Writing a format whose files all lie in one directory area of fixed
// entries and whose FAT has a byte a cluster (N88-BASIC, Hu-BASIC): a new
// file in the first slot killed or never used, its clusters in the format's
// order, the last one's end code saying the sectors it uses; deletion as the
// format kills an entry. Internal to d88fs.
#pragma once

#include "Writers.h"

namespace d88fs {
namespace detail {

struct AreaFormat {
    std::size_t entrySize;
    std::size_t nameSize, extensionSize;
    // Whether an entry's slot can take a new one: killed or never used.
    bool (*freeSlot)(const unsigned char* entry);
    // The entry of a new file: fields (name then extension), its first
    // cluster and its bytes as stored.
    Bytes (*makeEntry)(const Bytes& fields, const NewFile& file, int startCluster, std::size_t size);
    // An entry marked as the format deletes it.
    void (*kill)(unsigned char* entry);
    // The clusters in the order new files take them.
    std::vector<int> (*order)(const Volume& volume);
    bool recordsSize;        // binary and BASIC files record their size, at most 65,535 bytes
    unsigned char textEnd;   // the mark an ASCII file ends with
};

void putInArea(const AreaFormat& format, WriteTrace& device, Volume& volume, const std::vector<NewFile>& files,
               bool replace, ChangeResult& result);
void removeFromArea(const AreaFormat& format, WriteTrace& device, Volume& volume,
                    const std::vector<std::size_t>& entries, bool force, ChangeResult& result);

}  // namespace detail
}  // namespace d88fs
