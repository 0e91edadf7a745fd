// What a disk fits: its class, its geometry when a raw image holds it, and
// for each target (a raw sector image, an HFE file, a real floppy written
// by a flux tool) whether it fits or the first reason it does not. Decided
// once here; d88info shows it and d88conv refuses by it.
#pragma once

#include <optional>
#include <system_error>

#include "DiskImageReader.h"
#include "FloppyTrack.h"

namespace d88 {

// The class the media byte (0x1B) names: 0x00 2D, 0x10 2DD, 0x20 2HD.
enum class MediaClass { TwoD, TwoDD, TwoHD, Other };

MediaClass mediaClassOf(int mediaType);

// The media byte a class is written with; Other has none and is written as 2D.
int mediaTypeOf(MediaClass media);

struct Geometry {
    int cylinders, heads, sectors, sectorSize;
    int sizeCode;  // N, sectorSize = 128 << N
    bool fm;       // single density throughout
};

// Why a disk does not fit a target, in the order they are looked for.
enum class FitReason {
    Fits,
    ControllerError,     // a sector's status records a controller error
    DeletedData,         // a sector is marked deleted
    MixedDensity,        // FM and MFM sectors in one track
    OtherDataSize,       // data bytes other than 128 << N, or cut short
    RepeatedId,          // one C/H/R/N twice in a track
    TrackTooLong,        // more than a track holds at the disk's rate
    MediaByteDisagrees,  // a 2D byte on more than 42 cylinders, or a 2DD or 2HD one on 42 or fewer
    SecondDisk,          // the file holds more than the one disk a flux tool takes
    NotRegular,          // missing, extra or uneven sectors, IDs off their track
};

// How a disk that is otherwise fine is not regular.
enum class Irregularity {
    None,
    NoTrack,        // the disk holds no track
    TrackAbsent,    // a track short of the last cylinder is absent
    Uneven,         // a track holds another count or size of sectors than track 0
    MixedSizes,     // a track holds sectors of more than one size
    SectorNumbers,  // a track does not hold sectors 1 to S once each
    OtherId,        // a sector's C or H is not its track's
    OtherDensity,   // a track is not of track 0's density
};

// One target's answer. Which of the fields beside the reason hold depends
// on it: the track and sector for the reasons found in a track, the byte
// counts for TrackTooLong, the counts of track 0 and of the track for
// Irregularity::Uneven and TrackAbsent, the disk count for SecondDisk.
struct TargetFit {
    FitReason reason = FitReason::Fits;
    Irregularity irregularity = Irregularity::None;
    int track = -1;
    SectorEntry sector{};
    int firstCount = 0, firstSize = 0;  // track 0's sectors and their size
    int count = 0, size = 0;            // the track's; size 0 for sectors of several sizes
    bool firstFm = false;               // track 0 is FM (OtherDensity)
    std::int64_t needed = 0;            // bytes the track takes (TrackTooLong)
    int capacity = 0;                   // bytes a revolution holds (TrackTooLong)
    int cylinders = 0;                  // MediaByteDisagrees: the disk's cylinders
    MediaClass media = MediaClass::Other;  // MediaByteDisagrees: the class the media byte names
    int disks = 0;                      // SecondDisk
    bool fits() const { return reason == FitReason::Fits; }
};

struct MediaReport {
    MediaClass mediaClass;
    int mediaType;
    std::optional<Geometry> geometry;  // when the sectors make a regular disk
    DriveRate rate;                    // what an HFE file and a drive take the disk at
    TargetFit raw, hfe, drive;
};

// Decides what the selected disk of reader fits, disks being how many the
// file holds. A read error is kept in reader.error(), and the answer is then
// not to be used.
MediaReport fitMedia(DiskImageReader& reader, int disks);

}  // namespace d88
