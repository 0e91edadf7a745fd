#include "DiskImageReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace d88 {

DiskImageReader::DiskImageReader(ByteSource& source) : source_(source) {
    unsigned char header[kImageHeaderSize];
    std::int64_t position = 0;
    while (diskCount_ < kMaxDisks && source.size() - position >= static_cast<std::int64_t>(sizeof header)) {
        if (!readAt(position, header)) return;
        diskStarts_[diskCount_++] = position;
        position += le32(header + kDiskSizeOffset);
        // A disk that ends past INT_MAX cannot locate a next disk.
        if (position > INT_MAX) break;
    }
}

void DiskImageReader::clearSelection() {
    diskStart_ = -1;
    diskLimit_ = 0;
    diskSize_ = 0;
    std::fill(std::begin(trackTable_), std::end(trackTable_), 0u);
    mediaType_ = -1;
    writeProtect_ = 0;
    std::memset(diskName_, 0, sizeof diskName_);
}

bool DiskImageReader::readAt(std::int64_t offset, ByteSpan dest) {
    if (error_) return false;
    error_ = source_.read(offset, dest);
    return !error_;
}

bool DiskImageReader::selectDisk(int index) {
    clearSelection();
    if (index < 0 || index >= diskCount_) return false;

    unsigned char header[kImageHeaderSize];
    if (!readAt(diskStarts_[index], header)) return false;
    diskStart_ = diskStarts_[index];
    // Walks stop where the next disk found begins; the last disk's run on
    // to the end of the file, so that one whose size field is too small
    // loses nothing.
    diskLimit_ = index + 1 < diskCount_ ? diskStarts_[index + 1] : source_.size();
    for (std::size_t t = 0; t < kTrackCount; ++t) {
        trackTable_[t] = le32(header + kTrackTableOffset + kTrackEntrySize * t);
    }
    mediaType_ = header[kMediaTypeOffset];
    writeProtect_ = header[kWriteProtectOffset];
    diskSize_ = le32(header + kDiskSizeOffset);
    for (std::size_t i = 0; i < kNameLength && header[kNameOffset + i] != 0; ++i) {
        diskName_[i] = static_cast<char>(header[kNameOffset + i]);
    }
    return true;
}

std::uint32_t DiskImageReader::trackEntry(int track) const {
    return track >= 0 && track < static_cast<int>(kTrackCount) ? trackTable_[track] : 0;
}

bool DiskImageReader::hasTrack(int track) const {
    // A size past INT_MAX lets no track pass, and an entry within the size is
    // then within int range too.
    const std::uint32_t entry = trackEntry(track);
    return entry != 0 && diskSize_ <= static_cast<std::uint32_t>(INT_MAX) && entry <= diskSize_;
}

template <typename Visit>
Lookup DiskImageReader::walkTrack(int track, Visit&& visit, int* headers) {
    if (headers != nullptr) *headers = 0;
    if (error_) return Lookup::ReadError;
    if (!hasTrack(track)) return Lookup::TrackAbsent;
    std::int64_t position = diskStart_ + trackTable_[track];
    unsigned char header[kSectorHeaderSize];
    // The walk ends at a header whose count is 0 (never a sector), at the
    // header that counts itself last, once it has passed as many headers as
    // the largest count any header gave (each of them then says the track is
    // over), or where a header would pass the end of the disk's part of the
    // file. It therefore reads at most 65,535 headers.
    int largestCount = 0;
    for (int i = 0; diskLimit_ - position >= static_cast<std::int64_t>(sizeof header); ++i) {
        if (!readAt(position, header)) return Lookup::ReadError;
        if (headers != nullptr) ++*headers;
        const int count = le16(header + kSectorCountOffset);
        if (count == 0) break;
        SectorEntry entry;
        entry.c = header[kCylinderOffset];
        entry.h = header[kHeadOffset];
        entry.r = header[kRecordOffset];
        entry.n = header[kSizeCodeOffset];
        entry.count = count;
        entry.density = header[kDensityOffset];
        entry.deleted = header[kDeletedOffset];
        entry.status = header[kStatusOffset];
        entry.dataSize = le16(header + kDataSizeOffset);
        entry.dataOffset = position + static_cast<std::int64_t>(sizeof header);
        entry.available = static_cast<int>(
            std::clamp<std::int64_t>(diskLimit_ - entry.dataOffset, 0, entry.dataSize));
        entry.index = i;
        if (visit(static_cast<const SectorEntry&>(entry))) return Lookup::Found;
        position = entry.dataOffset + entry.dataSize;
        largestCount = std::max(largestCount, count);
        if (i == count - 1 || i + 1 >= largestCount) break;
    }
    return Lookup::NotFound;
}

SectorLookup DiskImageReader::findSector(const SectorAddress& at) {
    SectorLookup result{Lookup::NotFound, {}};
    result.status = walkTrack(at.track, [&](const SectorEntry& entry) {
        if (entry.c != at.c || entry.h != at.h || entry.r != at.r || entry.n != at.n) return false;
        result.sector = entry;
        return true;
    });
    if (result.status == Lookup::Found && result.sector.available < result.sector.dataSize) {
        result.status = Lookup::CutShort;
    }
    return result;
}

bool DiskImageReader::readData(const SectorEntry& sector, ByteSpan dest) {
    return readAt(sector.dataOffset, dest.subspan(0, static_cast<std::size_t>(std::max(sector.available, 0))));
}

StopReason stopReasonFor(const SectorLookup& found, int want) {
    switch (found.status) {
        case Lookup::TrackAbsent: return StopReason::TrackAbsent;
        case Lookup::NotFound: return StopReason::SectorNotFound;
        case Lookup::ReadError: return StopReason::ReadError;
        case Lookup::Found:
        case Lookup::CutShort: break;
    }
    if (found.sector.available >= want) return StopReason::None;
    return found.sector.dataSize < want ? StopReason::SectorShort : StopReason::DataCutOff;
}

SectorAddress nextSector(SectorAddress at, const TrackLayout& layout) {
    // A run steps only from sectors it found (track <= 163, IDs <= 255); the
    // guards keep any other caller's address from overflowing.
    at.n = layout.sizeCode;
    if (at.r != layout.lastSector) {
        if (at.r < INT_MAX) ++at.r;
        return at;
    }
    if (at.track < INT_MAX) ++at.track;
    if (layout.heads > 1 && at.h < layout.heads - 1) {
        ++at.h;
    } else {
        at.h = 0;
        if (at.c < INT_MAX) ++at.c;
    }
    at.r = layout.firstSector;
    return at;
}

TrackListing DiskImageReader::listSectors(int track, Span<SectorEntry> dest) {
    TrackListing listing{Lookup::Found, 0, 0, false};
    const Lookup walked = walkTrack(
        track,
        [&](const SectorEntry& entry) {
            if (static_cast<std::size_t>(listing.count) >= dest.size()) {
                listing.full = true;
                return true;
            }
            dest[static_cast<std::size_t>(listing.count++)] = entry;
            return false;
        },
        &listing.headers);
    if (walked == Lookup::TrackAbsent || walked == Lookup::ReadError) listing.status = walked;
    return listing;
}

}  // namespace d88
