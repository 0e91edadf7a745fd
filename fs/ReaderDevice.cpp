/*
 * Answers reads and probes by turning the logical sector into a D88 address and looking that up in
 * the reader afresh, so no lookup is kept between calls.
 */
#include "ReaderDevice.h"

namespace d88fs {

SectorDevice::Read ReaderDevice::read(int logical, Bytes& dest) {
    const d88::SectorLookup found = reader_.findSector(address(logical));
    Read result{d88::stopReasonFor(found, static_cast<int>(dest.size())), found.sector};
    // Data is copied only after the lookup passed; a failed copy then becomes ReadError.
    if (result.ok() && !reader_.readData(found.sector, dest)) result.reason = d88::StopReason::ReadError;
    return result;
}

WriteStatus ReaderDevice::write(int, const Bytes&) { return WriteStatus::NotWritable; }

SectorRef ReaderDevice::ref(int logical) {
    const d88::SectorAddress at = address(logical);
    const d88::SectorLookup found = reader_.findSector(at);
    // A sector cut short still has its place in the track, so its index is kept, whereas located
    // accepts only Found.
    const bool there = found.status == d88::Lookup::Found || found.status == d88::Lookup::CutShort;
    return SectorRef{at, there ? found.sector.index : -1};
}

bool ReaderDevice::located(int logical) { return reader_.findSector(address(logical)).status == d88::Lookup::Found; }

bool ReaderDevice::hasTrackOf(int logical) {
    const int track = address(logical).track;
    return track >= 0 && reader_.hasTrack(track);
}

std::unique_ptr<SectorDevice> ReaderDisk::open(const Geometry& geometry) {
    return std::make_unique<ReaderDevice>(reader_, geometry);
}

}  // namespace d88fs
