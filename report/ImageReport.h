// One report of an image: what it holds and what each cut gets, decided once
// and rendered as text, JSON or a disk map. Renderers read only the report,
// never the image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "CutRun.h"
#include "Cuts.h"
#include "DatMatch.h"
#include "DiskImageReader.h"
#include "FileCuts.h"
#include "ImageHashes.h"
#include "MediaFit.h"

namespace d88 {

// Sectors listed per track; a track that holds more says so.
constexpr int kListedSectors = 64;

// What is odd about a present track, in the order the text names them.
enum class TrackOddity {
    EntryInsideHeader,  // the entry points inside the 688-byte image header
    NoSectorHeader,     // no sector header could be read
    MissingSector,      // a sector of 1..16 is not there
    RepeatedSector,     // a sector number occurs more than once
    ExtraSector,        // a sector number outside 1..16
    OtherSizeCode,      // a size code other than the standard one
    OtherId,            // C or H other than the track index gives
    MoreThanListed,     // more sectors than the listing holds
};

struct SectorReport {
    SectorEntry entry;
    int repeat;            // earlier sectors of the track with the same number
    bool otherId;          // its C or H is not the track's
    bool otherSizeCode;    // its N is not the standard one
    bool shortData;        // fewer data bytes than its size code says, or cut short
    std::vector<int> cuts; // indices into ImageReport::cuts of the cuts that read it
    bool repeated() const { return repeat > 0; }
};

struct TrackReport {
    int index;
    std::uint32_t entry;
    bool pastDiskSize;  // the entry lies past the disk size: read as absent
    int cylinder() const { return cylinderOf(index); }
    int head() const { return headOf(index); }
    // The rest holds for a present track.
    std::vector<SectorReport> sectors;  // in file order, at most kListedSectors
    bool inOrder;                       // sector numbers rise in file order
    std::vector<TrackOddity> oddities;
    std::vector<int> missing, repeated, extra;  // sector numbers
    int otherSizeCodes;
    int otherIds;
    bool standard() const { return !pastDiskSize && oddities.empty(); }
};

struct DiskReport {
    int index;
    std::int64_t offset;
    std::uint32_t sizeField;
    std::int64_t bytesPresent;  // to the next disk found, or to the end of the file
    bool sizePastIntMax;        // every track then reads as absent
    int mediaType;
    int writeProtect;
    std::string name;                 // the name bytes, at most 16
    std::vector<TrackReport> tracks;  // every non-zero entry, in track order
    std::optional<FileSystemCuts> fileSystem;  // when the disk holds one the tool knows
    MediaReport media;                         // what the disk fits
    bool sizeAgrees() const { return sizeField == bytesPresent; }
};

enum class ImageStatus { Ok, CannotOpen, CannotRead };

struct ImageReport {
    std::string name;  // the path or file name, as given
    ImageStatus status;
    std::error_code error;  // why, when not Ok
    std::int64_t size;      // bytes in the image
    std::vector<DiskReport> disks;
    std::vector<CutResult> cuts;  // every cut of d88cut, from the first disk
    std::optional<ImageHashes> hashes;   // once addHashes has run
    std::optional<ImageMatches> matches; // once addMatches has run
};

// Reports on the image the reader reads: its disks, their tracks and the
// result of every cut.
ImageReport reportImage(DiskImageReader& reader, const std::string& name);

// The report of an image that could not be opened.
ImageReport openFailureReport(const std::string& name, const std::error_code& error);

}  // namespace d88
