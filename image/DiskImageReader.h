// DiskImageReader: finds the disks of a D88 image, loads one disk's header and
// reads sectors by their ID fields.
//
// The reader borrows a byte source and never prints or throws; every failure
// is a return value, and a lookup says what it found: the sector, an absent
// track, no such sector, data cut short by the end of the disk or file, or a
// read error. It allocates nothing and caches nothing: each lookup walks its
// track from the first sector header. Positions, counts and IDs in the
// interface are ints, file offsets 64-bit ints, and the on-disk size and track
// entries unsigned as the image holds them; ID bytes from the file compare as
// values 0..255.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <system_error>

#include "ByteSource.h"
#include "D88Layout.h"
#include "Span.h"

namespace d88 {

// The five numbers that locate a sector: the track table entry to look in,
// and the C, H, R and N the sector header must carry.
struct SectorAddress {
    int track, c, h, r, n;
};

// What a run steps through: the sector numbers every track runs from and to,
// the size code the sectors after the run's first carry, and the heads of a
// cylinder (1 or 2).
struct TrackLayout {
    int firstSector;
    int lastSector;
    int sizeCode;
    int heads;
};

// A run of consecutive sectors: where it starts, the bytes wanted, and the
// layout it steps through. Each sector gives a chunk of 128 << N bytes, N
// being start.n for the first and the layout's size code for the rest.
struct RunRequest {
    SectorAddress start;
    int length;
    TrackLayout layout;
};

// The sector a run reads after at: the next sector number, or the layout's
// first one on the next track, whose head changes and whose cylinder rises
// after the last head; its size code is the layout's.
SectorAddress nextSector(SectorAddress at, const TrackLayout& layout);

// One sector header as the walk of its track met it.
struct SectorEntry {
    unsigned char c, h, r, n;
    int count;                    // sectors in the track, as this header says
    unsigned char density;        // 0x06
    unsigned char deleted;        // 0x07, the deleted-data mark
    unsigned char status;         // 0x08
    int dataSize;                 // data bytes the header says follow it
    std::int64_t dataOffset;      // file offset of the data
    int available;                // of them, bytes before the end of the disk or file
    int index;                    // its place in the track's file order, from 0
};

enum class Lookup {
    Found,        // the header is there and its data whole
    TrackAbsent,  // entry 0, past the disk size, outside 0..163, or no disk selected
    NotFound,     // no header of the track carries the ID
    CutShort,     // the header is there, its data runs past the end of the disk or file
    ReadError,    // the image could not be read; error() says why
};

struct SectorLookup {
    Lookup status;
    SectorEntry sector;  // for Found and CutShort
};

// How a walk of a track ended, for listings.
struct TrackListing {
    Lookup status;  // Found (the walk ended normally), TrackAbsent or ReadError
    int count;      // entries listed
    int headers;    // sector headers read, the one that ended the walk included
    bool full;      // the track holds more sectors than there was room for
};

// Why a run ended before its length.
enum class StopReason {
    None,            // every byte was read
    TrackAbsent,     // the sector's track is not there
    SectorNotFound,  // no header of the track carries the sector's ID
    SectorShort,     // its header gives fewer data bytes than the chunk asked of it
    DataCutOff,      // its data is cut off by the end of the disk or file
    ReadError,       // the image could not be read
};

// How a run ended: done bytes read in whole chunks and, when done is short of
// the length asked, why, the address that stopped it, the chunk asked of it
// and the header found there (for SectorShort and DataCutOff).
struct RunResult {
    int done;
    StopReason reason;
    SectorAddress stop;
    int chunk;
    SectorEntry stopped;
};

class DiskImageReader {
public:
    // Finds the disks of the image in source, which must outlive the reader.
    // A read error while finding them is kept in error().
    explicit DiskImageReader(ByteSource& source);
    DiskImageReader(const DiskImageReader&) = delete;
    DiskImageReader& operator=(const DiskImageReader&) = delete;

    // The first read error; once there is one, every read fails.
    std::error_code error() const { return error_; }

    // Complete image headers found, 0..64.
    int diskCount() const { return diskCount_; }

    // Loads the header of disk index. On failure no disk is selected.
    bool selectDisk(int index);

    // The selected disk's name, at most 16 bytes, always zero-terminated.
    const char* diskName() const { return diskName_; }

    // The selected disk's media type byte, or -1 when no disk is selected.
    int mediaType() const { return mediaType_; }

    // The selected disk's write-protect byte (0x1A), 0 when none is selected.
    int writeProtect() const { return writeProtect_; }

    // The selected disk's file offset (-1 when none), its size field and track
    // table entries as the image holds them (0 outside 0..163), and where its
    // part of the file ends: the next disk found, or the end of the file.
    std::int64_t diskStart() const { return diskStart_; }
    std::uint32_t diskSizeField() const { return diskSize_; }
    std::uint32_t trackEntry(int track) const;
    std::int64_t diskLimit() const { return diskLimit_; }

    // Bytes the image holds.
    std::int64_t imageSize() const { return source_.size(); }

    // Whether reads can reach the track: its entry is not 0 and lies within
    // the selected disk, whose size must fit an int offset.
    bool hasTrack(int track) const;

    // Finds the first sector in the track whose C, H, R and N all match.
    SectorLookup findSector(const SectorAddress& at);

    // Copies the first dest.size() bytes of a found sector's data, which must
    // not pass its available bytes; false on a read error.
    bool readData(const SectorEntry& sector, ByteSpan dest);

    // Reads the run into dest, which holds its length (a longer run is read
    // only as far as dest holds), across
    // sector, head and cylinder boundaries, and says where and why it stopped
    // short. onSector(address, entry) is called for every chunk read whole.
    template <typename OnSector>
    RunResult readRun(const RunRequest& run, ByteSpan dest, OnSector&& onSector);
    RunResult readRun(const RunRequest& run, ByteSpan dest) {
        return readRun(run, dest, [](const SectorAddress&, const SectorEntry&) {});
    }

    // Lists the track's sector headers in file order, as many as dest holds;
    // returns how the walk went.
    TrackListing listSectors(int track, Span<SectorEntry> dest);

private:
    void clearSelection();
    // Walks the track's headers in file order; visit(entry) returns true to
    // end the walk there. The result is Found when visit ended it, NotFound
    // when the track had no more headers.
    template <typename Visit>
    Lookup walkTrack(int track, Visit&& visit, int* headers = nullptr);
    bool readAt(std::int64_t offset, ByteSpan dest);

    ByteSource& source_;
    std::error_code error_;
    int diskCount_ = 0;
    std::int64_t diskStarts_[kMaxDisks] = {};
    // The selected disk. The on-disk fields stay unsigned as read; hasTrack
    // keeps them in int range.
    std::int64_t diskStart_ = -1;
    std::int64_t diskLimit_ = 0;
    std::uint32_t diskSize_ = 0;  // 0 when no disk is selected
    std::uint32_t trackTable_[kTrackCount] = {};
    int mediaType_ = -1;
    int writeProtect_ = 0;
    char diskName_[kNameLength + 1] = {};  // the last byte is never written
};

// Decides why a sector found at a run's step cannot give the chunk want, or
// StopReason::None when it can.
StopReason stopReasonFor(const SectorLookup& found, int want);

template <typename OnSector>
RunResult DiskImageReader::readRun(const RunRequest& run, ByteSpan dest, OnSector&& onSector) {
    const int length = run.length <= 0 ? 0
                       : static_cast<std::size_t>(run.length) <= dest.size() ? run.length
                       : static_cast<int>(std::min<std::size_t>(dest.size(), INT_MAX));
    RunResult result{0, StopReason::None, run.start, 0, {}};
    SectorAddress at = run.start;
    while (result.done < length) {
        const int chunk = nominalLength(at.n);
        const int want = length - result.done < chunk ? length - result.done : chunk;
        const SectorLookup found = findSector(at);
        StopReason reason = stopReasonFor(found, want);
        if (reason == StopReason::None &&
            !readData(found.sector, dest.subspan(static_cast<std::size_t>(result.done), static_cast<std::size_t>(want)))) {
            reason = StopReason::ReadError;
        }
        if (reason != StopReason::None) {
            result.reason = reason;
            result.stop = at;
            result.chunk = want;
            result.stopped = found.sector;
            return result;
        }
        onSector(static_cast<const SectorAddress&>(at), found.sector);
        result.done += want;
        at = nextSector(at, run.layout);
    }
    return result;
}

}  // namespace d88
