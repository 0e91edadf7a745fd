// The comparison of two images, disk by disk, decided once and rendered as
// text, JSON or an SVG map of one disk: which header fields differ, which
// tracks only one image has, how many sectors of each track came to each
// state, and which cuts of d88cut differ. The sectors themselves are compared
// again, a track at a time, when a view comes to them (DiffReport::sectors),
// so that the report does not grow with images whose tracks share their
// sectors. Renderers read only this, the sectors through it, never the images.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "CutRun.h"
#include "DiskImageReader.h"
#include "ImageReport.h"

namespace d88 {

enum class SectorState {
    Same,
    DataDiffers,      // the IDs and flags agree, the data does not
    IdOrFlagsDiffer,  // C, H, R, N, density, deleted mark or status differ (the data may too)
    OnlyInA,
    OnlyInB,
};

// Every state, in order.
inline constexpr SectorState kSectorStates[] = {SectorState::Same, SectorState::DataDiffers, SectorState::IdOrFlagsDiffer,
                                                SectorState::OnlyInA, SectorState::OnlyInB};

// A sector header field: the ID's four and the three flag bytes. The count
// of sectors (0x04) follows from the track and is not compared.
enum class SectorField { C, H, R, N, Density, Deleted, Status };

struct FieldChange {
    SectorField field;
    int a, b;
};

struct SectorDiff {
    SectorState state;
    SectorEntry a, b;                 // a unless OnlyInB, b unless OnlyInA
    int repeat;                       // earlier sectors of the same number on its side (the map's column)
    std::vector<FieldChange> fields;  // for IdOrFlagsDiffer
    bool dataDiffers;
    int differingBytes;  // positions that differ, a byte only one side holds included
    int firstOffset;     // the first of them, -1 when none
    // The ID the lines name it by: A's, or B's when only B has it.
    const SectorEntry& shown() const { return state == SectorState::OnlyInB ? b : a; }
};

enum class TrackPresence { Both, OnlyInA, OnlyInB };

struct TrackDiff {
    int index;
    TrackPresence presence;
    int sectorsA, sectorsB;
    // Every sector of either side by its state, in kSectorStates' order: a
    // track in one image only has them all in one image only.
    std::array<int, std::size(kSectorStates)> states;
    bool orderDiffers;  // sectors both hold are stored in another order: not a difference
    int sameSectors() const { return states[static_cast<std::size_t>(SectorState::Same)]; }
    bool differs() const;
};

enum class DiskField { Name, WriteProtect, MediaType, Size };

struct DiskFieldChange {
    DiskField field;
    std::string nameA, nameB;  // for Name
    std::uint32_t a, b;        // for the others
};

struct DiskDiff {
    int index;
    bool inA, inB;
    std::vector<DiskFieldChange> header;
    std::vector<TrackDiff> tracks;  // every track present in either, by index; none unless in both
    bool differs() const;
};

struct CutDiff {
    Cut cut;
    CutStatus statusA, statusB;
    std::int64_t bytesReadA, bytesReadB;
    int differingBytes;  // of the files' bytes
    int firstOffset;     // -1 when none
    bool differs() const { return statusA != statusB || bytesReadA != bytesReadB || differingBytes > 0; }
};

// A file of a disk's file system, by its output path, that is not the same
// in both images.
enum class FilePresence { OnlyInA, OnlyInB, Both };

struct FileDiff {
    int disk;
    std::string path;
    FilePresence presence;
    std::int64_t sizeA, sizeB;       // the files as written, -1 for the side without it
    std::int64_t differingBytes;     // of the bytes both have
    std::int64_t firstOffset;        // of a byte that differs, or where one file ends; -1 when none
};

struct DiffSide {
    std::string path;
    ImageStatus status;
    std::error_code error;
    int disks;
};

class SectorComparer;

struct DiffReport {
    DiffSide a, b;
    std::vector<DiskDiff> disks;  // disk 0 to the last disk of either
    std::vector<CutDiff> cuts;    // every cut, from each image's first disk
    std::vector<FileDiff> files;  // the files that differ, disk by disk, in A's directory order then B's
    std::shared_ptr<SectorComparer> comparer;  // over the readers compared; none unless ok()
    bool ok() const { return a.status == ImageStatus::Ok && b.status == ImageStatus::Ok; }
    bool differs() const;
    // The sectors of one of disk's tracks, every sector of either side by ID,
    // then file order, compared again from the images: the same as the first
    // time, and out holds no more than one track. False when an image cannot
    // be read again: its reader's error() says why.
    bool sectors(const DiskDiff& disk, const TrackDiff& track, std::vector<SectorDiff>& out) const;
};

// The differences counted: d88diff's closing line over the whole report,
// the page's summary its sectors per disk (the difference map's counts).
struct DiffCounts {
    int disksInOneImage = 0;
    int headerFields = 0;
    int tracksInOneImage = 0;
    // The sectors of the tracks both images hold, by state in kSectorStates' order.
    std::array<int, std::size(kSectorStates)> sectors{};
    int cuts = 0;   // cuts that differ
    int files = 0;  // files that differ
    int differingSectors() const;  // of every state but Same
};

// One disk's: its presence, header, tracks and sectors.
DiffCounts countDifferences(const DiskDiff& disk);
// Every disk's, and the cuts and files.
DiffCounts countDifferences(const DiffReport& report);

// Compares the images the two readers read. The report reads them again for
// the sectors of a track, so both readers and their sources must outlive it.
DiffReport compareImages(DiskImageReader& a, DiskImageReader& b, const std::string& nameA, const std::string& nameB);

// The report of a comparison that could not be made: side A or B, or both,
// could not be opened (their error is set).
DiffReport diffFailure(const DiffSide& a, const DiffSide& b);

}  // namespace d88
