/*
 * Maps a logical sector number to its place in the image and overwrites the data there. Every
 * check comes before the single patch, so a refusal changes nothing.
 */
#include "EditDevice.h"

namespace d88edit {

using d88fs::WriteStatus;

WriteStatus EditDevice::write(int logical, const d88fs::Bytes& source) {
    const d88::SectorAddress at = address(logical);
    if (at.track < 0) return WriteStatus::NoSuchSector;
    const d88::SectorLookup found = image_.reader().findSector(at);
    if (found.status == d88::Lookup::TrackAbsent || found.status == d88::Lookup::NotFound) {
        return WriteStatus::NoSuchSector;
    }
    if (found.status == d88::Lookup::ReadError) return WriteStatus::Unreadable;
    const d88::SectorEntry& s = found.sector;
    // With N = 1, both the stored data and source must be 256 bytes.
    if (found.status == d88::Lookup::CutShort || s.dataSize != d88::nominalLength(s.n) ||
        static_cast<std::size_t>(s.dataSize) != source.size()) {
        return WriteStatus::WrongSize;
    }
    if (s.status != 0) return WriteStatus::StatusError;
    if (s.deleted != 0) return WriteStatus::DeletedMark;
    // The range tested begins at the sector's header, so an overlap with the header alone counts
    // too.
    const std::int64_t header = s.dataOffset - static_cast<std::int64_t>(d88::kSectorHeaderSize);
    if (image_.shared(disk_, at.track, header, s.dataOffset + s.dataSize)) return WriteStatus::Shared;
    image_.patch(s.dataOffset, source);
    return WriteStatus::Written;
}

}  // namespace d88edit
