// A disk as an HFE file: each cylinder's two tracks encoded as a floppy
// controller writes them, at the rate the disk is taken at.
#pragma once

#include <vector>

#include "DiskImageReader.h"
#include "FloppyTrack.h"

namespace d88 {

enum class HfeStatus {
    Ok,
    TrackTooLong,  // a track does not fit a revolution at the rate
    MixedDensity,  // FM and MFM sectors in one track
    OtherStatus,   // a status that no wrong CRC stands for
    ReadError,     // reader.error() says why
};

struct HfeResult {
    HfeStatus status;
    int track;  // where it stopped, -1 when Ok or on a read error
};

// Encodes the selected disk of reader into out at rate: its cylinders up to
// the last that holds a track, each with both sides, a track that is absent
// or holds no sector left blank. Sectors go in their stored order, FM where
// they are single density; a status of 0xA0 gives a wrong ID CRC, 0xB0 a
// wrong data CRC. The write-allowed field follows the disk's write-protect
// byte.
HfeResult encodeHfe(DiskImageReader& reader, DriveRate rate, std::vector<unsigned char>& out);

}  // namespace d88
