// DiskImageReader: finds the disks of a D88 image, loads one disk's header and
// reads sectors by their ID fields.
//
// The reader never prints and never throws; every failure is a return value,
// and a lookup says what it found: the sector, an absent track, no such
// sector, data cut short by the end of the disk or file, or a read error. It
// allocates nothing and caches nothing: each lookup walks its track from the
// first sector header. Positions, counts and IDs in the interface are ints,
// file offsets 64-bit ints, and the on-disk size and track entries unsigned as
// the image holds them; ID bytes from the file compare as values 0..255.
#pragma once

#include <cstdint>

#include "ByteSource.h"
#include "D88Layout.h"
#include "FileSource.h"

namespace d88 {

// The five numbers that locate a sector: the track table entry to look in,
// and the C, H, R and N the sector header must carry.
struct SectorAddress {
    int track, c, h, r, n;
};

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
};

enum class Lookup {
    Found,        // the data is there whole
    TrackAbsent,  // entry 0, past the disk size, outside 0..163, or no disk selected
    NotFound,     // no header of the track carries the ID
    CutShort,     // the header is there, its data runs past the end of the disk or file
    ReadError,    // the image could not be read; readError() says why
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

// How a run ended: done bytes read in whole chunks and, when done is short of
// the length asked, the address that failed and what its lookup found.
struct RunResult {
    int done;
    SectorAddress stop;
    SectorLookup lookup;
};

class DiskImageReader {
public:
    DiskImageReader() = default;
    DiskImageReader(const DiskImageReader&) = delete;
    DiskImageReader& operator=(const DiskImageReader&) = delete;

    // With a path: opens the file and finds its disks; false when the file
    // cannot be opened (openError() says why) or its disk headers cannot be
    // read (readError()). Any image open before is closed first and no disk
    // is selected afterwards. With no path (null): closes the image, returns
    // true, and leaves no trace of the disk that was selected.
    bool open(const char* path);

    // The same over bytes from any source, which must outlive the reader's
    // use of it or the next open.
    bool open(ByteSource& source);

    // The error code of the last failed open of a path (an errno value or
    // kNotAFile), and of the first read error since the last open; 0 for none.
    int openError() const { return openError_; }
    int readError() const { return readError_; }

    // Complete image headers found by the last open, 0..64.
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

    // Bytes the open image holds.
    std::int64_t imageSize() const { return source_ != nullptr ? source_->size() : 0; }

    // Whether reads can reach the track: its entry is not 0 and lies within
    // the selected disk, whose size must fit an int offset.
    bool hasTrack(int track) const;

    // The sector numbers a track runs from and to, used by readRun to step
    // from one track to the next. Stored as given.
    void setSectorRange(int first, int last) {
        firstSector_ = first;
        lastSector_ = last;
    }

    // Finds the first sector in the track whose C, H, R and N all match.
    SectorLookup findSector(const SectorAddress& at);

    // Copies the data of that sector, at most limit bytes, as far as it lies
    // within the disk and the file; returns the bytes copied, 0 when none.
    int readSector(int track, int c, int h, int r, int n, unsigned char* dest, int limit);

    // Reads length bytes of consecutive sectors from the given one on, in
    // chunks of 128 << n bytes, across sector, head and cylinder boundaries,
    // and says where and why it stopped short. onSector(address, entry) is
    // called for every chunk read whole.
    template <typename OnSector>
    RunResult readRun(SectorAddress at, unsigned char* dest, int length, OnSector&& onSector);
    RunResult readRun(const SectorAddress& at, unsigned char* dest, int length) {
        return readRun(at, dest, length, [](const SectorAddress&, const SectorEntry&) {});
    }
    // Returns the bytes of the whole chunks read before the first that failed.
    int readRun(int track, int c, int h, int r, int n, unsigned char* dest, int length) {
        return readRun(SectorAddress{track, c, h, r, n}, dest, length).done;
    }

    // Moves an address to the sector readRun reads after it: the next sector
    // number, or the first one of the next track, whose head changes and whose
    // cylinder rises after head 1.
    void nextSector(int& track, int& c, int& h, int& r) const;

    // Lists the track's sector headers in file order, as many as fit in
    // capacity entries; returns how the walk went.
    TrackListing listSectors(int track, SectorEntry* dest, int capacity);

    // Writes the C, H, R, N bytes of the track's sectors in file order, four
    // per sector, as many as fit in length; returns the bytes written.
    int listSectorIds(int track, unsigned char* dest, int length);

private:
    void closeImage();
    void clearSelection();
    // Walks the track's headers in file order; visit(entry) returns true to
    // end the walk there. The result is Found when visit ended it, NotFound
    // when the track had no more headers.
    template <typename Visit>
    Lookup walkTrack(int track, Visit&& visit, int* headers = nullptr);
    bool readAt(std::int64_t offset, unsigned char* dest, std::size_t count);

    FileSource file_;
    ByteSource* source_ = nullptr;  // file_ or a caller's source; null when closed
    int openError_ = 0;
    int readError_ = 0;
    int diskCount_ = 0;
    int firstSector_ = 1;
    int lastSector_ = 16;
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

template <typename OnSector>
RunResult DiskImageReader::readRun(SectorAddress at, unsigned char* dest, int length, OnSector&& onSector) {
    const int chunk = nominalLength(at.n);
    RunResult result{0, at, {Lookup::Found, {}}};
    while (result.done < length) {
        const int want = length - result.done < chunk ? length - result.done : chunk;
        const SectorLookup found = findSector(at);
        const bool whole = (found.status == Lookup::Found || found.status == Lookup::CutShort) &&
                           found.sector.available >= want;
        if (!whole) {
            result.stop = at;
            result.lookup = found;
            return result;
        }
        if (!readAt(found.sector.dataOffset, dest + result.done, static_cast<std::size_t>(want))) {
            result.stop = at;
            result.lookup = {Lookup::ReadError, found.sector};
            return result;
        }
        onSector(static_cast<const SectorAddress&>(at), found.sector);
        result.done += want;
        nextSector(at.track, at.c, at.h, at.r);
    }
    return result;
}

}  // namespace d88
