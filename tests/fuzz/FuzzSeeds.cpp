// Writes the fuzzers' seed images into a directory, each small enough to be
// mutated whole within the fuzzers' input limit (kMaxSeed): a disk of a few
// tracks whose sectors cross a head and a cylinder and make one cut whole and
// others short, one with its sectors out of order, one-sided tracks of nine
// sectors, several disks in one file, a truncated one, a header alone, and
// the damaged tracks that once made walks go astray: one with no header that
// ends it, in front of a second disk; counts of 2 then 1 that never end a
// walk; a sector of 0 data bytes; a sector cut off by the end of the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "ImageBuilder.h"

using namespace d88test;

namespace {

// The largest seed: the -max_len the fuzzers are run with.
constexpr std::size_t kMaxSeed = 4096;

SectorSpec sector(int c, int h, int r, int n, Bytes data) {
    SectorSpec s;
    s.c = static_cast<unsigned char>(c);
    s.h = static_cast<unsigned char>(h);
    s.r = static_cast<unsigned char>(r);
    s.n = static_cast<unsigned char>(n);
    s.data = std::move(data);
    return s;
}

// A disk of the given tracks only, each with sectors 1..count of size bytes
// and size code 1, C and H from the track index.
DiskSpec smallDisk(const std::string& name, std::initializer_list<int> tracks, int count, int size) {
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    for (int t : tracks) {
        for (int r = 1; r <= count; ++r) disk.tracks[t].sectors.push_back(sector(t / 2, t % 2, r, 1, sectorPattern(t, r, size)));
    }
    return disk;
}

// Sectors of the standard layout, 256 bytes each: (track, first, last).
DiskSpec standardSectors(const std::string& name, std::initializer_list<std::array<int, 3>> runs) {
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    for (const auto& [t, first, last] : runs) {
        for (int r = first; r <= last; ++r) disk.tracks[t].sectors.push_back(sector(t / 2, t % 2, r, 1, sectorPattern(t, r)));
    }
    return disk;
}

void writeSeed(const std::string& path, const Bytes& bytes) {
    if (bytes.size() > kMaxSeed) throw std::length_error(path + ": " + std::to_string(bytes.size()) + " bytes");
    writeFile(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s DIRECTORY\n", argc > 0 ? argv[0] : "d88-fuzz-seeds");
        return 1;
    }
    const std::string dir = argv[1];
    try {
        // Track 0's last sector, track 1 (head 1) and track 2 (the next
        // cylinder): runs cross both boundaries. PROG from track 0 sector 2
        // stops short at sector 4; MB007 (track 73 from sector 2, four
        // sectors) is whole.
        writeSeed(dir + "/tracks.d88",
                  buildImage({standardSectors("TRACKS", {{0, 2, 3}, {0, 16, 16}, {1, 1, 1}, {1, 16, 16}, {2, 1, 1},
                                                          {73, 2, 5}})}));

        // Sectors of 128 bytes (size code 0), out of order.
        DiskSpec scrambled;
        scrambled.name = {'S', 'C', 'R', 'A', 'M', 'B', 'L', 'E', 'D'};
        for (int t : {0, 1}) {
            for (int r = 1; r <= 9; ++r) scrambled.tracks[t].sectors.push_back(sector(0, t, r, 0, sectorPattern(t, r, 128)));
        }
        scrambleSectors(scrambled);
        writeSeed(dir + "/scrambled.d88", buildImage({scrambled}));

        // One head a cylinder: track t is cylinder t, head 0, with sectors 1
        // to 9 of 128 bytes.
        DiskSpec oneSided;
        oneSided.name = {'O', 'N', 'E'};
        for (int t : {0, 1}) {
            for (int r = 1; r <= 9; ++r) oneSided.tracks[t].sectors.push_back(sector(t, 0, r, 0, sectorPattern(t, r, 128)));
        }
        writeSeed(dir + "/one-sided.d88", buildImage({oneSided}));

        writeSeed(dir + "/several.d88", buildImage({smallDisk("ONE", {0, 1}, 4, 32), smallDisk("TWO", {40, 57}, 8, 16),
                                                    smallDisk("THREE", {73}, 8, 64)}));

        const Bytes whole = buildImage({smallDisk("TRUNCATED", {0, 1}, 4, 256)});
        writeSeed(dir + "/truncated.d88", Bytes(whole.begin(), whole.begin() + 0x2B0 + 2 * 272 + 100));

        writeSeed(dir + "/header.d88", buildImage({DiskSpec{}}));

        // Disk 0's only sector says the track has 65,535, so no header ends
        // the walk; disk 1's name makes its image header read as one sector
        // header whose data ends where disk 1's sectors begin, the ones PROG
        // asks for.
        DiskSpec open = smallDisk("OPEN", {0}, 1, 256);
        open.tracks[0].sectors[0].countField = 0xFFFF;
        DiskSpec behind = smallDisk("", {0}, 4, 256);
        behind.name = {'B', 'E', 'H', 'I', 0xFF, 0xFF, 'N', 'D', 0, 0, 0, 0, 0, 0, 0xA0, 0x02};
        writeSeed(dir + "/crossing.d88", buildImage({open, behind}));

        // Counts of 2 then 1 on every further header: 19 sectors numbered
        // from 17 on, then the first sector a cut reads on that track.
        DiskSpec endless;
        endless.name = {'E', 'N', 'D', 'L', 'E', 'S', 'S'};
        for (int t : {0, 39, 40}) {
            const int wanted = t == 0 ? 2 : 5;
            for (int i = 0; i < 20; ++i) {
                SectorSpec s = sector(t / 2, t % 2, i < 19 ? 17 + i : wanted, 1, sectorPattern(t, i, 16));
                s.countField = static_cast<std::uint16_t>(i == 0 ? 2 : 1);
                endless.tracks[t].sectors.push_back(s);
            }
        }
        writeSeed(dir + "/endless.d88", buildImage({endless}));

        DiskSpec empty = smallDisk("EMPTY", {0}, 4, 256);
        empty.tracks[0].sectors[1].data.clear();
        writeSeed(dir + "/empty-sector.d88", buildImage({empty}));

        const Bytes cut = buildImage({smallDisk("CUTOFF", {0}, 2, 256)});
        writeSeed(dir + "/cut-off.d88", Bytes(cut.begin(), cut.begin() + 0x2B0 + 272 + 16 + 100));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "d88-fuzz-seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
