/*
 * Holds a disk image in memory, lets a reader parse it and overwrites sector data in place. The
 * overlap check indexes the extents of all the image's disks on its first call and keeps that
 * index from then on, so it stays right only while patches leave headers and track tables alone.
 */
#include "ImageEdit.h"

#include <algorithm>
#include <cstring>

namespace d88edit {

// source_ takes the address of bytes_ and reader_ takes source_, so the members must stay declared
// in this order.
ImageEdit::ImageEdit(Bytes bytes)
    : bytes_(std::move(bytes)), source_(bytes_.data(), bytes_.size()), reader_(source_) {}

void ImageEdit::indexExtents() {
    indexed_ = true;
    // A reader of its own, so that the caller's selected disk stays selected.
    d88::DiskImageReader scan(source_);
    std::vector<d88::SectorEntry> sectors(256);
    for (int disk = 0; disk < scan.diskCount(); ++disk) {
        if (!scan.selectDisk(disk)) continue;
        const std::int64_t start = scan.diskStart();
        extents_.push_back({start, start + static_cast<std::int64_t>(d88::kImageHeaderSize), disk, -1});
        for (int track = 0; track < static_cast<int>(d88::kTrackCount); ++track) {
            if (!scan.hasTrack(track)) continue;
            d88::TrackListing listed{};
            // A full buffer may have cut the list short, so the track is listed again with twice
            // the room, 256 then 512 entries.
            for (;;) {
                listed = scan.listSectors(track, d88::Span<d88::SectorEntry>(sectors.data(), sectors.size()));
                if (!listed.full) break;
                sectors.resize(sectors.size() * 2);
            }
            for (int i = 0; i < listed.count; ++i) {
                const d88::SectorEntry& s = sectors[static_cast<std::size_t>(i)];
                const std::int64_t begin = s.dataOffset - static_cast<std::int64_t>(d88::kSectorHeaderSize);
                extents_.push_back({begin, s.dataOffset + s.available, disk, track});
            }
        }
    }
    std::sort(extents_.begin(), extents_.end(), [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
    for (const Extent& e : extents_) longest_ = std::max(longest_, e.end - e.begin);
}

// Ranges are half open. With a longest extent of 300 bytes and begin at 1000, the search starts at
// extents from 700 on: one that begins at 699 ends at 999 at the latest.
bool ImageEdit::shared(int disk, int track, std::int64_t begin, std::int64_t end) {
    if (!indexed_) indexExtents();
    // Extents begin in order: none that begins a longest extent before
    // begin, or at end or later, can overlap.
    const auto first = std::lower_bound(extents_.begin(), extents_.end(), begin - longest_,
                                        [](const Extent& e, std::int64_t at) { return e.begin < at; });
    for (auto it = first; it != extents_.end(); ++it) {
        const Extent& e = *it;
        if (e.begin >= end) break;
        if (e.end <= begin) continue;
        if (e.disk != disk || e.track != track) return true;
    }
    return false;
}

void ImageEdit::patch(std::int64_t offset, const Bytes& data) {
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!data.empty()) std::memcpy(bytes_.data() + offset, data.data(), data.size());
}

}  // namespace d88edit
