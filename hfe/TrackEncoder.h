// One track's cells as a floppy controller formats and writes it: gap, sync
// and index mark, then for each sector in the order given its ID field with
// C, H, R, N and CRC, a gap, its data field with the data mark (the deleted
// one for a sector marked deleted), the data and CRC, and the gap after it,
// sized so that the track fills one revolution.
#pragma once

#include <vector>

#include "FloppyTrack.h"
#include "Span.h"

namespace d88 {

struct TrackSector {
    unsigned char c, h, r, n;
    bool deleted;
    bool badIdCrc;    // written with a wrong ID CRC, as a disk read with an ID CRC error held it
    bool badDataCrc;  // likewise for the data CRC
    ConstByteSpan data;
};

// Appends the cells of a revolution of capacity bytes (the encoding's, see
// trackCapacity) to out: capacity x 2 bytes for MFM, x 4 for FM. False,
// with nothing appended, when the sectors do not fit.
bool encodeTrack(Encoding encoding, const std::vector<TrackSector>& sectors, int capacity,
                 std::vector<unsigned char>& out);

// Appends a revolution with no sector on it: MFM gap bytes throughout.
void encodeBlankTrack(int mfmCapacity, std::vector<unsigned char>& out);

}  // namespace d88
