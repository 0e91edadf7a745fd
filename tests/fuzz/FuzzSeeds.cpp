// Writes the fuzzers' seed images into a directory: a standard disk, one with
// its sectors out of order, several disks in one file, a truncated one, a
// header alone, and the damaged tracks that once made walks go astray: one
// with no header that ends it, in front of a second disk; counts of 2 then 1
// that never end a walk; a sector of 0 data bytes; a sector cut off by the
// end of the file.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "ImageBuilder.h"

using namespace d88test;

namespace {

// A disk of the given tracks only, each with sectors 1..count of size bytes.
DiskSpec smallDisk(const std::string& name, std::initializer_list<int> tracks, int count, int size) {
    DiskSpec disk;
    disk.name.assign(name.begin(), name.end());
    for (int t : tracks) {
        for (int r = 1; r <= count; ++r) {
            SectorSpec s;
            s.c = static_cast<unsigned char>(t / 2);
            s.h = static_cast<unsigned char>(t % 2);
            s.r = static_cast<unsigned char>(r);
            s.data = sectorPattern(t, r, size);
            disk.tracks[t].sectors.push_back(s);
        }
    }
    return disk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s DIRECTORY\n", argc > 0 ? argv[0] : "d88-fuzz-seeds");
        return 1;
    }
    const std::string dir = argv[1];
    try {
        writeFile(dir + "/standard.d88", buildImage({standardDisk()}));

        DiskSpec scrambled = smallDisk("SCRAMBLED", {0, 1, 2, 3, 4, 5, 39, 40, 41}, 16, 256);
        scrambleSectors(scrambled);
        writeFile(dir + "/scrambled.d88", buildImage({scrambled}));

        writeFile(dir + "/several.d88", buildImage({smallDisk("ONE", {0, 1}, 4, 32), smallDisk("TWO", {40, 57}, 16, 16),
                                                    smallDisk("THREE", {73}, 8, 64)}));

        const Bytes whole = buildImage({smallDisk("TRUNCATED", {0, 1, 2, 3}, 16, 256)});
        writeFile(dir + "/truncated.d88", Bytes(whole.begin(), whole.begin() + 0x2B0 + 2 * 4352 + 1000));

        writeFile(dir + "/header.d88", buildImage({DiskSpec{}}));

        // Disk 0's only sector says the track has 65,535, so no header ends
        // the walk; disk 1's name makes its image header read as one sector
        // header whose data ends where disk 1's sectors begin, the ones the
        // cuts ask for.
        DiskSpec open = smallDisk("OPEN", {0}, 1, 256);
        open.tracks[0].sectors[0].countField = 0xFFFF;
        DiskSpec behind = smallDisk("", {0, 1, 2, 3, 4, 5}, 16, 256);
        behind.name = {'B', 'E', 'H', 'I', 0xFF, 0xFF, 'N', 'D', 0, 0, 0, 0, 0, 0, 0xA0, 0x02};
        writeFile(dir + "/crossing.d88", buildImage({open, behind}));

        // Counts of 2 then 1 on every further header: 39 sectors numbered
        // from 17 on, then the first sector a cut reads on that track.
        DiskSpec endless;
        endless.name = {'E', 'N', 'D', 'L', 'E', 'S', 'S'};
        for (int t : {0, 39, 40}) {
            const int wanted = t == 0 ? 2 : 5;
            for (int i = 0; i < 40; ++i) {
                SectorSpec s;
                s.c = static_cast<unsigned char>(t / 2);
                s.h = static_cast<unsigned char>(t % 2);
                s.r = static_cast<unsigned char>(i < 39 ? 17 + i : wanted);
                s.countField = static_cast<std::uint16_t>(i == 0 ? 2 : 1);
                s.data = sectorPattern(t, i, 16);
                endless.tracks[t].sectors.push_back(s);
            }
        }
        writeFile(dir + "/endless.d88", buildImage({endless}));

        DiskSpec empty = smallDisk("EMPTY", {0}, 16, 256);
        empty.tracks[0].sectors[1].data.clear();
        writeFile(dir + "/empty-sector.d88", buildImage({empty}));

        const Bytes cut = buildImage({smallDisk("CUTOFF", {0}, 16, 256)});
        writeFile(dir + "/cut-off.d88", Bytes(cut.begin(), cut.begin() + 0x2B0 + 272 + 16 + 100));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "d88-fuzz-seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
