// A floppy track as a controller formats it, in the IBM System 34 layout
// (MFM) and its single-density forerunner (FM): the gaps, syncs and marks
// around each sector, the bytes a revolution holds at a drive's rate, and
// the gap between sectors that makes a track fit.
#pragma once

#include <cstdint>
#include <vector>

namespace d88 {

enum class Encoding { Mfm, Fm };

// A drive's data rate for MFM, in kbit/s, and its spindle speed. FM runs
// at half the MFM data rate on the same drive.
struct DriveRate {
    int kbitPerSecond;
    int rpm;
};

inline constexpr DriveRate kRate250At300{250, 300};  // 2D and 2DD drives
inline constexpr DriveRate kRate500At360{500, 360};  // 2HD drives of the 77-cylinder layouts
inline constexpr DriveRate kRate500At300{500, 300};  // 1.44 MB drives

// The lengths in bytes of one encoding's fields, in the order they are
// written: the track's preamble once, then each sector's ID and data fields.
struct TrackFormat {
    int gap4a;     // before the index mark
    int sync;      // zeros before every mark
    int indexMark; // the index address mark (MFM: three C2 bytes and FC)
    int gap1;      // after the index mark
    int mark;      // an ID or data address mark (MFM: three A1 bytes and the mark)
    int gap2;      // between a sector's ID field and its data field
    int gap3Most;  // the gap after a sector's data when the track has room
    int gap3Least; // the least gap after a sector's data that still fits a write splice
    unsigned char gapByte;  // what a gap is filled with
};

inline constexpr TrackFormat kMfmFormat{80, 12, 4, 50, 4, 22, 84, 8, 0x4E};
inline constexpr TrackFormat kFmFormat{40, 6, 1, 26, 1, 11, 42, 4, 0xFF};

constexpr const TrackFormat& formatOf(Encoding encoding) {
    return encoding == Encoding::Mfm ? kMfmFormat : kFmFormat;
}

// The ID field's C, H, R and N, and the CRC after both fields.
constexpr int kIdBytes = 4;
constexpr int kCrcBytes = 2;

// Data bytes one revolution holds at the rate: bit rate x 60 / rpm / 8,
// halved for FM.
constexpr int trackCapacity(DriveRate rate, Encoding encoding) {
    const int mfm = rate.kbitPerSecond * 1000 * 60 / rate.rpm / 8;
    return encoding == Encoding::Mfm ? mfm : mfm / 2;
}

// The bytes a track of sectors with these data lengths takes with the least
// gap after each sector, the gap before the track's end left out.
std::int64_t leastTrackBytes(Encoding encoding, const std::vector<int>& dataLengths);

// The gap after each sector's data on a track of these data lengths that
// holds capacity bytes: as much as the encoding's most, less when the track
// has no room for it; -1 when even the least does not fit.
int gapAfterData(Encoding encoding, const std::vector<int>& dataLengths, int capacity);

}  // namespace d88
