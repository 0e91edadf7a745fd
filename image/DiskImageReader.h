// DiskImageReader: finds the disks of a D88 file, loads one disk's header and
// reads sectors by their ID fields.
//
// The reader never prints and never throws; every failure is a return value.
// It allocates nothing and caches nothing: each sector lookup walks its track
// from the first sector header. Every position, count and ID in the interface
// is an int; ID bytes from the file compare as values 0..255.
#pragma once

#include <cstdint>

#include "D88Layout.h"
#include "ImageStream.h"

namespace d88 {

class DiskImageReader {
public:
    DiskImageReader() = default;
    DiskImageReader(const DiskImageReader&) = delete;
    DiskImageReader& operator=(const DiskImageReader&) = delete;

    // With a path: opens the file and finds its disks; false when the file
    // cannot be opened. Any image open before is closed first and no disk is
    // selected afterwards. With no path (null): closes the image, returns true.
    bool open(const char* path);

    // Complete image headers found by the last open, 0..64.
    int diskCount() const { return diskCount_; }

    // Loads the header of disk index. On failure no disk is selected.
    bool selectDisk(int index);

    // The selected disk's name, at most 16 bytes, always zero-terminated.
    const char* diskName() const { return diskName_; }

    // The selected disk's media type byte, or -1 when no disk is selected.
    int mediaType() const { return mediaType_; }

    // The selected disk's file offset (-1 when none), and its size field and
    // track table entries as the image holds them (0 outside 0..163).
    int diskStart() const { return diskStart_; }
    std::uint32_t diskSizeField() const { return diskSize_; }
    std::uint32_t trackEntry(int track) const;

    // Whether reads can reach the track: its entry is not 0 and lies within
    // the selected disk, whose size must fit an int offset.
    bool hasTrack(int track) const;

    // The sector numbers a track runs from and to, used by readRun to step
    // from one track to the next. Stored as given.
    void setSectorRange(int first, int last) {
        firstSector_ = first;
        lastSector_ = last;
    }

    // Copies the data of the first sector in the track whose C, H, R and N all
    // match, at most limit bytes; returns the bytes copied, 0 when not found.
    int readSector(int track, int c, int h, int r, int n, unsigned char* dest, int limit);

    // Reads length bytes of consecutive sectors from the given one on, in
    // chunks of 128 << n bytes, across sector, head and cylinder boundaries.
    // Returns the bytes of the whole chunks read before the first that failed.
    int readRun(int track, int c, int h, int r, int n, unsigned char* dest, int length);

    // Moves an address to the sector readRun reads after it: the next sector
    // number, or the first one of the next track, whose head changes and whose
    // cylinder rises after head 1.
    void nextSector(int& track, int& c, int& h, int& r) const;

    // Writes the C, H, R, N bytes of the track's sectors in file order, four
    // per sector, as many as fit in length; returns the bytes written.
    int listSectorIds(int track, unsigned char* dest, int length);

private:
    void clearSelection();
    // Positions the stream at the track's first sector header; false when the
    // track is absent or lies outside the selected disk.
    bool seekTrack(int track);

    ImageStream file_;
    int diskCount_ = 0;
    int firstSector_ = 1;
    int lastSector_ = 16;
    int diskStarts_[kMaxDisks] = {};
    // The on-disk fields stay unsigned as read; hasTrack keeps them in int range.
    std::uint32_t diskSize_ = 0;  // 0 when no disk is selected
    int diskStart_ = 0;
    std::uint32_t trackTable_[kTrackCount] = {};
    int mediaType_ = -1;
    char diskName_[kNameLength + 1] = {};  // the last byte is never written
};

}  // namespace d88
