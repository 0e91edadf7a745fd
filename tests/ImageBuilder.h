// Builds D88 images for the tests, the benchmark, the fuzz seeds and the sample.
//
// A DiskSpec describes one disk as data; a test starts from standardDisk() and
// bends one thing (moves a sector, drops a track, changes a field), then
// buildImage() lays the disks end to end. The DiskSpec stays the record of what
// was put where, so expected bytes never come from the reader under test.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace d88test {

using Bytes = std::vector<unsigned char>;

struct SectorSpec {
    unsigned char c = 0, h = 0, r = 1, n = 1;
    std::optional<std::uint16_t> countField;  // default: the track's sector count
    std::optional<std::uint16_t> sizeField;   // default: data.size()
    Bytes data;
    unsigned char density = 0, deleted = 0, status = 0;  // header bytes 0x06, 0x07, 0x08
};

struct TrackSpec {
    std::vector<SectorSpec> sectors;
};

struct DiskSpec {
    Bytes name;  // up to 17 bytes, zero-padded
    Bytes reserved;  // header bytes 0x11 to 0x19, up to 9, zero-padded
    unsigned char writeProtect = 0;  // 0x1A
    unsigned char mediaType = 0;
    // 688, or 672 for a header of 160 track entries as older tools wrote:
    // the first track's sectors then start at 672, over entries 160 to 163.
    std::size_t headerSize = 688;
    std::map<int, TrackSpec> tracks;                 // by track index; others absent
    std::map<int, std::uint32_t> trackEntryOverride;  // written as given
    std::optional<std::uint32_t> sizeOverride;        // default: the disk's real size

    // The first sector in the track with ID (track / 2, track % 2, r, 1).
    const SectorSpec* sector(int track, int r) const;
    // The bytes a run of 256-byte sectors from (track, r) on should yield:
    // sector r to 16, then the next track from sector 1, as far as length,
    // ending before a missing sector or one too short for its chunk.
    Bytes expectedRun(int track, int r, int length) const;
};

// The data of sector r of track t on a standard disk: distinct for every
// sector, so a misplaced sector shows as a mismatch.
Bytes sectorPattern(int track, int r, int size = 256);

// A two-sided disk of 80 tracks, each with sectors 1..16 of 256 bytes, C and
// H from the track index, stored in order.
DiskSpec standardDisk(const std::string& name = "SAMPLE");

// A two-sided disk of cylinders x 2 tracks, each with sectors 1..sectors of
// size code n, C and H from the track index, stored in order, with the media
// type byte given.
DiskSpec regularDisk(int cylinders, int sectors, int n, unsigned char mediaType, const std::string& name = "REGULAR");

// The sectors' data of a disk as a raw image holds them: track by track,
// sectors in rising R (the first of each number), whatever order they are
// stored in.
Bytes rawImage(const DiskSpec& disk);

// Reverses each track's sector order and swaps neighbours, so that no sector
// stands where its number would put it.
void scrambleSectors(DiskSpec& disk);

Bytes buildDisk(const DiskSpec& disk);
Bytes buildImage(const std::vector<DiskSpec>& disks);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

}  // namespace d88test
